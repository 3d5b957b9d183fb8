#include "kern_table.h"

#include <algorithm>
#include <string>

namespace glyphkiln::subset {
namespace {

constexpr std::size_t kOpenTypeSubtableHeaderSize = 6;  // version, length, coverage
constexpr std::size_t kFormat0FieldsSize = 8;  // nPairs, searchRange, entrySelector, rangeShift
constexpr std::uint16_t kPairSize = 6;         // left, right, value

// OTS drops a 'kern' table with a subtable of more than 65,536 / 6 pairs, and
// an OpenType subtable's 16-bit length holds at most 6 + 8 + 10,920 * 6 =
// 65,534 bytes. Larger sets of pairs are written as several subtables with
// the same coverage: shapers apply the subtables one after another, and each
// pair sits in exactly one of them, so the kerning is the same.
constexpr std::size_t kMaxPairsPerSubtable = 10920;

// Apple's coverage: flags in the high byte, the format in the low one.
constexpr std::uint16_t kAppleVertical = 0x8000;
constexpr std::uint16_t kAppleCrossStream = 0x4000;
constexpr std::uint16_t kAppleVariation = 0x2000;
// OpenType's coverage: the format in the high byte, flags in the low one.
constexpr std::uint16_t kHorizontal = 0x0001;
constexpr std::uint16_t kCrossStream = 0x0004;

// An Apple format 0 subtable's coverage as OpenType writes it. OTS, and so
// every browser, drops a 'kern' table of Apple's version 1.0 whole, so the
// subset is written under OpenType's header, which holds the same pairs.
std::uint16_t open_type_coverage(std::uint16_t apple_coverage) {
  return static_cast<std::uint16_t>(((apple_coverage & kAppleVertical) ? 0 : kHorizontal) |
                                    ((apple_coverage & kAppleCrossStream) ? kCrossStream : 0));
}

std::string subtable_text(std::size_t index) {
  return "its subtable " + std::to_string(index + 1);
}

Status read_pairs(Reader& reader, std::size_t index, KernSubtable& subtable) {
  std::uint16_t pair_count = 0;
  if (!reader.read(pair_count) || !reader.skip(6))
    return Failure{subtable_text(index) + " is truncated"};
  if (pair_count > reader.remaining() / kPairSize)
    return Failure{subtable_text(index) + " claims " + std::to_string(pair_count) +
                   " pairs but holds room for " + std::to_string(reader.remaining() / kPairSize)};
  subtable.pairs.resize(pair_count);
  for (KernPair& pair : subtable.pairs)
    (void)(reader.read(pair.left) && reader.read(pair.right) && reader.read(pair.value));
  return Done{};
}

Result<KernSubtable> read_subtable(Reader& reader, bool apple, std::size_t index) {
  const std::size_t start = reader.offset();
  KernSubtable subtable;
  std::uint32_t length = 0;
  bool header_read = false;
  if (apple) {
    header_read =
        reader.read(length) && reader.read(subtable.coverage) && reader.read(subtable.tuple_index);
    subtable.format = static_cast<std::uint8_t>(subtable.coverage & 0xFF);
  } else {
    std::uint16_t short_length = 0;
    header_read = reader.read(subtable.version) && reader.read(short_length) &&
                  reader.read(subtable.coverage);
    length = short_length;
    subtable.format = static_cast<std::uint8_t>(subtable.coverage >> 8);
  }
  if (!header_read) return Failure{subtable_text(index) + " is truncated"};
  if (subtable.format != 0) {
    // Only the length tells where the next subtable starts.
    if (length < reader.offset() - start || !reader.seek(start + length))
      return Failure{subtable_text(index) + " has a wrong length"};
    return subtable;
  }
  if (Status pairs = read_pairs(reader, index, subtable); !pairs) return Failure{pairs.reason()};
  // The pair count is trusted over the length (see read_kern); a length
  // beyond the pairs is padding, skipped when the table holds it.
  if (length > reader.offset() - start && length <= reader.size() - start)
    (void)reader.seek(start + length);
  return subtable;
}

// The kept pairs of `pairs` with new glyph IDs, sorted as shapers' binary
// searches need them; of two pairs of the same glyphs the first stays, as a
// shaper reading the source in order would find it first.
std::vector<KernPair> kept_pairs(const std::vector<KernPair>& pairs, const GlyphMap& map) {
  std::vector<KernPair> kept;
  for (const KernPair& pair : pairs) {
    const std::optional<std::uint16_t> left = map.new_id(pair.left);
    const std::optional<std::uint16_t> right = map.new_id(pair.right);
    if (left && right) kept.push_back({*left, *right, pair.value});
  }
  const auto key = [](const KernPair& pair) { return std::pair(pair.left, pair.right); };
  std::stable_sort(kept.begin(), kept.end(),
                   [&](const KernPair& a, const KernPair& b) { return key(a) < key(b); });
  kept.erase(std::unique(kept.begin(), kept.end(),
                         [&](const KernPair& a, const KernPair& b) { return key(a) == key(b); }),
             kept.end());
  return kept;
}

// Always under OpenType's header. Callers keep every subtable within
// kMaxPairsPerSubtable pairs and below 65,536 subtables.
ByteBuffer write_kern(const KernTable& table) {
  Writer out;
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(table.subtables.size()));
  for (const KernSubtable& subtable : table.subtables) {
    const auto pair_count = static_cast<std::uint16_t>(subtable.pairs.size());
    const std::size_t body = kFormat0FieldsSize + std::size_t{pair_count} * kPairSize;
    out.u16(subtable.version);
    out.u16(static_cast<std::uint16_t>(kOpenTypeSubtableHeaderSize + body));
    out.u16(subtable.coverage);
    const BinarySearchFields search = binary_search_fields(pair_count, kPairSize);
    out.u16(pair_count);
    out.u16(search.search_range);
    out.u16(search.entry_selector);
    out.u16(search.range_shift);
    for (const KernPair& pair : subtable.pairs) {
      out.u16(pair.left);
      out.u16(pair.right);
      out.i16(pair.value);
    }
  }
  return out.take();
}

Status check_subtable(const KernSubtable& subtable, std::size_t index, std::uint32_t glyph_count) {
  const std::string which = subtable_text(index);
  if (subtable.format != 0) return Failure{which + " is not format 0"};
  if (subtable.pairs.empty()) return Failure{which + " has no pairs"};
  if (subtable.pairs.size() > kMaxPairsPerSubtable)
    return Failure{which + " has more pairs than OTS accepts in one subtable"};
  for (std::size_t i = 0; i < subtable.pairs.size(); ++i) {
    const KernPair& pair = subtable.pairs[i];
    if (pair.left >= glyph_count || pair.right >= glyph_count)
      return Failure{which + " kerns a glyph the font does not have"};
    if (i > 0 && std::pair(subtable.pairs[i - 1].left, subtable.pairs[i - 1].right) >=
                     std::pair(pair.left, pair.right))
      return Failure{which + " has pairs out of order"};
  }
  return Done{};
}

}  // namespace

