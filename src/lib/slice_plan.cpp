#include "slice_plan.h"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>

#include "byte_io.h"
#include "glyph_data_sizes.h"
#include "han_frequency.h"
#include "harfbuzz_holders.h"
#include "slice_interactions.h"
#include "slice_shaper.h"

namespace glyphkiln {
namespace {

constexpr std::string_view kLatin = "latin";
constexpr std::string_view kSymbols = "symbols";
// The frequency strategy's group of everything CJK (ideographs, kana,
// Hangul, Bopomofo and the punctuation and forms of the CJK blocks), cut
// into slices after the script groups are settled.
constexpr std::string_view kCjk = "cjk";

// --- the characters ----------------------------------------------------------------

struct Mapped {
  std::u32string chars;  // ascending
  std::vector<hb_codepoint_t> glyphs;
};

// The code points the face maps as the subset engine reads its cmap, or
// those of `wanted` among them.
Mapped mapped_characters(const subset::SourceFont& source, const std::optional<std::u32string>& wanted) {
  hb_face_t* face = source.face.get();
  const subset::SetPtr unicodes = subset::make_set();
  hb_face_collect_unicodes(face, unicodes.get());
  if (wanted) {
    const subset::SetPtr asked = subset::make_set();
    for (char32_t c : *wanted) hb_set_add(asked.get(), c);
    hb_set_intersect(unicodes.get(), asked.get());
  }
  const subset::HbFontPtr font = subset::make_font(face);
  Mapped mapped;
  for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes.get(), &c);) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.get(), c, &glyph);
    mapped.chars.push_back(static_cast<char32_t>(c));
    mapped.glyphs.push_back(glyph);
  }
  return mapped;
}

UScriptCode script_of(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status);
}

UBlockCode block_of(char32_t c) { return ublock_getCode(static_cast<UChar32>(c)); }

bool is_cjk_script(UScriptCode script) {
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         script == USCRIPT_KATAKANA_OR_HIRAGANA || script == USCRIPT_HANGUL ||
         script == USCRIPT_BOPOMOFO;
}

// The blocks whose shared characters (punctuation, spaces, fullwidth and
// enclosed forms) belong to CJK text.
bool is_cjk_block(UBlockCode block) {
  switch (block) {
    case UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION: case UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS:
    case UBLOCK_ENCLOSED_CJK_LETTERS_AND_MONTHS: case UBLOCK_CJK_COMPATIBILITY:
    case UBLOCK_CJK_COMPATIBILITY_FORMS: case UBLOCK_VERTICAL_FORMS: case UBLOCK_KANBUN:
    case UBLOCK_IDEOGRAPHIC_DESCRIPTION_CHARACTERS: case UBLOCK_CJK_STROKES:
    case UBLOCK_ENCLOSED_IDEOGRAPHIC_SUPPLEMENT: case UBLOCK_SMALL_FORM_VARIANTS:
      return true;
    default:
      return false;
  }
}

// The group of a script's letters.
std::string script_label(UScriptCode script, UBlockCode block, bool cjk_together) {
  if (is_cjk_script(script) && cjk_together) return std::string(kCjk);
  switch (script) {
    case USCRIPT_LATIN:
      if (block == UBLOCK_BASIC_LATIN || block == UBLOCK_LATIN_1_SUPPLEMENT) return "latin";
      return block == UBLOCK_LATIN_EXTENDED_ADDITIONAL ? "vietnamese" : "latin-ext";
    case USCRIPT_CYRILLIC: return block == UBLOCK_CYRILLIC ? "cyrillic" : "cyrillic-ext";
    case USCRIPT_GREEK: return block == UBLOCK_GREEK ? "greek" : "greek-ext";
    case USCRIPT_HAN: return "han";
    case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: case USCRIPT_KATAKANA_OR_HIRAGANA: return "kana";
    default: break;
  }
  std::string label = uscript_getName(script);  // "Arabic", "Old_Italic"
  for (char& ch : label) ch = ch == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return label;
}

