/*
 * Works out how many bytes each glyph's outline, bitmaps and colour data take, from the offsets
 * and lengths the font's tables store, without decoding any drawing. Outline lengths come first,
 * from CFF, CFF2 or 'glyf', because the colour step charges a 'COLR' base glyph with the outlines
 * of its layers. Bitmap and colour lengths then go into vectors of their own, indexed by glyph ID.
 * The colour readers stop at a read that fails and keep what they have added so far. A font
 * without readable outlines still gives a result when it has a bitmap table.
 */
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
  // A contour count of zero or more marks a simple glyph, which has no components. The 8 bytes
  // skipped are the bounding box.
  if (!reader.read(contours) || contours >= 0 || !reader.skip(8)) return;
  // Starts with the "more" bit set so that the first record is read; after that each record's own
  // flags decide.
  std::uint16_t flags = kMore;
  while ((flags & kMore) != 0) {
    std::uint16_t component = 0;
    if (!reader.read(flags) || !reader.read(component)) return;
    out.push_back(component);
    // The arguments and the scale are stepped over to reach the next record. Flags 0x0029 (words,
    // scale, more) skip 4 + 2 = 6 bytes. The scale forms exclude one another, hence the else
    // chain.
    std::size_t skip = (flags & kArgsAreWords) != 0 ? 4 : 2;
    if ((flags & kScale) != 0) skip += 2;
    else if ((flags & kXYScale) != 0) skip += 4;
    else if ((flags & kTwoByTwo) != 0) skip += 8;
    if (!reader.skip(skip)) return;
  }
}

// Fills `bytes` by glyph ID and lists all components in one flat vector: those of glyph g run from
// component_start[g] up to component_start[g + 1]. Each pass of the loop must therefore add
// exactly one start per glyph, empty glyphs included.
Result<GlyphDataSizes> truetype_sizes(Bytes head, Bytes loca, Bytes glyf, std::uint32_t glyph_count) {
  Reader head_reader(head);
  std::int16_t long_offsets = 0;
  // Offset 50 is indexToLocFormat: 0 for 16-bit 'loca' entries, otherwise 32-bit ones.
  if (!head_reader.seek(50) || !head_reader.read(long_offsets))
    return Failure{"the 'head' table is too short"};
  Reader reader(loca);
  GlyphDataSizes sizes;
  sizes.bytes.assign(glyph_count, 0);
  std::uint32_t previous = 0;
  // 'loca' has one entry more than there are glyphs, and a glyph's length is known once the next
  // entry is read, so each pass settles glyph - 1. Entries 0, 100, 100, 180 give lengths 100, 0
  // and 80.
  for (std::uint32_t glyph = 0; glyph <= glyph_count; ++glyph) {
    std::uint32_t offset = 0;
    if (long_offsets != 0) {
      if (!reader.read(offset)) break;
    } else {
      std::uint16_t half = 0;
      if (!reader.read(half)) break;
      // Short entries store half the offset: 150 stands for byte 300.
      offset = std::uint32_t{half} * 2;
    }
    // Offsets that go backwards are damage; such a glyph counts as empty.
    if (glyph > 0 && offset > previous) {
      sizes.bytes[glyph - 1] = offset - previous;
      // The start is noted before read_components appends, so that it points at this glyph's own
      // first component.
      sizes.component_start.push_back(static_cast<std::uint32_t>(sizes.components.size()));
      if (auto data = slice(glyf, previous, offset - previous)) read_components(*data, sizes.components);
    } else if (glyph > 0) {
      sizes.component_start.push_back(static_cast<std::uint32_t>(sizes.components.size()));
    }
    previous = offset;
  }
  // Adds the closing end after the last glyph. If 'loca' stopped early, the glyphs left over get
  // empty component ranges too, matching their length of 0.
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
  // An empty INDEX is its count alone, with no offset size or offsets after it.
  if (count == 0) return true;
  std::uint8_t offset_size = 0;
  if (!reader.read(offset_size) || offset_size < 1 || offset_size > 4) return false;
  std::uint32_t previous = 0, last = 0;
  for (std::uint32_t i = 0; i <= count; ++i) {
    std::uint32_t offset = 0;
    for (std::uint8_t byte_index = 0; byte_index < offset_size; ++byte_index) {
      std::uint8_t byte = 0;
      if (!reader.read(byte)) return false;
      // Offsets are big-endian, 1 to 4 bytes wide: 0x01 0x2C builds up to 300.
      offset = offset << 8 | byte;
    }
    if (lengths != nullptr && i > 0) lengths->push_back(offset > previous ? offset - previous : 0);
    previous = offset;
    last = offset;
  }
  // Leaves the reader just past the INDEX, which callers rely on to find what follows. Offsets 1,
  // 5, 9 mean two objects of 4 bytes and a skip of 8. The test for 0 keeps last - 1 from wrapping
  // around.
  return last == 0 || reader.skip(last - 1);  // offsets count from 1
}

