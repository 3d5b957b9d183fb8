#include "frequency_cut.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace glyphkiln {
namespace {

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
// where small slices keep what it loads low (a dozen of them for one or two
// characters each), and seldom reaches past the everyday repertoires
// (~7,000), where large slices keep the kit's total close to the whole
// font's: each slice repeats the subroutines its glyphs call and
// compresses alone, which costs Noto Sans CJK SC about 20 KB a slice. The
// sequence of the script the face is not drawn for (Hangul in a Chinese
// face, ideographs in a Korean one) is cut in large slices throughout: a
// page of that script needs most of them anyway. With the default target
// (35 KB), a page of Chinese prose loads 7.7% of Noto Sans CJK SC's WOFF2
// and all slices are 1.17 times it; 50 KB slices with half these tiers
// outside ranks 1,000-4,000 loaded 8.9% for the same total.
double tier(std::size_t rank, bool main_sequence) {
  if (!main_sequence) return 12.0;
  if (rank < 1'000) return 3.0;
  if (rank < 4'000) return 1.0;
  if (rank < 7'000) return 3.0;
  return 16.0;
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

// The prolonged sound mark ー and the combining voiced marks, which Unicode
// gives no script of their own but only kana text uses: they sit inside its
// words, where the font kerns and composes them with the kana.
bool kana_only(char32_t c) {
  UScriptCode scripts[8];
  UErrorCode status = U_ZERO_ERROR;
  const int count = uscript_getScriptExtensions(static_cast<UChar32>(c), scripts, 8, &status);
  if (U_FAILURE(status) || count == 0) return false;
  return std::all_of(scripts, scripts + count, [](UScriptCode s) {
    return s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_KATAKANA_OR_HIRAGANA;
  });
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
      default:
        if (kana_only(r.c))
          parts.kana.push_back(r);
        else
          (is_core(r.c) ? parts.core : parts.symbols).push_back(r);
        break;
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

}  // namespace

std::vector<PlannedSlice> frequency_slices(const CharGroups& groups, std::uint16_t cjk, HanRegion region,
                                           const SizeModel& model, std::size_t target,
                                           std::vector<std::string>& notes) {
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


}  // namespace glyphkiln
