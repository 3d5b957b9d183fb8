#include "slice_interactions.h"

#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <map>
#include <unordered_map>

#include "byte_io.h"
#include "harfbuzz_holders.h"
#include "kern_table.h"
#include "plan_text.h"

namespace glyphkiln {
namespace {

// The features a browser applies to horizontal text without being asked
// (HarfBuzz's defaults and the complex shapers' own). Optional ones (small
// capitals, stylistic sets, proportional CJK widths) only act where a page
// turns them on, and vertical ones only in vertical text.
constexpr hb_tag_t kDefaultFeatures[] = {
    HB_TAG('a', 'b', 'v', 'f'), HB_TAG('a', 'b', 'v', 'm'), HB_TAG('a', 'b', 'v', 's'),
    HB_TAG('a', 'k', 'h', 'n'), HB_TAG('b', 'l', 'w', 'f'), HB_TAG('b', 'l', 'w', 'm'),
    HB_TAG('b', 'l', 'w', 's'), HB_TAG('c', 'a', 'l', 't'), HB_TAG('c', 'c', 'm', 'p'),
    HB_TAG('c', 'f', 'a', 'r'), HB_TAG('c', 'h', 'w', 's'), HB_TAG('c', 'j', 'c', 't'),
    HB_TAG('c', 'l', 'i', 'g'), HB_TAG('c', 'u', 'r', 's'), HB_TAG('d', 'i', 's', 't'),
    HB_TAG('f', 'i', 'n', '2'), HB_TAG('f', 'i', 'n', '3'), HB_TAG('f', 'i', 'n', 'a'),
    HB_TAG('h', 'a', 'l', 'f'), HB_TAG('h', 'a', 'l', 'n'), HB_TAG('i', 'n', 'i', 't'),
    HB_TAG('i', 's', 'o', 'l'), HB_TAG('k', 'e', 'r', 'n'), HB_TAG('l', 'i', 'g', 'a'),
    HB_TAG('l', 'j', 'm', 'o'), HB_TAG('l', 'o', 'c', 'l'), HB_TAG('m', 'a', 'r', 'k'),
    HB_TAG('m', 'e', 'd', '2'), HB_TAG('m', 'e', 'd', 'i'), HB_TAG('m', 'k', 'm', 'k'),
    HB_TAG('n', 'u', 'k', 't'), HB_TAG('p', 'r', 'e', 'f'), HB_TAG('p', 'r', 'e', 's'),
    HB_TAG('p', 's', 't', 'f'), HB_TAG('p', 's', 't', 's'), HB_TAG('r', 'c', 'l', 't'),
    HB_TAG('r', 'k', 'r', 'f'), HB_TAG('r', 'l', 'i', 'g'), HB_TAG('r', 'p', 'h', 'f'),
    HB_TAG('r', 'v', 'r', 'n'), HB_TAG('s', 't', 'c', 'h'), HB_TAG('t', 'j', 'm', 'o'),
    HB_TAG('v', 'a', 't', 'u'), HB_TAG('v', 'j', 'm', 'o'), HB_TAG_NONE};

// At most this many partners of each group are shaped beside a character:
// enough to see whether it belongs with a group (a guillemet kerns with
// dozens of Latin letters, a mark attaches to hundreds), while a mark in a
// font of thousands of bases costs a few hundred glyphs, not thousands.
constexpr std::size_t kPartnersPerGroup = 24;
constexpr std::size_t kLatinPartners = 128;

// --- which lookups relate characters ---------------------------------------------

// The lookup types that act on two or more characters together: GSUB
// ligature, contextual, chaining and reverse chaining; every GPOS type but
// single adjustment. Single substitutions (locl, vert) change one glyph.
bool relates_characters(bool gpos, std::uint16_t type) {
  if (gpos) return type >= 2 && type <= 8;
  return type == 4 || type == 5 || type == 6 || type == 8;
}

// Each lookup's type, read from the table (HarfBuzz 6.0 does not tell it),
// through extension subtables; 0 where it cannot be read.
std::vector<std::uint16_t> lookup_types(hb_face_t* face, hb_tag_t table, bool gpos) {
  const subset::BlobPtr blob = subset::reference_table(face, table);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(data), length);
  std::vector<std::uint16_t> types;
  Reader reader(bytes);
  std::uint16_t list_offset = 0, count = 0;
  if (reader.seek(8) && reader.read(list_offset) && reader.seek(list_offset) && reader.read(count)) {
    for (std::uint16_t i = 0; i < count; ++i) {
      std::uint16_t offset = 0, type = 0, flags = 0, subtables = 0, first = 0, ext_format = 0;
      Reader lookup(bytes);
      if (!reader.seek(list_offset + 2u + 2u * i) || !reader.read(offset) ||
          !lookup.seek(std::size_t{list_offset} + offset) || !lookup.read(type)) {
        types.push_back(0);
        continue;
      }
      const std::size_t start = lookup.offset() - 2;
      const std::uint16_t extension = gpos ? 9 : 7;
      if (type == extension && lookup.read(flags) && lookup.read(subtables) && subtables > 0 &&
          lookup.read(first) && lookup.seek(start + first) && lookup.read(ext_format)) {
        if (!lookup.read(type)) type = 0;
      }
      types.push_back(type);
    }
  }
  return types;
}

// The glyphs of the legacy 'kern' table's pairs, one set per subtable:
// HarfBuzz (and so a browser) kerns with it when GPOS has no 'kern'
// feature, as in Open Sans.
void add_kern_pairs(hb_face_t* face, std::vector<subset::SetPtr>& lookups) {
  const subset::BlobPtr blob = subset::reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (length > 0) {
    if (auto kern = subset::read_kern(Bytes(reinterpret_cast<const std::uint8_t*>(data), length))) {
      for (const subset::KernSubtable& subtable : kern->subtables) {
        if (subtable.pairs.empty()) continue;
        subset::SetPtr glyphs = subset::make_set();
        for (const subset::KernPair& pair : subtable.pairs) {
          hb_set_add(glyphs.get(), pair.left);
          hb_set_add(glyphs.get(), pair.right);
        }
        lookups.push_back(std::move(glyphs));
      }
    }
  }
}

}  // namespace

