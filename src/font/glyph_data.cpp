/*
 * Walks 'loca' offset by offset and checks the bytes that each pair of neighbours marks out in
 * 'glyf', without keeping or changing anything. The entry point gets its tables from glyph_tables,
 * then hands one slice per glyph to check_glyph, which reads the header and picks the simple or
 * the composite check. Both go on with the Reader they are given, so fields must be consumed in
 * file order. The first failure ends the walk, and its "it ..." or "its ..." phrase is completed
 * with the glyph's number.
 */
#include "glyph_data.h"

#include <algorithm>
#include <string>

namespace glyphkiln {
namespace {

constexpr std::size_t kGlyphHeaderSize = 10;  // numberOfContours and the bounding box
constexpr std::size_t kIndexToLocFormatOffset = 50;  // in 'head'

// Simple glyph flags (OpenType 'glyf').
constexpr std::uint8_t kXShort = 0x02;
constexpr std::uint8_t kYShort = 0x04;
constexpr std::uint8_t kRepeat = 0x08;
constexpr std::uint8_t kXSameOrPositive = 0x10;
constexpr std::uint8_t kYSameOrPositive = 0x20;

// Composite glyph flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
constexpr std::uint16_t kHaveInstructions = 0x0100;

// The bytes one coordinate of a point takes.
std::size_t coordinate_size(std::uint8_t flag, std::uint8_t short_bit, std::uint8_t same_bit) {
  // With the short bit set, the other bit is the sign of a one-byte delta. Without it, the other
  // bit says that the coordinate repeats and stores nothing.
  if (flag & short_bit) return 1;
  return (flag & same_bit) ? 0 : 2;
}

// After the bounding box: end points, instructions, flags, coordinates.
Status check_simple(Reader& reader, std::int16_t contours) {
  // One past the last end point read, in 32 bits so that an end point of 65535 gives 65536 points
  // and not 0.
  std::uint32_t points = 0;
  for (std::int16_t i = 0; i < contours; ++i) {
    std::uint16_t end = 0;
    if (!reader.read(end)) return Failure{"its contour end points run past its end"};
    // Equal end points are refused too: after 3, points is 4, so a second 3 fails.
    if (i > 0 && end < points)
      return Failure{"its contour end points do not rise (" + std::to_string(end) + " after " +
                     std::to_string(points - 1) + ")"};
    points = end + 1u;
  }
  std::uint16_t instructions = 0;
  if (!reader.read(instructions) || !reader.skip(instructions))
    return Failure{"its instructions run past its end"};
  std::size_t coordinates = 0;
  for (std::uint32_t point = 0; point < points;) {
    std::uint8_t flag = 0, repeat = 0;
    if (!reader.read(flag) || ((flag & kRepeat) && !reader.read(repeat)))
      return Failure{"its flags for " + std::to_string(points) + " points run past its end"};
    // A repeat count may reach past the last point, and the run is cut there: with 5 points left
    // and a repeat of 9, run is 5, not 10. Just the total size matters here, so x and y are added
    // together although the file stores them apart: a short x and a full y over 5 points add 5 *
    // (1 + 2) = 15 bytes.
    const std::uint32_t run = std::min<std::uint32_t>(1u + repeat, points - point);
    coordinates += run * (coordinate_size(flag, kXShort, kXSameOrPositive) +
                          coordinate_size(flag, kYShort, kYSameOrPositive));
    point += run;
  }
  if (coordinates > reader.remaining())
    return Failure{"its coordinates for " + std::to_string(points) + " points run past its end"};
  return Done{};
}

Status check_composite(Reader& reader) {
  // Seeded so that at least one component is read. Each pass consumes bytes or fails, so a chain
  // that keeps the bit set stops at the glyph's end.
  std::uint16_t flags = kMoreComponents;
  bool instructed = false;
  while (flags & kMoreComponents) {
    if (!reader.read(flags)) return Failure{"its components run past its end"};
    // Word arguments with a two-by-two matrix take 2 + 4 + 8 = 14 bytes after the flags. If
    // several scale bits are set, the first one tested below decides.
    std::size_t arguments = 2 + ((flags & kArgsAreWords) ? 4 : 2);  // glyph index, offsets
    if (flags & kHaveScale)
      arguments += 2;
    else if (flags & kHaveXYScale)
      arguments += 4;
    else if (flags & kHaveTwoByTwo)
      arguments += 8;
    if (!reader.skip(arguments)) return Failure{"its components run past its end"};
    // One block of instructions follows the last component, so a single component asking for it is
    // enough.
    instructed = instructed || (flags & kHaveInstructions);
  }
  std::uint16_t instructions = 0;
  if (instructed && (!reader.read(instructions) || !reader.skip(instructions)))
    return Failure{"its instructions run past its end"};
  return Done{};
}

Status check_glyph(Bytes glyph) {
  if (glyph.empty()) return Done{};  // no outline, as for a space
  Reader reader(glyph);
  std::uint16_t raw_contours = 0;
  if (!reader.read(raw_contours) || !reader.skip(kGlyphHeaderSize - 2))
    return Failure{"it is shorter than a glyph header"};
  // The count is signed: 0xFFFF becomes -1, which marks a composite glyph.
  const auto contours = static_cast<std::int16_t>(raw_contours);
  if (contours > 0) return check_simple(reader, contours);
  if (contours == -1) return check_composite(reader);
  if (contours < 0) return Failure{"it gives " + std::to_string(contours) + " contours"};
  return Done{};
}

struct GlyphTables {
  Bytes glyf, loca;
  bool long_offsets = false;
  std::size_t glyph_count = 0;
};

// The glyphs as the WOFF2 encoder reads them: as many as 'loca' has
// offsets for, whatever 'maxp' counts, in the offset size the low byte of
// indexToLocFormat gives.
Result<GlyphTables> glyph_tables(Bytes sfnt, const SfntDirectory& directory) {
  GlyphTables tables;
  const std::optional<Bytes> glyf = directory.table(sfnt, tag("glyf"));
  const std::optional<Bytes> loca = directory.table(sfnt, tag("loca"));
  const std::optional<Bytes> head = directory.table(sfnt, tag("head"));
  if (!loca || !head) return Failure{"the font has 'glyf' without 'loca' or 'head'"};
  Reader head_reader(*head);
  std::uint8_t format = 0;
  // The field is a big-endian 16-bit number, so its low byte is the second one.
  if (!head_reader.seek(kIndexToLocFormatOffset + 1) || !head_reader.read(format))
    return Failure{"the font's 'head' table is truncated"};
  // The caller must have found 'glyf' in the directory already; just the other two are tested
  // here.
  tables.glyf = *glyf;
  tables.loca = *loca;
  tables.long_offsets = format != 0;
  const std::size_t offset_size = tables.long_offsets ? 4 : 2;
  // Each glyph needs the offset after its own, so there is one glyph fewer than offsets: 10 bytes
  // of short offsets make 5 offsets and 4 glyphs. The size test keeps 0 - 1 from wrapping.
  tables.glyph_count = loca->size() < offset_size ? 0 : loca->size() / offset_size - 1;
  return tables;
}

}  // namespace

Status check_glyph_data(Bytes sfnt, const SfntDirectory& directory) {
  if (!directory.has(tag("glyf"))) return Done{};
  Result<GlyphTables> tables = glyph_tables(sfnt, directory);
  if (!tables) return Failure{tables.reason()};
  Reader loca(tables->loca);
  const auto next_offset = [&](std::uint32_t& offset) {
    std::uint16_t half = 0;
    if (tables->long_offsets) return loca.read(offset);
    if (!loca.read(half)) return false;
    // Short offsets are stored halved: 150 stands for byte 300.
    offset = 2u * half;
    return true;
  };
  std::uint32_t start = 0;
  if (!next_offset(start)) return Failure{"the font's 'loca' table is too short for its glyphs"};
  for (std::size_t glyph = 0; glyph < tables->glyph_count; ++glyph) {
    std::uint32_t end = 0;
    if (!next_offset(end)) return Failure{"the font's 'loca' table is too short for its glyphs"};
    // Since start is at most end, bounding end bounds both, and end - start below cannot wrap.
    // Equal offsets pass and give an empty glyph.
    if (end < start || end > tables->glyf.size())
      return Failure{"the font's 'loca' table places glyph " + std::to_string(glyph) +
                     " outside the 'glyf' table"};
    if (Status checked = check_glyph(tables->glyf.subspan(start, end - start)); !checked)
      return Failure{"the font's glyph " + std::to_string(glyph) + " is damaged: " +
                     checked.reason()};
    start = end;
  }
  return Done{};
}

}  // namespace glyphkiln