// The CharStrings offset (operator 17) of a Top DICT: the operand just
// before the operator.
std::optional<std::uint32_t> charstrings_offset(Bytes dict) {
  Reader reader(dict);
  // Holds the latest operand alone; an operator with several operands simply overwrites it as they
  // pass, and is then cleared at the operator.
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
      // Two-byte integers: 248 then 20 gives 256 + 20 + 108 = 384, and 251 then 0 gives -108.
      operand = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
    } else if (b0 == 28) {
      if (!reader.read(b1) || !reader.read(b2)) return std::nullopt;
      operand = static_cast<std::int16_t>(b1 << 8 | b2);
    } else if (b0 == 29) {
      std::uint32_t value = 0;
      if (!reader.read(value)) return std::nullopt;
      operand = static_cast<std::int32_t>(value);
    } else if (b0 == 30) {  // a real number: nibbles up to an 0xF one
      // `byte` starts at 0 so that at least one byte is read; an 0xF in either half ends the
      // number.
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
    // CFF2 has no Name or Top DICT INDEX: its one Top DICT follows the header directly, with its
    // length given in the header.
    top_dict = slice(cff, header_size, top_length);
  } else {
    std::vector<std::uint32_t> top_lengths;
    // The Name INDEX is read just to get past it, since the Top DICT INDEX starts where it ends.
    if (!reader.seek(header_size) || !read_index(reader, false, nullptr))
      return Failure{"the CFF Name INDEX is damaged"};
    if (!read_index(reader, false, &top_lengths) || top_lengths.empty())
      return Failure{"the CFF Top DICT INDEX is damaged"};
    // The data of the first (only) Top DICT ends where the INDEX ends.
    std::size_t total = 0;
    for (std::uint32_t length : top_lengths) total += length;
    // The reader stands at the end of the INDEX, so going back by the length of all its objects
    // finds the first. At 120 with 40 bytes of objects, the Top DICT starts at 80.
    top_dict = slice(cff, reader.offset() - total, top_lengths.front());
  }
  const auto offset = top_dict ? charstrings_offset(*top_dict) : std::nullopt;
  GlyphDataSizes sizes;
  sizes.outlines = GlyphDataSizes::Outlines::Cff;
  // The offset counts from the start of the table. `bytes` gets one entry per CharString, so its
  // size is the INDEX's count and not the font's glyph_count.
  if (!offset || !reader.seek(*offset) || !read_index(reader, cff2, &sizes.bytes))
    return Failure{"the CharStrings INDEX cannot be read"};
  return sizes;
}


// --- colour data ------------------------------------------------------------------

// The bitmap lengths one 'CBLC' IndexSubTable gives glyphs first..last
// (OpenType 'EBLC'/'CBLC': index formats 1-5), added to `bytes`.
void add_index_subtable(Reader reader, std::uint16_t first, std::uint16_t last, std::vector<std::uint32_t>& bytes) {
  std::uint16_t index_format = 0, image_format = 0;
  std::uint32_t image_offset = 0;
  if (!reader.read(index_format) || !reader.read(image_format) || !reader.read(image_offset) || last < first) return;
  const auto add = [&bytes](std::uint32_t glyph, std::uint32_t length) {
    // Lengths add up because a glyph can have a bitmap in several strikes; glyph IDs beyond the
    // vector are ignored.
    if (glyph < bytes.size()) bytes[glyph] += length;
  };
  const std::uint32_t count = std::uint32_t{last} - first + 1;
  // Both formats hold count + 1 offsets, 32-bit in format 1 and 16-bit in format 3. With first =
  // 5, offsets 0, 40, 40, 100 give glyph 5 40 bytes, glyph 6 none and glyph 7 60.
  if (index_format == 1 || index_format == 3) {
    std::uint32_t previous = 0;
    for (std::uint32_t k = 0; k <= count; ++k) {
      std::uint32_t offset = 0;
      std::uint16_t half = 0;
      if (index_format == 1 ? !reader.read(offset) : !reader.read(half)) return;
      if (index_format == 3) offset = half;
      if (k > 0 && offset > previous) add(first + k - 1, offset - previous);
      previous = offset;
    }
  } else if (index_format == 2 || index_format == 5) {
    std::uint32_t image_size = 0;
    if (!reader.read(image_size) || !reader.skip(8)) return;  // bigGlyphMetrics
    // All images have the same size in both formats; format 2 covers the whole range, while format
    // 5 lists its glyph IDs.
    if (index_format == 2) {
      for (std::uint32_t k = 0; k < count; ++k) add(first + k, image_size);
      return;
    }
    std::uint32_t glyphs = 0;
    if (!reader.read(glyphs)) return;
    for (std::uint32_t k = 0; k < glyphs; ++k) {
      std::uint16_t glyph = 0;
      if (!reader.read(glyph)) return;
      add(glyph, image_size);
    }
  } else if (index_format == 4) {
    std::uint32_t glyphs = 0;
    if (!reader.read(glyphs)) return;
    std::uint16_t previous_glyph = 0, previous_offset = 0;
    // The pairs are one more than the glyphs, the last serving for its offset. Pairs (7, 0), (9,
    // 30), (0, 50) give glyph 7 30 bytes and glyph 9 20.
    for (std::uint32_t k = 0; k <= glyphs; ++k) {
      std::uint16_t glyph = 0, offset = 0;
      if (!reader.read(glyph) || !reader.read(offset)) return;
      if (k > 0 && offset > previous_offset) add(previous_glyph, offset - previous_offset);
      previous_glyph = glyph;
      previous_offset = offset;
    }
  }
}