Result<KernTable> read_kern(Bytes kern) {
  Reader reader(kern);
  KernTable table;
  std::uint16_t version = 0;
  std::uint32_t count = 0;
  if (!reader.read(version)) return Failure{"it is too short for its header"};
  if (version == 0) {
    std::uint16_t short_count = 0;
    if (!reader.read(short_count)) return Failure{"it is too short for its header"};
    count = short_count;
  } else if (std::uint16_t minor = 0; version == 1 && reader.read(minor) && minor == 0) {
    if (!reader.read(count)) return Failure{"it is too short for its header"};
    table.apple = true;
  } else {
    return Failure{"it has an unknown version"};
  }
  // Every subtable takes at least its header: a count the table cannot hold
  // is refused before anything is set aside for it.
  if (count > reader.remaining() / kOpenTypeSubtableHeaderSize)
    return Failure{"it claims more subtables than it can hold"};
  for (std::size_t i = 0; i < count; ++i) {
    Result<KernSubtable> subtable = read_subtable(reader, table.apple, i);
    if (!subtable) return Failure{subtable.reason()};
    table.subtables.push_back(std::move(subtable).value());
  }
  return table;
}

Result<RebuiltTable> subset_kern(Bytes kern, const GlyphMap& map) {
  Result<KernTable> source = read_kern(kern);
  if (!source) return Failure{source.reason()};
  KernTable kept{false, {}};
  RebuiltTable rebuilt;
  for (const KernSubtable& subtable : source->subtables) {
    if (subtable.format != 0) {
      rebuilt.left_out.push_back("the 'kern' table's format " + std::to_string(subtable.format) +
                                 " subtable was left out: only format 0 subtables can be "
                                 "renumbered");
      continue;
    }
    if (source->apple && (subtable.coverage & kAppleVariation) != 0) {
      rebuilt.left_out.push_back(
          "the 'kern' table's variation subtable was left out: its Apple header is refused by "
          "browsers, and OpenType's has no place for variations");
      continue;
    }
    const std::vector<KernPair> pairs = kept_pairs(subtable.pairs, map);
    for (std::size_t first = 0; first < pairs.size(); first += kMaxPairsPerSubtable) {
      KernSubtable part = subtable;
      if (source->apple) part = {0, open_type_coverage(subtable.coverage), 0, 0, {}};
      const std::size_t end = std::min(pairs.size(), first + kMaxPairsPerSubtable);
      part.pairs.assign(pairs.begin() + static_cast<std::ptrdiff_t>(first),
                        pairs.begin() + static_cast<std::ptrdiff_t>(end));
      kept.subtables.push_back(std::move(part));
    }
  }
  // Splitting can push the count past the OpenType header's 16-bit field
  // only in a contrived table of tens of thousands of subtables.
  if (kept.subtables.size() > 0xFFFF)
    return Failure{"it would need more subtables than its header can count"};
  if (!kept.subtables.empty()) rebuilt.data = write_kern(kept);
  return rebuilt;
}

Status check_kern(Bytes kern, std::uint32_t glyph_count) {
  Result<KernTable> table = read_kern(kern);
  if (!table) return Failure{table.reason()};
  if (table->apple) return Failure{"it has Apple's header, with which browsers drop it"};
  if (table->subtables.empty()) return Failure{"it has no subtables"};
  for (std::size_t i = 0; i < table->subtables.size(); ++i)
    if (Status checked = check_subtable(table->subtables[i], i, glyph_count); !checked)
      return checked;
  // Our writer is the one canonical form: the same bytes written again show
  // that every count, length and search field is right.
  const ByteBuffer canonical = write_kern(*table);
  if (!std::equal(kern.begin(), kern.end(), canonical.begin(), canonical.end()))
    return Failure{"its lengths or search fields are wrong"};
  return Done{};
}

}  // namespace glyphkiln::subset