std::vector<subset::SetPtr> relating_lookups(hb_face_t* face) {
  std::vector<subset::SetPtr> lookups;
  add_kern_pairs(face, lookups);
  for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
    const bool gpos = table == HB_OT_TAG_GPOS;
    const std::vector<std::uint16_t> types = lookup_types(face, table, gpos);
    const subset::SetPtr indices = subset::make_set();
    hb_ot_layout_collect_lookups(face, table, nullptr, nullptr, kDefaultFeatures, indices.get());
    for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(indices.get(), &index);) {
      if (index >= types.size() || !relates_characters(gpos, types[index])) continue;
      subset::SetPtr glyphs = subset::make_set();
      hb_ot_layout_lookup_collect_glyphs(face, table, index, glyphs.get(), glyphs.get(),
                                         glyphs.get(), nullptr);
      lookups.push_back(std::move(glyphs));
    }
  }
  return lookups;
}

namespace {

// --- testing a character against its partners -------------------------------------

// A code point the face does not map: its .notdef glyph sits between the
// pairs of a test run, and no lookup covers it, so each pair is shaped as if
// alone while one buffer holds a hundred of them.
char32_t unmapped_separator(hb_face_t* face) {
  const subset::HbFontPtr font = subset::make_font(face);
  char32_t separator = 0xE000;
  for (hb_codepoint_t glyph = 0;
       separator < 0xF8FF && hb_font_get_nominal_glyph(font.get(), separator, &glyph);)
    ++separator;
  return separator;
}


// Up to kPartnersPerGroup of each group's partners, spread over the group,
// group by group; up to kLatinPartners of Latin extended, which decides
// most cases (a symbol kerns with a few capitals among hundreds of letters).
std::vector<std::vector<std::size_t>> sample_partners(const CharGroups& groups,
                                                      std::vector<std::size_t> partners) {
  std::sort(partners.begin(), partners.end());
  partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
  std::vector<std::vector<std::size_t>> by_group(groups.labels.size());
  for (std::size_t p : partners) by_group[groups.group[p]].push_back(p);
  for (std::size_t g = 0; g < by_group.size(); ++g) {
    std::vector<std::size_t>& members = by_group[g];
    const std::size_t cap = groups.labels[g] == kLatinExtended ? kLatinPartners : kPartnersPerGroup;
    members = spread_sample(members, cap);
  }
  return by_group;
}

// The partners of each movable character: the characters of every lookup
// that holds it and spans more than one group. Each glyph read and each
// partner listed is charged to the shaper's budget: a crafted font sends
// thousands of characters to the few glyphs of one small lookup, and the
// lists grow with the square of that (8 million partners for 3,000
// characters on 27 glyphs in a font of 4 KB).
std::vector<std::vector<std::size_t>> partners_of_movable(hb_face_t* face, const CharGroups& groups,
                                                          SliceShaper& shaper,
                                                          InteractionStats& stats) {
  std::vector<std::vector<std::size_t>> partners(groups.chars.size());
  const std::vector<subset::SetPtr> lookups = relating_lookups(face);
  // Fonts that map every code point (Adobe Blank: 1.1 million) mostly
  // relate none: sorting their characters by glyph was a fifth of a plan.
  if (lookups.empty()) return partners;
  // The characters of each glyph, as (glyph, char index) sorted by glyph.
  std::vector<std::pair<hb_codepoint_t, std::size_t>> by_glyph;
  by_glyph.reserve(groups.chars.size());
  for (std::size_t i = 0; i < groups.chars.size(); ++i) by_glyph.emplace_back(groups.glyphs[i], i);
  std::sort(by_glyph.begin(), by_glyph.end());
  for (const subset::SetPtr& glyphs : lookups) {
    if (shaper.spent()) break;
    shaper.charge(hb_set_get_population(glyphs.get()));
    std::vector<std::size_t> members;
    for (hb_codepoint_t glyph = HB_SET_VALUE_INVALID; hb_set_next(glyphs.get(), &glyph);) {
      auto it = std::lower_bound(by_glyph.begin(), by_glyph.end(), std::pair(glyph, std::size_t{0}));
      for (; it != by_glyph.end() && it->first == glyph; ++it) members.push_back(it->second);
    }
    const bool spans = std::any_of(members.begin(), members.end(), [&](std::size_t m) {
      return groups.group[m] != groups.group[members.front()];
    });
    if (!spans) continue;
    ++stats.lookups;
    for (std::size_t m : members) {
      if (!groups.movable[m] || shaper.spent()) continue;
      shaper.charge(members.size());
      // Every base takes the marks that follow it: a mark says where
      // marks go, not where a base goes.
      const bool mark = is_mark(groups.chars[m]);
      for (std::size_t other : members) {
        if (other != m && (mark || !is_mark(groups.chars[other]))) partners[m].push_back(other);
      }
    }
  }
  return partners;
}

// The group `x` belongs with. It stays in its own while the font shapes it
// with a fair share of that group's characters (marks attach to the letters
// of every script; a guillemet kerns with Latin and Cyrillic letters alike),
// and goes to another only where it has clearly more partners (at least
// two, and twice the score of its own group). Never to the basic Latin
// slice, a fixed cut (is_latin_basic).
std::uint16_t best_group(PairTester& tester, const CharGroups& groups, std::size_t x,
                         std::vector<std::size_t> partners) {
  const std::uint16_t own = groups.group[x];
  const std::vector<std::vector<std::size_t>> samples = sample_partners(groups, std::move(partners));
  const std::size_t own_count = tester.count_interacting(x, samples[own]);
  if (own_count * 4 >= samples[own].size() && own_count > 0) return own;
  const auto only = groups.only_to.find(x);
  std::vector<std::size_t> scores(samples.size(), 0);
  for (std::size_t g = 0; g < samples.size(); ++g) {
    const bool allowed = groups.labels[g] != kLatin &&
                         (only == groups.only_to.end() ||
                          std::find(only->second.begin(), only->second.end(), g) != only->second.end());
    if (g == own || !allowed || samples[g].empty()) continue;
    const std::size_t count = tester.count_interacting(x, samples[g]);
    if (count >= 2) scores[g] = count;
  }
  const auto best = static_cast<std::uint16_t>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  return scores[best] > 2 * own_count ? best : own;
}

// --- letters of one script in several groups ----------------------------------------

// Up to `count` letters of a group, spread over it, by index into chars.
std::vector<std::size_t> letter_sample(const CharGroups& groups, std::uint16_t group, std::size_t count) {
  std::vector<std::size_t> letters;
  for (std::size_t i = 0; i < groups.chars.size(); ++i) {
    if (groups.group[i] == group && u_isalpha(static_cast<UChar32>(groups.chars[i]))) letters.push_back(i);
  }
  return spread_sample(letters, count);
}

// Whether the font sets some letter of `a` beside some letter of `b`
// otherwise than each alone: a kerning pair, a ligature, a contextual form.
// No, once the shaper's budget is spent.
bool letters_interact(PairTester& tester, SliceShaper& shaper, const std::vector<std::size_t>& a,
                      const std::vector<std::size_t>& b) {
  for (std::size_t x : a) {
    if (shaper.spent()) return false;
    if (tester.count_interacting(x, b) > 0) return true;
  }
  return false;
}

}  // namespace