// The base group of a script (its letters in their main block).
std::string base_label(UScriptCode script, bool cjk_together) {
  switch (script) {
    case USCRIPT_LATIN: return std::string(kLatin);
    case USCRIPT_CYRILLIC: return "cyrillic";
    case USCRIPT_GREEK: return "greek";
    default: return script_label(script, UBLOCK_NO_BLOCK, cjk_together);
  }
}

bool is_shared(UScriptCode script) {
  return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}

// --- script groups --------------------------------------------------------------------

class Grouping {
 public:
  Grouping(const Mapped& mapped, bool cjk_together) : cjk_together_(cjk_together) {
    groups_.chars = mapped.chars;
    groups_.glyphs = mapped.glyphs;
    const std::size_t n = mapped.chars.size();
    groups_.group.assign(n, 0);
    groups_.movable.assign(n, 0);
    std::vector<std::uint8_t> placed(n, 0);
    for (std::size_t i = 0; i < n; ++i) placed[i] = place_letter(i);
    for (std::size_t i = 0; i < n; ++i) {
      if (!placed[i]) place_shared(i);
    }
  }

  CharGroups& groups() { return groups_; }
  std::size_t size_of(const std::string& label) const {
    auto it = index_.find(label);
    return it == index_.end() ? 0 : sizes_[it->second];
  }

 private:
  std::uint16_t index_of(const std::string& label) {
    auto [it, fresh] = index_.try_emplace(label, static_cast<std::uint16_t>(groups_.labels.size()));
    if (fresh) {
      groups_.labels.push_back(label);
      sizes_.push_back(0);
    }
    return it->second;
  }
  void put(std::size_t i, const std::string& label, bool movable) {
    groups_.group[i] = index_of(label);
    groups_.movable[i] = movable;
    ++sizes_[groups_.group[i]];
  }

  bool place_letter(std::size_t i) {
    const char32_t c = groups_.chars[i];
    const UScriptCode script = script_of(c);
    // Fullwidth Latin letters and the like are set in CJK text.
    if (is_shared(script) || (is_cjk_block(block_of(c)) && !is_cjk_script(script))) return false;
    put(i, script_label(script, block_of(c), cjk_together_), false);
    return true;
  }

  // Punctuation, digits, symbols and marks: with the script their Unicode
  // script extensions name (the largest such group of the face), in the
  // group their block serves, else among the symbols. The interaction check
  // may move them later.
  void place_shared(std::size_t i) {
    const char32_t c = groups_.chars[i];
    const UBlockCode block = block_of(c);
    if (block == UBLOCK_BASIC_LATIN || block == UBLOCK_LATIN_1_SUPPLEMENT ||
        block == UBLOCK_COMBINING_DIACRITICAL_MARKS) {
      // Every page in a Latin script needs them, and the space and no-break
      // space the engine keeps everywhere are declared here. The combining
      // accents follow Latin letters in decomposed text; fonts that leave
      // their placement to the shaper's fallback move them beside any base
      // at all (a CJK face beside its ideographs), which text never asks for.
      put(i, std::string(kLatin), false);
      return;
    }
    if (is_cjk_block(block)) {
      if (std::string cjk = largest_cjk_group(); !cjk.empty()) {
        put(i, cjk, true);
        return;
      }
    }
    std::string best;
    std::vector<std::uint16_t> only_to;
    UScriptCode extensions[32];
    UErrorCode status = U_ZERO_ERROR;
    const int count = uscript_getScriptExtensions(static_cast<UChar32>(c), extensions, 32, &status);
    for (int k = 0; U_SUCCESS(status) && k < count; ++k) {
      if (is_shared(extensions[k])) continue;
      const std::string label = base_label(extensions[k], cjk_together_);
      if (size_of(label) == 0) continue;
      only_to.push_back(index_of(label));
      if (size_of(label) > size_of(best)) best = label;
    }
    if (!only_to.empty()) groups_.only_to.emplace(i, std::move(only_to));
    if (best.empty() && (block == UBLOCK_GENERAL_PUNCTUATION || block == UBLOCK_CURRENCY_SYMBOLS)) {
      best = std::string(kLatin);
    }
    if (best.empty()) best = std::string(kSymbols);
    put(i, best, true);
  }

