#include "kern_gpos.h"

#include <algorithm>
#include <map>
#include <vector>

namespace glyphkiln::subset {
namespace {

constexpr std::uint16_t kHorizontal = 0x0001;
constexpr std::uint16_t kIgnoreMarks = 0x0008;
constexpr std::uint16_t kXAdvance = 0x0004;
constexpr std::uint16_t kPairPosition = 2, kExtension = 9;
// A pair positioning subtable's offsets are 16-bit: its pairs are split
// into subtables of at most this many bytes.
constexpr std::size_t kSubtableBytes = 60'000;

using PairSets = std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::int16_t>>>;

// Pair positioning format 1: the first glyphs' coverage, a pair set of
// (second glyph, advance) for each, second glyphs ascending.
ByteBuffer pair_subtable(const PairSets& sets) {
  const std::size_t header = 10 + 2 * sets.size();
  std::size_t offset = header;
  Writer out;
  out.u16(1);
  std::size_t sets_bytes = 0;
  for (const auto& [first, seconds] : sets) sets_bytes += 2 + 4 * seconds.size();
  out.u16(static_cast<std::uint16_t>(header + sets_bytes));  // coverage, after the pair sets
  out.u16(kXAdvance);
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(sets.size()));
  for (const auto& [first, seconds] : sets) {
    out.u16(static_cast<std::uint16_t>(offset));
    offset += 2 + 4 * seconds.size();
  }
  for (const auto& [first, seconds] : sets) {
    out.u16(static_cast<std::uint16_t>(seconds.size()));
    for (const auto& [second, value] : seconds) {
      out.u16(second);
      out.i16(value);
    }
  }
  out.u16(1);  // coverage format 1: the glyphs, ascending
  out.u16(static_cast<std::uint16_t>(sets.size()));
  for (const auto& entry : sets) out.u16(entry.first);
  return out.take();
}

// The pairs of one subtable in pair positioning subtables that fit their
// 16-bit offsets; none when one glyph's pairs alone would not fit (a
// crafted table: 15,000 partners of one glyph).
std::vector<ByteBuffer> pair_subtables(const KernSubtable& subtable) {
  PairSets all;
  for (const KernPair& pair : subtable.pairs) all[pair.left].emplace_back(pair.right, pair.value);
  std::vector<ByteBuffer> subtables;
  PairSets part;
  std::size_t bytes = 10;
  for (auto& [first, seconds] : all) {
    std::sort(seconds.begin(), seconds.end());
    const std::size_t more = 2 + 2 + 4 * seconds.size() + 2;  // offset, set, coverage entry
    if (10 + 4 + more > kSubtableBytes) return {};
    if (!part.empty() && bytes + more > kSubtableBytes) {
      subtables.push_back(pair_subtable(part));
      part.clear();
      bytes = 10;
    }
    part.emplace(first, std::move(seconds));
    bytes += more;
  }
  if (!part.empty()) subtables.push_back(pair_subtable(part));
  return subtables;
}

}  // namespace

std::optional<ByteBuffer> gpos_from_kern(const KernTable& kern) {
  std::vector<std::vector<ByteBuffer>> lookups;
  for (const KernSubtable& subtable : kern.subtables) {
    if (subtable.format != 0 || (subtable.coverage & 0x00FF) != kHorizontal) return std::nullopt;
    if (subtable.pairs.empty()) continue;
    lookups.push_back(pair_subtables(subtable));
    if (lookups.back().empty()) return std::nullopt;
  }
  if (lookups.empty()) return std::nullopt;
  const auto count = static_cast<std::uint16_t>(lookups.size());

  // Header, then the script list (DFLT, its default language system using
  // feature 0), the feature list ('kern', every lookup), the lookup list
  // (extension lookups, their extension subtables inline), and last the
  // pair subtables the extensions point to with 32-bit offsets.
  constexpr std::size_t kScriptList = 10, kScriptListBytes = 20;
  constexpr std::size_t kFeatureList = kScriptList + kScriptListBytes;
  const std::size_t lookup_list = kFeatureList + 8 + 4 + 2 * std::size_t{count};
  Writer out;
  out.u16(1);
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(kScriptList));
  out.u16(static_cast<std::uint16_t>(kFeatureList));
  out.u16(static_cast<std::uint16_t>(lookup_list));
  // Script list: one record, 'DFLT', whose script has a default language
  // system and no others; HarfBuzz falls back to it for every script.
  out.u16(1);
  out.u32(0x44464C54);  // 'DFLT'
  out.u16(8);
  out.u16(4);  // default language system
  out.u16(0);
  out.u16(0);       // lookup order
  out.u16(0xFFFF);  // no required feature
  out.u16(1);
  out.u16(0);
  // Feature list: 'kern', with every lookup.
  out.u16(1);
  out.u32(0x6B65726E);  // 'kern'
  out.u16(8);
  out.u16(0);  // feature parameters
  out.u16(count);
  for (std::uint16_t k = 0; k < count; ++k) out.u16(k);
  // Lookup list.
  std::size_t lookups_bytes = 2 + 2 * std::size_t{count};
  std::vector<std::size_t> lookup_offsets;
  for (const auto& subtables : lookups) {
    lookup_offsets.push_back(lookups_bytes);
    lookups_bytes += 6 + 2 * subtables.size() + 8 * subtables.size();
  }
  // The lookups' own offsets are 16-bit too (thousands of subtables).
  if (lookup_list + lookups_bytes > 0xFFFF) return std::nullopt;
  out.u16(count);
  for (std::size_t offset : lookup_offsets) out.u16(static_cast<std::uint16_t>(offset));
  std::size_t data = lookup_list + lookups_bytes;  // where the next pair subtable goes
  for (const auto& subtables : lookups) {
    out.u16(kExtension);
    out.u16(kIgnoreMarks);
    out.u16(static_cast<std::uint16_t>(subtables.size()));
    for (std::size_t k = 0; k < subtables.size(); ++k)
      out.u16(static_cast<std::uint16_t>(6 + 2 * subtables.size() + 8 * k));
    for (const ByteBuffer& subtable : subtables) {
      const std::size_t extension = out.size();
      out.u16(1);
      out.u16(kPairPosition);
      out.u32(static_cast<std::uint32_t>(data - extension));
      data += subtable.size();
    }
  }
  for (const auto& subtables : lookups) {
    for (const ByteBuffer& subtable : subtables) out.bytes(subtable);
  }
  return out.take();
}

}  // namespace glyphkiln::subset
