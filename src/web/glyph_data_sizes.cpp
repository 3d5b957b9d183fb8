#include "glyph_data_sizes.h"

#include <optional>

#include "byte_io.h"

namespace glyphkiln {
namespace {

// --- TrueType: 'loca' ----------------------------------------------------------

// The component glyph IDs of a composite glyph ('glyf', composite glyph
// description): each record is flags, glyph index, two arguments of one or
// two bytes each, and an optional scale, an x and y scale or a 2x2 matrix.
void read_components(Bytes glyph, std::vector<std::uint16_t>& out) {
  constexpr std::uint16_t kArgsAreWords = 0x0001, kScale = 0x0008, kMore = 0x0020,
                          kXYScale = 0x0040, kTwoByTwo = 0x0080;
  Reader reader(glyph);
  std::int16_t contours = 0;
  if (!reader.read(contours) || contours >= 0 || !reader.skip(8)) return;
  std::uint16_t flags = kMore;
  while ((flags & kMore) != 0) {
    std::uint16_t component = 0;
    if (!reader.read(flags) || !reader.read(component)) return;
    out.push_back(component);
    std::size_t skip = (flags & kArgsAreWords) != 0 ? 4 : 2;
    if ((flags & kScale) != 0) skip += 2;
    else if ((flags & kXYScale) != 0) skip += 4;
    else if ((flags & kTwoByTwo) != 0) skip += 8;
    if (!reader.skip(skip)) return;
  }
}

Result<GlyphDataSizes> truetype_sizes(Bytes head, Bytes loca, Bytes glyf, std::uint32_t glyph_count) {
  Reader head_reader(head);
  std::int16_t long_offsets = 0;
  if (!head_reader.seek(50) || !head_reader.read(long_offsets))
    return Failure{"the 'head' table is too short"};
  Reader reader(loca);
  GlyphDataSizes sizes;
  sizes.bytes.assign(glyph_count, 0);
  std::uint32_t previous = 0;
  for (std::uint32_t glyph = 0; glyph <= glyph_count; ++glyph) {
    std::uint32_t offset = 0;
    if (long_offsets != 0) {
      if (!reader.read(offset)) break;
    } else {
      std::uint16_t half = 0;
      if (!reader.read(half)) break;
      offset = std::uint32_t{half} * 2;
    }
    // Offsets that go backwards are damage; such a glyph counts as empty.
    if (glyph > 0 && offset > previous) {
      sizes.bytes[glyph - 1] = offset - previous;
      sizes.component_start.push_back(static_cast<std::uint32_t>(sizes.components.size()));
      if (auto data = slice(glyf, previous, offset - previous)) read_components(*data, sizes.components);
    } else if (glyph > 0) {
      sizes.component_start.push_back(static_cast<std::uint32_t>(sizes.components.size()));
    }
    previous = offset;
  }
  sizes.component_start.resize(std::size_t{glyph_count} + 1,
                               static_cast<std::uint32_t>(sizes.components.size()));
  return sizes;
}

// --- CFF and CFF2: the CharStrings INDEX ---------------------------------------

// An INDEX (CFF: 16-bit count; CFF2: 32-bit count) read as the lengths of
// its objects, or skipped to its end when `lengths` is null.
bool read_index(Reader& reader, bool cff2, std::vector<std::uint32_t>* lengths) {
  std::uint32_t count = 0;
  if (cff2) {
    if (!reader.read(count)) return false;
  } else {
    std::uint16_t short_count = 0;
    if (!reader.read(short_count)) return false;
    count = short_count;
  }
  if (count == 0) return true;
  std::uint8_t offset_size = 0;
  if (!reader.read(offset_size) || offset_size < 1 || offset_size > 4) return false;
  std::uint32_t previous = 0, last = 0;
  for (std::uint32_t i = 0; i <= count; ++i) {
    std::uint32_t offset = 0;
    for (std::uint8_t byte_index = 0; byte_index < offset_size; ++byte_index) {
      std::uint8_t byte = 0;
      if (!reader.read(byte)) return false;
      offset = offset << 8 | byte;
    }
    if (lengths != nullptr && i > 0) lengths->push_back(offset > previous ? offset - previous : 0);
    previous = offset;
    last = offset;
  }
  return last == 0 || reader.skip(last - 1);  // offsets count from 1
}

// The CharStrings offset (operator 17) of a Top DICT: the operand just
// before the operator.
std::optional<std::uint32_t> charstrings_offset(Bytes dict) {
  Reader reader(dict);
  std::int32_t operand = -1;  // -1: none, or not an offset
  std::uint8_t b0 = 0, b1 = 0, b2 = 0;
  while (reader.read(b0)) {
    if (b0 == 17) return operand >= 0 ? std::optional<std::uint32_t>(operand) : std::nullopt;
    if (b0 <= 21) {  // another operator (12 escapes a second byte)
      if (b0 == 12 && !reader.skip(1)) return std::nullopt;
      operand = -1;
    } else if (b0 >= 32 && b0 <= 246) {
      operand = b0 - 139;
    } else if (b0 >= 247 && b0 <= 254) {
      if (!reader.read(b1)) return std::nullopt;
      operand = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
    } else if (b0 == 28) {
      if (!reader.read(b1) || !reader.read(b2)) return std::nullopt;
      operand = static_cast<std::int16_t>(b1 << 8 | b2);
    } else if (b0 == 29) {
      std::uint32_t value = 0;
      if (!reader.read(value)) return std::nullopt;
      operand = static_cast<std::int32_t>(value);
    } else if (b0 == 30) {  // a real number: nibbles up to an 0xF one
      for (std::uint8_t byte = 0; (byte & 0x0F) != 0x0F && (byte >> 4) != 0x0F;) {
        if (!reader.read(byte)) return std::nullopt;
      }
      operand = -1;
    } else {
      return std::nullopt;  // reserved byte
    }
  }
  return std::nullopt;
}

Result<GlyphDataSizes> cff_sizes(Bytes cff, bool cff2) {
  Reader reader(cff);
  std::uint8_t major = 0, minor = 0, header_size = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(header_size))
    return Failure{"the CFF header is truncated"};
  std::optional<Bytes> top_dict;
  if (cff2) {
    std::uint16_t top_length = 0;
    if (!reader.read(top_length)) return Failure{"the CFF2 header is truncated"};
    top_dict = slice(cff, header_size, top_length);
  } else {
    std::vector<std::uint32_t> top_lengths;
    if (!reader.seek(header_size) || !read_index(reader, false, nullptr))
      return Failure{"the CFF Name INDEX is damaged"};
    if (!read_index(reader, false, &top_lengths) || top_lengths.empty())
      return Failure{"the CFF Top DICT INDEX is damaged"};
    // The data of the first (only) Top DICT ends where the INDEX ends.
    std::size_t total = 0;
    for (std::uint32_t length : top_lengths) total += length;
    top_dict = slice(cff, reader.offset() - total, top_lengths.front());
  }
  const auto offset = top_dict ? charstrings_offset(*top_dict) : std::nullopt;
  GlyphDataSizes sizes;
  sizes.outlines = GlyphDataSizes::Outlines::Cff;
  if (!offset || !reader.seek(*offset) || !read_index(reader, cff2, &sizes.bytes))
    return Failure{"the CharStrings INDEX cannot be read"};
  return sizes;
}

}  // namespace

Result<GlyphDataSizes> read_glyph_data_sizes(const subset::SourceFont& source) {
  const auto table = [&](const char(&name)[5]) { return source.directory.table(source.sfnt, tag(name)); };
  if (auto cff = table("CFF ")) return cff_sizes(*cff, false);
  if (auto cff2 = table("CFF2")) return cff_sizes(*cff2, true);
  const auto head = table("head"), loca = table("loca"), glyf = table("glyf");
  if (head && loca && glyf) return truetype_sizes(*head, *loca, *glyf, source.glyph_count);
  return Failure{"the font has no outlines whose size can be read ('glyf' or CFF)"};
}

}  // namespace glyphkiln