  std::string largest_cjk_group() const {
    std::string best;
    for (const char* label : {"cjk", "han", "kana", "hangul", "bopomofo"}) {
      if (size_of(label) > size_of(best)) best = label;
    }
    return best;
  }

  bool cjk_together_;
  CharGroups groups_;
  std::map<std::string, std::uint16_t> index_;
  std::vector<std::size_t> sizes_;
};

// A face without Latin letters has no Latin slice for the space, the
// no-break space and the ASCII punctuation: they go to its largest group.
void fold_latin_without_letters(CharGroups& groups) {
  auto latin = std::find(groups.labels.begin(), groups.labels.end(), kLatin);
  if (latin == groups.labels.end()) return;
  const auto latin_index = static_cast<std::uint16_t>(latin - groups.labels.begin());
  std::vector<std::size_t> sizes(groups.labels.size(), 0);
  bool letters = false;
  for (std::size_t i = 0; i < groups.chars.size(); ++i) {
    ++sizes[groups.group[i]];
    letters |= groups.group[i] == latin_index && script_of(groups.chars[i]) == USCRIPT_LATIN;
  }
  if (letters) return;
  sizes[latin_index] = 0;
  const auto largest = static_cast<std::uint16_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
  if (sizes[largest] == 0) return;
  for (auto& g : groups.group) {
    if (g == latin_index) g = largest;
  }
}

// --- sizes ----------------------------------------------------------------------------

// What a slice's WOFF2 weighs, from the length of its glyphs' data in the
// source, times what WOFF2 makes of such data, plus what every slice
// carries whatever its glyphs: the tables the subset keeps whole ('name',
// the TrueType programs) and the rest of the font's frame. The glyphs are
// those the subset engine keeps: the characters' own and every glyph the
// font's substitutions can turn them into (fullwidth, vertical, localized
// forms), which in a CJK font doubles a Latin slice.
class SizeModel {
 public:
  explicit SizeModel(const subset::SourceFont& source) : face_(source.face.get()) {
    const auto length = [&](const char(&name)[5]) -> double {
      const TableEntry* entry = source.directory.entry(tag(name));
      return entry == nullptr ? 0.0 : entry->length;
    };
    // Subsets of one character at WOFF2 quality 11 weigh 830 (Droid Sans
    // Fallback) to 4,870 bytes (DejaVu Sans, whose 'name' holds its licence
    // and whose TrueType programs are 2 KB): names compress to about a
    // quarter, bytecode to about a half.
    overhead_ = 0.25 * length("name") + 0.5 * (length("fpgm") + length("prep") + length("cvt "));
    auto sizes = read_glyph_data_sizes(source);
    if (!sizes) {
      overhead_ += 1'000;
    } else if (sizes->outlines == GlyphDataSizes::Outlines::Cff) {
      // CID-keyed CFF calls subroutines for much of each outline: a slice
      // carries those its glyphs call, which the CharStrings' own lengths
      // leave out. Noto Sans CJK SC's slices of 90-340 everyday ideographs
      // come to 1.0-1.2 times their CharStrings (with the forms
      // substitutions add), of 500-800 rare ones in code point order (whose
      // glyphs share more) 0.6-1.0 times.
      glyph_bytes_ = std::move(sizes->bytes);
      full_bytes_.assign(glyph_bytes_.begin(), glyph_bytes_.end());
      ratio_ = 1.1;
      overhead_ += 1'500;
    } else {
      // 'glyf' compresses to about 0.55 of its size in WOFF2 (DejaVu Sans,
      // Droid Sans Fallback).
      glyph_bytes_ = std::move(sizes->bytes);
      component_start_ = std::move(sizes->component_start);
      components_ = std::move(sizes->components);
      ratio_ = 0.55;
      overhead_ += 800;
      add_component_bytes();
    }
    hb_ot_layout_collect_lookups(face_, HB_OT_TAG_GSUB, nullptr, nullptr, nullptr, lookups_.get());
  }

  double overhead() const { return overhead_; }