PairTester::PairTester(hb_face_t* face, SliceShaper& shaper, const std::u32string& chars)
    : shaper_(shaper), chars_(chars), separator_(unmapped_separator(face)) {}

std::vector<std::size_t> PairTester::interacting(std::size_t x, std::span<const std::size_t> partners) {
  std::vector<std::uint8_t> found(partners.size(), 0);
  for (const bool x_first : {true, false}) {
    std::u32string run;
    std::vector<std::size_t> owner;  // the char index of each position
    for (std::size_t p : partners) {
      for (std::size_t index : {x_first ? x : p, x_first ? p : x}) {
        run += chars_[index];
        owner.push_back(index);
      }
      run += separator_;
      owner.push_back(SIZE_MAX);
    }
    mark_changed(run, owner, found);
  }
  std::vector<std::size_t> result;
  for (std::size_t k = 0; k < partners.size(); ++k) {
    if (found[k]) result.push_back(partners[k]);
  }
  return result;
}

std::size_t PairTester::count_interacting(std::size_t x, std::span<const std::size_t> sample) {
  // Partners shaped in one buffer, each between two copies of the character.
  constexpr std::size_t kPartnersPerRun = 96;
  std::size_t count = 0;
  for (std::size_t begin = 0; begin < sample.size(); begin += kPartnersPerRun) {
    const std::size_t length = std::min(kPartnersPerRun, sample.size() - begin);
    count += interacting(x, sample.subspan(begin, length)).size();
  }
  return count;
}