// 'CBLC': a header, then a BitmapSize record of 48 bytes per strike, each
// locating its IndexSubTableArray of (first glyph, last glyph, offset).
void add_cblc(Bytes cblc, std::vector<std::uint32_t>& bytes) {
  Reader reader(cblc);
  std::uint32_t strikes = 0;
  if (!reader.skip(4) || !reader.read(strikes)) return;
  for (std::uint32_t s = 0; s < strikes; ++s) {
    Reader strike(cblc);
    std::uint32_t array_offset = 0, array_size = 0, subtables = 0;
    if (!strike.seek(8 + std::size_t{48} * s) || !strike.read(array_offset) || !strike.read(array_size) ||
        !strike.read(subtables))
      return;
    for (std::uint32_t k = 0; k < subtables; ++k) {
      Reader entry(cblc);
      std::uint16_t first = 0, last = 0;
      std::uint32_t extra = 0;
      // The array's offset counts from the start of 'CBLC', and each entry's extra offset from the
      // start of the array. An unreadable entry ends its strike alone, and the next strike is
      // still tried.
      if (!entry.seek(array_offset + std::size_t{8} * k) || !entry.read(first) || !entry.read(last) ||
          !entry.read(extra))
        break;
      Reader subtable(cblc);
      if (subtable.seek(std::size_t{array_offset} + extra)) add_index_subtable(subtable, first, last, bytes);
    }
  }
}

// 'sbix': strikes of per-glyph data offsets (numGlyphs + 1 of them).
void add_sbix(Bytes sbix, std::vector<std::uint32_t>& bytes) {
  Reader reader(sbix);
  std::uint32_t strikes = 0;
  if (!reader.skip(4) || !reader.read(strikes)) return;
  for (std::uint32_t s = 0; s < strikes; ++s) {
    std::uint32_t strike_offset = 0;
    Reader strike(sbix);
    // `reader` keeps its place in the list of strike offsets while a second reader goes into the
    // strike, past its ppem and ppi.
    if (!reader.read(strike_offset) || !strike.seek(strike_offset) || !strike.skip(4)) return;
    std::uint32_t previous = 0;
    for (std::size_t g = 0; g <= bytes.size(); ++g) {
      std::uint32_t offset = 0;
      if (!strike.read(offset)) break;
      if (g > 0 && offset > previous) bytes[g - 1] += offset - previous;
      previous = offset;
    }
  }
}

// 'SVG ': each document's length shared among the glyphs of its range.
void add_svg(Bytes svg, std::vector<std::uint32_t>& bytes) {
  Reader reader(svg);
  std::uint32_t list = 0;
  std::uint16_t entries = 0;
  if (!reader.skip(2) || !reader.read(list) || !reader.seek(list) || !reader.read(entries)) return;
  for (std::uint16_t k = 0; k < entries; ++k) {
    std::uint16_t first = 0, last = 0;
    std::uint32_t offset = 0, length = 0;
    if (!reader.read(first) || !reader.read(last) || !reader.read(offset) || !reader.read(length)) return;
    if (last < first) continue;
    // A document of 1000 bytes for glyphs 10 to 13 counts 250 for each; the division drops any
    // remainder.
    const std::uint32_t share = length / (std::uint32_t{last} - first + 1);
    for (std::uint32_t g = first; g <= last && g < bytes.size(); ++g) bytes[g] += share;
  }
}