  // The estimate for a slice of these glyphs, each counted once with what
  // it brings along.
  double of_glyphs(const std::vector<hb_codepoint_t>& glyphs) const {
    const subset::SetPtr set = closure(glyphs);
    double bytes = overhead_;
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(set.get(), &g);) {
      if (g < glyph_bytes_.size()) bytes += ratio_ * glyph_bytes_[g];
    }
    return bytes;
  }

  // A glyph's share of a slice: its data and its components', times the
  // share the forms substitutions add and the components other glyphs
  // share, as `closure_factor` measured them over a group of glyphs.
  double of_glyph(hb_codepoint_t glyph, double closure_factor = 1.0) const {
    return glyph < full_bytes_.size() ? ratio_ * closure_factor * full_bytes_[glyph] : 0.0;
  }

  double closure_factor(const std::vector<hb_codepoint_t>& glyphs) const {
    double alone = 0.0;
    for (hb_codepoint_t g : glyphs) alone += of_glyph(g);
    if (alone <= 0.0) return 1.0;
    return (of_glyphs(glyphs) - overhead_) / alone;
  }

 private:
  // The glyphs the subset engine keeps for these: the substitutions'
  // closure, then every component of a composite kept.
  subset::SetPtr closure(const std::vector<hb_codepoint_t>& glyphs) const {
    subset::SetPtr owned = subset::make_set();
    hb_set_t* set = owned.get();
    for (hb_codepoint_t g : glyphs) hb_set_add(set, g);
    hb_ot_layout_lookups_substitute_closure(face_, lookups_.get(), set);
    if (components_.empty()) return owned;
    std::vector<hb_codepoint_t> pending;
    for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(set, &g);) pending.push_back(g);
    while (!pending.empty()) {
      const hb_codepoint_t g = pending.back();
      pending.pop_back();
      if (g + 1 >= component_start_.size()) continue;
      for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
        if (!hb_set_has(set, components_[k])) {
          hb_set_add(set, components_[k]);
          pending.push_back(components_[k]);
        }
      }
    }
    return owned;
  }

  // Each glyph's data with its components' (to two levels, as deep as
  // fonts nest them in practice; the component glyphs' own components are
  // counted by the slice's closure).
  void add_component_bytes() {
    full_bytes_.assign(glyph_bytes_.begin(), glyph_bytes_.end());
    const auto own_and_parts = [&](std::size_t g) {
      double bytes = glyph_bytes_[g];
      for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
        if (components_[k] < glyph_bytes_.size()) bytes += glyph_bytes_[components_[k]];
      }
      return bytes;
    };
    if (component_start_.size() != glyph_bytes_.size() + 1) return;
    std::vector<double> level_one(glyph_bytes_.size());
    for (std::size_t g = 0; g < glyph_bytes_.size(); ++g) level_one[g] = own_and_parts(g);
    for (std::size_t g = 0; g < glyph_bytes_.size(); ++g) {
      double bytes = glyph_bytes_[g];
      for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
        if (components_[k] < level_one.size()) bytes += level_one[components_[k]];
      }
      full_bytes_[g] = bytes;
    }
  }

  hb_face_t* face_;
  subset::SetPtr lookups_ = subset::make_set();
  std::vector<std::uint32_t> glyph_bytes_;
  std::vector<double> full_bytes_;  // with components
  std::vector<std::uint32_t> component_start_;
  std::vector<std::uint16_t> components_;
  double ratio_ = 1.0;
  double overhead_ = 0.0;
};

std::size_t estimate(const SizeModel& model, const std::u32string& chars, const Mapped& mapped) {
  std::vector<hb_codepoint_t> glyphs;
  glyphs.reserve(chars.size());
  for (char32_t c : chars) {
    const auto at = std::lower_bound(mapped.chars.begin(), mapped.chars.end(), c);
    glyphs.push_back(mapped.glyphs[static_cast<std::size_t>(at - mapped.chars.begin())]);
  }
  return static_cast<std::size_t>(model.of_glyphs(glyphs));
}

// --- frequency slicing ----------------------------------------------------------------

struct Ranked {
  char32_t c;
  hb_codepoint_t glyph;
};