// Sets found[k] where a glyph of pair k (positions 3k and 3k+1) is set
// otherwise than its character alone.
void PairTester::mark_changed(const std::u32string& run, const std::vector<std::size_t>& owner,
                              std::vector<std::uint8_t>& found) {
  hb_segment_properties_t props;
  const std::vector<Placed> placed = shaper_.shape(run, nullptr, &props);
  std::size_t next = 0;
  for (std::uint32_t cluster = 0; cluster < run.size(); ++cluster) {
    const std::size_t begin = next;
    while (next < placed.size() && placed[next].cluster == cluster) ++next;
    if (owner[cluster] == SIZE_MAX || found[cluster / 3]) continue;
    const std::vector<Placed>& single = alone(owner[cluster], props);
    if (!same_setting(std::span(placed).subspan(begin, next - begin), single)) found[cluster / 3] = 1;
  }
}

const std::vector<Placed>& PairTester::alone(std::size_t index, const hb_segment_properties_t& props) {
  const std::uint64_t key = std::uint64_t{props.script} << 32 ^ std::uint64_t{props.direction} << 28 ^ index;
  auto [it, fresh] = alone_.try_emplace(key);
  if (fresh) it->second = shaper_.shape({&chars_[index], 1}, &props);
  return it->second;
}

std::vector<std::string> settle_interactions(hb_face_t* face, SliceShaper& shaper,
                                             CharGroups& groups, InteractionStats* stats_out) {
  InteractionStats stats;
  std::vector<std::vector<std::size_t>> partners = partners_of_movable(face, groups, shaper, stats);
  PairTester tester(face, shaper, groups.chars);
  std::vector<std::string> notes;
  const std::size_t glyphs_before = shaper.glyphs();
  for (std::size_t x = 0; x < groups.chars.size() && !shaper.spent(); ++x) {
    if (partners[x].empty()) continue;
    ++stats.chars_tested;
    if (auto to = best_group(tester, groups, x, std::move(partners[x])); to != groups.group[x]) {
      notes.push_back(character_text(groups.chars[x]) + " goes with " + groups.labels[to] +
                      " (from " + groups.labels[groups.group[x]] + "), the characters the font shapes it with");
      groups.group[x] = to;
    }
  }
  stats.glyphs_shaped = shaper.glyphs() - glyphs_before;
  if (stats_out != nullptr) *stats_out = stats;
  return notes;
}

