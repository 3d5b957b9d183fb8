#pragma once
// The characters of a face in groups by script, the first step of a slice
// plan: each script's letters in a group of their own ("latin",
// "cyrillic-ext", "arabic", "kana"), and the punctuation, digits, symbols
// and marks that several scripts share with the script Unicode says uses
// them, or among the symbols. The interaction check may move the shared
// ones afterwards (slice_interactions.h).

#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "subset_font.h"

namespace glyphkiln {

inline constexpr std::string_view kLatin = "latin";
inline constexpr std::string_view kLatinExtended = "latin-ext";
inline constexpr std::string_view kSymbols = "symbols";
// The frequency strategy's group of everything CJK (ideographs, kana,
// Hangul, Bopomofo and the punctuation and forms of the CJK blocks), cut
// into slices after the script groups are settled.
inline constexpr std::string_view kCjk = "cjk";

// The code points a face maps, as the subset engine reads its cmap, with
// the nominal glyph of each.
struct MappedChars {
  std::u32string chars;  // ascending
  std::vector<hb_codepoint_t> glyphs;

  // The index of `c` in chars, if the face maps it.
  std::optional<std::size_t> index_of(char32_t c) const;
};

// Those of `wanted` among them, when given.
MappedChars mapped_characters(const subset::SourceFont& source,
                              const std::optional<std::u32string>& wanted);

// The characters of a face, each in a group (a script group that becomes one
// or more slices), and whether the planner may move it to another group:
// punctuation, symbols and marks that several scripts share. Letters stay
// with their script: text puts letters of two scripts side by side only
// across a space or punctuation.
struct CharGroups {
  std::u32string chars;                 // ascending
  std::vector<hb_codepoint_t> glyphs;   // the nominal glyph of each
  std::vector<std::uint16_t> group;     // index into labels
  std::vector<std::uint8_t> movable;    // 1 where the char may change group
  // Movable characters that may only go to some groups (those of the
  // scripts Unicode says use them: a tatweel joins Arabic and Syriac
  // letters, whatever else the font does with it), by index into chars.
  std::unordered_map<std::size_t, std::vector<std::uint16_t>> only_to;
  std::vector<std::string> labels;

  // The index of the group labelled so, if there is one.
  std::optional<std::uint16_t> index_of(std::string_view label) const;
};

// `mapped` in script groups. With `cjk_together`, the letters of every CJK
// script and the CJK blocks' shared characters form one group, kCjk, which
// the frequency cut slices. A face without Latin letters has its ASCII
// punctuation and spaces in its largest group.
CharGroups group_by_script(const MappedChars& mapped, bool cjk_together);

UScriptCode script_of(char32_t c);

// The web's common Latin cut, the basic slice "latin" whatever the font:
// Basic Latin and Latin-1, the typographer's punctuation and spaces
// (U+2000-206F), the euro, the trade mark, the minus and a few more that
// English and Western European pages use. Pages in those languages load
// that slice alone: it declares these characters and nothing else.
bool is_latin_basic(char32_t c);
inline UBlockCode block_of(char32_t c) { return ublock_getCode(static_cast<UChar32>(c)); }

// Common, Inherited or Unknown: a script several scripts' text shares.
inline bool has_no_script(UScriptCode script) {
  return script == USCRIPT_COMMON || script == USCRIPT_INHERITED || script == USCRIPT_UNKNOWN;
}
inline bool is_mark(char32_t c) { return (U_MASK(u_charType(static_cast<UChar32>(c))) & U_GC_M_MASK) != 0; }
// A letter of a script of its own (not Common or Inherited).
inline bool is_script_letter(char32_t c) {
  return u_isalpha(static_cast<UChar32>(c)) && !has_no_script(script_of(c));
}

// Up to `count` of `items`, spread evenly over them, in their order: a
// sample that meets each part of a script's repertoire (capitals come first
// by code point, and fonts kern and anchor by classes of letters).
template <typename T>
std::vector<T> spread_sample(const std::vector<T>& items, std::size_t count) {
  if (items.size() <= count) return items;
  std::vector<T> sample;
  for (std::size_t k = 0; k < count; ++k) sample.push_back(items[k * items.size() / count]);
  return sample;
}

}  // namespace glyphkiln