// How big a slice starting at `rank` (its first character's place in the
// order) may grow, in multiples of the target. Measured on zh_CN manual
// pages against the simplified order: 1,000 characters of prose hold ~266
// distinct ideographs, 173 of them among the first 500 of the order, 261
// among the first 2,000, all but a fraction among the first 3,500. So a page
// loads every slice of the first ranks whatever their size (larger ones
// there only save requests), hits slices sparsely from ~1,000 to ~4,000,
// where small slices keep what it loads low, and seldom reaches past the
// everyday repertoires (~7,000), where large slices keep the kit's total
// close to the whole font's: each slice repeats the subroutines its glyphs
// call and compresses alone, which cost Noto Sans CJK SC about 20 KB a
// slice (92 slices came to 1.17 times the whole face's WOFF2).
// The sequence of the script the face is not drawn for (Hangul in a Chinese
// face, ideographs in a Korean one) is cut in slices of four targets
// throughout: a page of that script needs most of them anyway.
double tier(std::size_t rank, bool main_sequence) {
  if (!main_sequence) return 4.0;
  if (rank < 1'000) return 2.0;
  if (rank < 4'000) return 1.0;
  if (rank < 7'000) return 2.0;
  return 12.0;
}

// At most this many characters in a frequency slice. A slice's 'cmap'
// format 4 subtable must stay under 64 KB; HarfBuzz 6.0 spans scattered
// characters with segments whose glyph ID arrays cover the gaps between
// them, and fails to subset at all past that (Droid Sans Fallback failed at
// 3,860 ideographs in frequency order, and at 7,120 in code point order).
constexpr std::size_t kMaxCodePoints = 3'000;

// Cuts `sequence` into slices "prefix-1", "prefix-2"... in its order, each
// as large as tier() lets a slice starting at its place grow. Estimates
// each from the glyphs' lengths and the share the substitutions' forms add
// over the whole sequence (one closure for the sequence: one per slice
// would cost a third of a millisecond each).
void cut_sequence(const std::vector<Ranked>& sequence, const std::string& prefix, bool main_sequence,
                  const SizeModel& model, std::size_t target, std::vector<PlannedSlice>& out) {
  std::vector<hb_codepoint_t> glyphs;
  for (const Ranked& r : sequence) glyphs.push_back(r.glyph);
  const double closure = model.closure_factor(glyphs);
  PlannedSlice slice;
  double bytes = model.overhead();
  int number = 0;
  const auto close = [&] {
    slice.label = prefix + "-" + std::to_string(++number);
    slice.estimated_bytes = static_cast<std::size_t>(bytes);
    out.push_back(std::move(slice));
    slice = {};
    bytes = model.overhead();
  };
  for (std::size_t rank = 0; rank < sequence.size(); ++rank) {
    const double glyph = model.of_glyph(sequence[rank].glyph, closure);
    const double limit = tier(rank - slice.code_points.size(), main_sequence) * static_cast<double>(target);
    if (!slice.code_points.empty() && (bytes + glyph > limit || slice.code_points.size() >= kMaxCodePoints))
      close();
    slice.code_points += sequence[rank].c;
    bytes += glyph;
  }
  if (!slice.code_points.empty()) close();
}

// `chars` in the order `order` gives, the rest after them by code point.
std::vector<Ranked> in_order(const std::vector<Ranked>& chars, const std::vector<char32_t>& order) {
  std::unordered_map<char32_t, std::uint32_t> rank;
  rank.reserve(order.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) rank.emplace(order[i], i);
  std::vector<std::pair<std::uint64_t, std::size_t>> keyed;
  keyed.reserve(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) {
    auto it = rank.find(chars[i].c);
    const std::uint64_t place = it == rank.end() ? order.size() + std::uint64_t{chars[i].c} : it->second;
    keyed.emplace_back(place, i);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<Ranked> sorted;
  sorted.reserve(chars.size());
  for (const auto& [place, i] : keyed) sorted.push_back(chars[i]);
  return sorted;
}

// What a page of CJK text needs beside its ideographs or syllables:
// punctuation, spaces and digits (and kana, for Japanese).
bool is_core(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  const auto mask = U_MASK(type);
  return (mask & (U_GC_P_MASK | U_GC_Z_MASK | U_GC_ND_MASK)) != 0 || block_of(c) == UBLOCK_BASIC_LATIN ||
         block_of(c) == UBLOCK_LATIN_1_SUPPLEMENT;
}

struct CjkParts {
  std::vector<Ranked> core, han, hangul, kana, bopomofo, symbols;
};

CjkParts split_cjk(const CharGroups& groups, std::uint16_t cjk) {
  CjkParts parts;
  for (std::size_t i = 0; i < groups.chars.size(); ++i) {
    if (groups.group[i] != cjk) continue;
    const Ranked r{groups.chars[i], groups.glyphs[i]};
    switch (script_of(r.c)) {
      case USCRIPT_HAN: parts.han.push_back(r); break;
      case USCRIPT_HANGUL: parts.hangul.push_back(r); break;
      case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: case USCRIPT_KATAKANA_OR_HIRAGANA:
        parts.kana.push_back(r);
        break;
      case USCRIPT_BOPOMOFO: parts.bopomofo.push_back(r); break;
      default: (is_core(r.c) ? parts.core : parts.symbols).push_back(r); break;
    }
  }
  return parts;
}

void whole_slice(const std::vector<Ranked>& chars, const char* label, std::vector<PlannedSlice>& out) {
  if (chars.empty()) return;
  PlannedSlice slice;
  slice.label = label;
  for (const Ranked& r : chars) slice.code_points += r.c;
  out.push_back(std::move(slice));
}

// The CJK group in slices: the core (and kana for Japanese) at the head of
// the region's main sequence (ideographs, or Hangul for Korean), cut by
// frequency; the other sequence cut likewise; kana, Bopomofo and the CJK
// symbols in slices of their own.
std::vector<PlannedSlice> frequency_slices(const CharGroups& groups, std::uint16_t cjk,
                                           HanRegion region, const SizeModel& model,
                                           std::size_t target, std::vector<std::string>& notes) {
  CjkParts parts = split_cjk(groups, cjk);
  std::vector<Ranked> han = in_order(parts.han, han_order(region));
  std::vector<Ranked> hangul = in_order(parts.hangul, hangul_order());
  const bool hangul_first = region == HanRegion::Korean || han.empty();
  std::vector<Ranked>& main = hangul_first ? hangul : han;
  std::vector<Ranked> head = std::move(parts.core);
  if (region == HanRegion::Japanese) {
    head.insert(head.end(), parts.kana.begin(), parts.kana.end());
    parts.kana.clear();
  }
  main.insert(main.begin(), head.begin(), head.end());
  if (!han.empty())
    notes.push_back(std::string("ideographs in the order of ") + han_region_name(region) + " text");
  std::vector<PlannedSlice> slices;
  cut_sequence(main, hangul_first ? "hangul" : "han", true, model, target, slices);
  cut_sequence(hangul_first ? han : hangul, hangul_first ? "han" : "hangul", false, model, target, slices);
  whole_slice(parts.kana, "kana", slices);
  whole_slice(parts.bopomofo, "bopomofo", slices);
  whole_slice(parts.symbols, "cjk-symbols", slices);
  return slices;
}

// --- letters of one script in several groups ------------------------------------------

// Up to `count` letters of a group, spread over it.
std::u32string letter_sample(const CharGroups& groups, std::uint16_t group, std::size_t count) {
  std::u32string letters;
  for (std::size_t i = 0; i < groups.chars.size(); ++i) {
    if (groups.group[i] == group && u_isalpha(static_cast<UChar32>(groups.chars[i])))
      letters += groups.chars[i];
  }
  if (letters.size() <= count) return letters;
  std::u32string sample;
  for (std::size_t i = 0; i < count; ++i) sample += letters[i * letters.size() / count];
  return sample;
}

// Whether the font sets some letter of `a` beside some letter of `b`
// otherwise than each alone: a kerning pair, a ligature, a contextual form.
// No, once the shaper's budget is spent.
bool letters_interact(SliceShaper& shaper, const std::u32string& a, const std::u32string& b) {
  std::unordered_map<char32_t, std::vector<Placed>> alone;
  for (const std::u32string* side : {&a, &b})
    for (char32_t c : *side) alone.try_emplace(c, shaper.shape({&c, 1}));
  for (char32_t x : a) {
    for (char32_t y : b) {
      if (shaper.spent()) return false;
      for (const auto& [first, second] : {std::pair{x, y}, std::pair{y, x}}) {
        const char32_t pair[2] = {first, second};
        std::vector<Placed> apart = alone.at(first);
        const std::vector<Placed>& next = alone.at(second);
        apart.insert(apart.end(), next.begin(), next.end());
        if (!same_setting(shaper.shape({pair, 2}), apart)) return true;
      }
    }
  }
  return false;
}

// Real text puts the letters of one script's groups side by side inside
// words ("Dvořák" holds Latin and Latin extended letters, Vietnamese words
// hold both as well), and a browser shapes each slice's run on its own: when
// the font kerns or joins letters across two such groups, they become one.
// Letters of different scripts meet only across a space or punctuation,
// which settle_interactions places.
void merge_related_letter_groups(SliceShaper& shaper, CharGroups& groups,
                                 std::vector<std::string>& notes) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kRelated{{
      {"latin", "latin-ext"}, {"latin", "vietnamese"}, {"latin-ext", "vietnamese"},
      {"cyrillic", "cyrillic-ext"}, {"greek", "greek-ext"}}};
  // Enough letters to meet a font's kerning classes (capitals and the round
  // and diagonal lower-case letters) while a plan stays a matter of
  // milliseconds: at most 2 x 52 x 48 pairs shaped for each two groups.
  constexpr std::size_t kSample = 52, kOtherSample = 48;
  const auto index_of = [&](std::string_view label) -> std::optional<std::uint16_t> {
    const auto found = std::find(groups.labels.begin(), groups.labels.end(), label);
    if (found == groups.labels.end()) return std::nullopt;
    return static_cast<std::uint16_t>(found - groups.labels.begin());
  };
  std::map<std::uint16_t, std::uint16_t> merged_into;
  const auto home = [&](std::uint16_t g) {
    while (merged_into.count(g)) g = merged_into[g];
    return g;
  };
  for (const auto& [first_label, second_label] : kRelated) {
    const auto first = index_of(first_label), second = index_of(second_label);
    if (!first || !second || home(*first) == home(*second)) continue;
    const std::uint16_t into = home(*first), from = home(*second);
    const std::u32string a = letter_sample(groups, into, kSample);
    const std::u32string b = letter_sample(groups, from, kOtherSample);
    if (a.empty() || b.empty() || !letters_interact(shaper, a, b)) continue;
    for (auto& g : groups.group) {
      if (g == from) g = into;
    }
    merged_into[from] = into;
    notes.push_back("'" + std::string(second_label) + "' joins '" + groups.labels[into] +
                    "': the font sets their letters together");
  }
}

// --- assembling the plan ---------------------------------------------------------------

// Script groups in the order people read the plan in: Latin first, symbols last.
std::vector<PlannedSlice> script_slices(const CharGroups& groups, std::string_view skip) {
  static constexpr std::array<std::string_view, 7> kFirst{
      "latin", "latin-ext", "vietnamese", "cyrillic", "cyrillic-ext", "greek", "greek-ext"};
  std::vector<PlannedSlice> by_group(groups.labels.size());
  for (std::size_t i = 0; i < groups.chars.size(); ++i) by_group[groups.group[i]].code_points += groups.chars[i];
  for (std::size_t g = 0; g < groups.labels.size(); ++g) by_group[g].label = groups.labels[g];
  const auto rank = [&](const PlannedSlice& s) {
    const auto known = std::find(kFirst.begin(), kFirst.end(), s.label);
    const char32_t first = s.code_points.empty() ? 0 : s.code_points.front();
    return std::tuple(s.label == kSymbols, known - kFirst.begin(), first);
  };
  std::sort(by_group.begin(), by_group.end(),
            [&](const PlannedSlice& a, const PlannedSlice& b) { return rank(a) < rank(b); });
  std::vector<PlannedSlice> slices;
  for (PlannedSlice& s : by_group) {
    if (!s.code_points.empty() && s.label != skip) slices.push_back(std::move(s));
  }
  return slices;
}

// The length of the face's own tables, at most the file's (tables may
// overlap): what the budget of shaping grows with.
std::size_t face_bytes(const subset::SourceFont& source) {
  std::size_t total = 0;
  for (const TableEntry& entry : source.directory.entries()) total += entry.length;
  return std::min(total, source.sfnt.size());
}

Slicing choose_slicing(const Mapped& mapped) {
  std::size_t ideographs = 0, private_use = 0;
  for (char32_t c : mapped.chars) {
    const UScriptCode script = script_of(c);
    ideographs += script == USCRIPT_HAN || (c >= 0xAC00 && c <= 0xD7A3);
    private_use += u_charType(static_cast<UChar32>(c)) == U_PRIVATE_USE_CHAR;
  }
  // A thousand ideographs are more than any one page uses; below 300
  // characters, or mostly icons in the private use area, slices would save a
  // page little and cost it requests.
  if (ideographs > 1'000) return Slicing::Frequency;
  if (mapped.chars.size() < 300 || private_use * 2 > mapped.chars.size()) return Slicing::None;
  return Slicing::Script;
}

}  // namespace

Result<SlicePlan> plan_slices(const subset::SourceFont& source, const SlicePlanOptions& options) {
  const Mapped mapped = mapped_characters(source, options.characters);
  if (mapped.chars.empty()) {
    return Failure{options.characters ? "the font maps none of the characters asked for"
                                      : "the font maps no characters"};
  }
  SlicePlan plan;
  plan.slicing = options.slicing == Slicing::Auto ? choose_slicing(mapped) : options.slicing;
  const SizeModel model(source);
  if (plan.slicing == Slicing::None) {
    plan.slices.push_back({"all", mapped.chars, 0});
  } else {
    const bool frequency = plan.slicing == Slicing::Frequency;
    Grouping grouping(mapped, frequency);
    CharGroups& groups = grouping.groups();
    fold_latin_without_letters(groups);
    SliceShaper shaper(source.face.get(), face_bytes(source));
    plan.notes = settle_interactions(source.face.get(), shaper, groups);
    merge_related_letter_groups(shaper, groups, plan.notes);
    if (shaper.spent()) plan.notes.push_back(shaper.spent_note());
    plan.slices = script_slices(groups, frequency ? kCjk : std::string_view{});
    const auto cjk = std::find(groups.labels.begin(), groups.labels.end(), kCjk);
    if (frequency && cjk != groups.labels.end()) {
      const auto index = static_cast<std::uint16_t>(cjk - groups.labels.begin());
      const std::size_t target = std::max<std::size_t>(options.target_bytes, 1'000);
      std::vector<PlannedSlice> cut =
          frequency_slices(groups, index, detect_han_region(source), model, target, plan.notes);
      plan.slices.insert(plan.slices.end(), std::make_move_iterator(cut.begin()),
                         std::make_move_iterator(cut.end()));
    }
  }
  for (PlannedSlice& slice : plan.slices) {
    std::sort(slice.code_points.begin(), slice.code_points.end());
    if (slice.estimated_bytes == 0) slice.estimated_bytes = estimate(model, slice.code_points, mapped);
  }
  return plan;
}

std::optional<Slicing> slicing_from_name(std::string_view name) {
  for (Slicing s : {Slicing::Auto, Slicing::None, Slicing::Script, Slicing::Frequency}) {
    if (name == slicing_name(s)) return s;
  }
  return std::nullopt;
}

const char* slicing_name(Slicing slicing) {
  switch (slicing) {
    case Slicing::Auto: return "auto";
    case Slicing::None: return "none";
    case Slicing::Script: return "script";
    case Slicing::Frequency: return "frequency";
  }
  return "";
}

}  // namespace glyphkiln