void merge_related_letter_groups(hb_face_t* face, SliceShaper& shaper, CharGroups& groups,
                                 std::vector<std::string>& notes) {
  // Latin is cut as the web cuts it, whatever the font kerns across the
  // cut: the basic slice of English and Western European pages stays small,
  // and what that gives up is reported (crossing_pairs.h), or kept by
  // strict slicing.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kRelated{{
      {"cyrillic", "cyrillic-ext"}, {"greek", "greek-ext"}}};
  // Enough letters to meet a font's kerning classes (capitals and the round
  // and diagonal lower-case letters) while a plan stays a matter of
  // milliseconds: at most 2 x 52 x 48 pairs shaped for each two groups.
  constexpr std::size_t kSample = 52, kOtherSample = 48;
  PairTester tester(face, shaper, groups.chars);
  std::map<std::uint16_t, std::uint16_t> merged_into;
  const auto home = [&](std::uint16_t g) {
    while (merged_into.count(g)) g = merged_into[g];
    return g;
  };
  for (const auto& [first_label, second_label] : kRelated) {
    const auto first = groups.index_of(first_label), second = groups.index_of(second_label);
    if (!first || !second || home(*first) == home(*second)) continue;
    const std::uint16_t into = home(*first), from = home(*second);
    const std::vector<std::size_t> a = letter_sample(groups, into, kSample);
    const std::vector<std::size_t> b = letter_sample(groups, from, kOtherSample);
    if (a.empty() || b.empty() || !letters_interact(tester, shaper, a, b)) continue;
    for (auto& g : groups.group) {
      if (g == from) g = into;
    }
    merged_into[from] = into;
    std::string note(1, '\'');  // appended: see quoted() in web_fonts.cpp
    note += second_label;
    note += "' joins '" + groups.labels[into] + "': the font sets their letters together";
    notes.push_back(std::move(note));
  }
}

}  // namespace glyphkiln