// 'COLR' version 0: each base glyph's layer records, four bytes each, and
// its layers' outlines (`outline`), which a subset keeps with it. A layer
// that several base glyphs use is counted with each.
void add_colr(Bytes colr, const std::vector<std::uint32_t>& outline, std::vector<std::uint32_t>& bytes) {
  Reader reader(colr);
  std::uint16_t bases = 0, layer_count = 0;
  std::uint32_t base_offset = 0, layer_offset = 0;
  if (!reader.skip(2) || !reader.read(bases) || !reader.read(base_offset) || !reader.read(layer_offset) ||
      !reader.read(layer_count) || !reader.seek(base_offset))
    return;
  for (std::uint16_t k = 0; k < bases; ++k) {
    std::uint16_t glyph = 0, first = 0, layers = 0;
    if (!reader.read(glyph) || !reader.read(first) || !reader.read(layers)) return;
    // The record has been read in full by now, so skipping it leaves the reader at the next one.
    if (glyph >= bytes.size()) continue;
    // The sum is taken in 32 bits, as two 16-bit values could wrap around.
    for (std::uint32_t l = first; l < std::uint32_t{first} + layers && l < layer_count; ++l) {
      Reader layer(colr);
      std::uint16_t layer_glyph = 0;
      if (!layer.seek(layer_offset + std::size_t{4} * l) || !layer.read(layer_glyph)) break;
      // Two layers with outlines of 120 and 80 bytes add 4 + 120 + 4 + 80 = 208 to the base glyph.
      bytes[glyph] += 4 + (layer_glyph < outline.size() ? outline[layer_glyph] : 0);
    }
  }
}

// Needs `sizes.bytes` filled beforehand, for the 'COLR' layers. A vector whose tables are absent
// stays empty, which read_glyph_data_sizes uses to tell whether the font has bitmaps.
void add_colour(const subset::SourceFont& source, GlyphDataSizes& sizes) {
  const auto table = [&](const char(&name)[5]) { return source.directory.table(source.sfnt, tag(name)); };
  const auto cblc = table("CBLC");
  const auto sbix = table("sbix");
  if (cblc || sbix) {
    sizes.bitmap_bytes.assign(source.glyph_count, 0);
    // 'CBDT' has to be present but is not read: the lengths come from the offsets in 'CBLC'.
    if (cblc && table("CBDT")) add_cblc(*cblc, sizes.bitmap_bytes);
    if (sbix) add_sbix(*sbix, sizes.bitmap_bytes);
  }
  const auto svg = table("SVG ");
  const auto colr = table("COLR");
  if (svg || colr) {
    sizes.colour_bytes.assign(source.glyph_count, 0);
    if (svg) add_svg(*svg, sizes.colour_bytes);
    if (colr) add_colr(*colr, sizes.bytes, sizes.colour_bytes);
  }
}

Result<GlyphDataSizes> outline_sizes(const subset::SourceFont& source) {
  const auto table = [&](const char(&name)[5]) { return source.directory.table(source.sfnt, tag(name)); };
  if (auto cff = table("CFF ")) return cff_sizes(*cff, false);
  if (auto cff2 = table("CFF2")) return cff_sizes(*cff2, true);
  const auto head = table("head"), loca = table("loca"), glyf = table("glyf");
  if (head && loca && glyf) return truetype_sizes(*head, *loca, *glyf, source.glyph_count);
  return Failure{"the font has no outlines whose size can be read ('glyf' or CFF)"};
}

}  // namespace

Result<GlyphDataSizes> read_glyph_data_sizes(const subset::SourceFont& source) {
  Result<GlyphDataSizes> sizes = outline_sizes(source);
  if (!sizes) {
    GlyphDataSizes bitmaps_only;
    bitmaps_only.outlines = GlyphDataSizes::Outlines::None;
    bitmaps_only.bytes.assign(source.glyph_count, 0);
    add_colour(source, bitmaps_only);
    // Without a bitmap table the outline failure is returned as it was; 'SVG ' or 'COLR' data
    // alone does not replace outlines.
    if (bitmaps_only.bitmap_bytes.empty()) return sizes;
    return bitmaps_only;
  }
  add_colour(source, sizes.value());
  return sizes;
}

}  // namespace glyphkiln
