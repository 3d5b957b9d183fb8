#pragma once
// How a web font kit cuts one face into slices, each served by an
// @font-face rule with its own unicode-range: the browser fetches only the
// slices whose ranges cover the characters of the page.
//
// A plan is made from the source face alone (its cmap, the lengths of its
// glyph data, its layout lookups), with no subsetting or compression, so the
// window can show it as the user changes an option.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "font.h"
#include "result.h"
#include "subset_font.h"

namespace glyphkiln {

enum class Slicing {
  Auto,       // frequency for big CJK faces, none for small, icon and math fonts, script otherwise
  None,       // one slice with everything the face maps
  Script,     // Latin, Latin extended, Vietnamese, Cyrillic, ..., symbols
  Frequency,  // Han, kana, Hangul by how often they are used, cut by estimated size
};

struct SlicePlanOptions {
  Slicing slicing = Slicing::Auto;
  // Frequency slicing cuts the characters a page hits now and then
  // (ranks 1,000-4,000 of the order) into slices of about this estimated
  // WOFF2 size; the first 1,000 ranks, which every page of the language
  // loads, and ranks 4,000-7,000 into three times this; the rarest into
  // sixteen times this, and the script the face is not drawn for (Hangul in
  // a Chinese face) into twelve times this. An emoji font is cut by use
  // into slices of seven times this (emoji_cut.h).
  std::size_t target_bytes = 35'000;
  // When set, the kit serves only these characters (those the face maps).
  std::optional<std::u32string> characters;
  // The text of each page of a site whose characters lead (--site): those
  // the face serves fill slices of their own ("site-1", ...; site-1 the one
  // most pages use), cut so that each page loads few bytes beyond its own
  // characters; the face's other characters are sliced as without them.
  std::vector<std::u32string> lead_pages;
  // Merge slices wherever the font sets a slice's letters together with
  // another slice's characters, so that text sets as with the whole font,
  // at the cost of larger slices. Slices cut by frequency are left as cut.
  bool strict = false;
};

struct PlannedSlice {
  // A short name for people and for the manifest: "latin", "cyrillic-ext",
  // "han-3", "symbols".
  std::string label;
  // The code points this slice declares, ascending: its unicode-range lists
  // exactly these. Every code point the face serves is the own character of
  // exactly one slice; a slice also declares the characters of `shared`,
  // which join the clusters of its own characters (see cluster_cover.h), or
  // in an emoji slice are components of the sequences it holds (skin tones,
  // ZWJ, ♀; see emoji_cut.h).
  // (The subset engine also keeps the space and the no-break space in every
  // slice; only the slice that lists them here declares them.)
  std::u32string code_points;
  // Those of code_points that are another slice's own, ascending.
  std::u32string shared;
  // Characters the slice's file maps beside code_points without declaring
  // them, ascending (see cluster_cover.h).
  std::u32string hinting;
  // The glyph data's length in the source, and the WOFF2 size expected of
  // the slice from it.
  std::size_t estimated_bytes = 0;
};

// Pairs of characters the font sets otherwise than apart (kerning, a
// ligature, a contextual form), the first a letter of one slice and the
// second a character of another: a browser shapes each slice's run of text
// on its own, so such a pair is set as if the font did nothing to it.
struct GivenUpPairs {
  std::string letters;   // the label of the slice of the letters
  std::string partners;  // the label of the slice of the characters beside them
  std::size_t pairs = 0;   // found, of
  std::size_t tested = 0;  // the pairs shaped
  std::vector<std::u32string> examples;  // up to three, as text ("ю)")
};

// Languages whose letters a plan's slices draw whole, and the slices a page
// of those letters loads, in the order of the kit's rules.
struct LanguageCover {
  std::vector<std::string> slices;     // labels
  std::vector<std::string> languages;  // ICU's codes ("cs", "pl"), ascending
};

struct SlicePlan {
  Slicing slicing = Slicing::None;  // what Auto chose, or what was asked for
  std::vector<PlannedSlice> slices;
  // Characters moved between groups because the font shapes them together
  // (kerning, ligatures, marks), one line each ("U+2122 ™ goes with latin
  // (from symbols), ..."), and for frequency slicing the region whose order
  // was followed ("ideographs in the order of simplified Chinese text"),
  // for the closing report.
  std::vector<std::string> notes;
  // What the chosen slicing breaks in this font, for the user to hear.
  std::vector<std::string> warnings;
  // What the cut gives up, by pair of slices; when strict, only what no
  // merge could keep (pairs with a slice cut by frequency).
  std::vector<GivenUpPairs> given_up;
  // The languages the slices draw whole, fewest slices first.
  std::vector<LanguageCover> languages;
};

// "12 pairs of latin-ext letters and latin characters (Ťo, ř., ...)".
std::string given_up_text(const GivenUpPairs& pairs);

// Fails only when the face maps none of the characters asked for (or nothing
// at all).
Result<SlicePlan> plan_slices(const subset::SourceFont& source, const SlicePlanOptions& options);

// The plans of one open font, for the window, which plans again at every
// change of an option: the face is read for the planner once. plan() may
// run on several threads at once; the planner keeps the font alive.
class FontSlicePlanner {
 public:
  // Fails where the subset engine cannot read the font's tables.
  static Result<std::shared_ptr<const FontSlicePlanner>> open(FontPtr font);

  Result<SlicePlan> plan(const SlicePlanOptions& options) const { return plan_slices(*source_, options); }
  const FontPtr& font() const { return font_; }

 private:
  FontSlicePlanner(FontPtr font, std::unique_ptr<subset::SourceFont> source)
      : font_(std::move(font)), source_(std::move(source)) {}

  FontPtr font_;  // the bytes source_ views
  std::unique_ptr<subset::SourceFont> source_;
};

// "auto", "none", "script", "frequency" and back.
std::optional<Slicing> slicing_from_name(std::string_view name);
const char* slicing_name(Slicing slicing);

}  // namespace glyphkiln
