#pragma once
// Which characters of a face the font shapes together (kerning, ligatures,
// contextual forms, mark attachment), so that the slice planner does not
// put them in different slices: a browser shapes each run of text with one
// slice, and a pair split across two loses what the font does to it.

#include <hb.h>

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "char_groups.h"
#include "harfbuzz_holders.h"
#include "slice_shaper.h"

namespace glyphkiln {

// The lookups of the default features that relate characters (kerning,
// ligatures, contextual forms, mark attachment), as the sets of glyphs each
// touches (context, input and what follows), and the legacy kerning pairs.
std::vector<subset::SetPtr> relating_lookups(hb_face_t* face);

// The planner's test of which characters the font sets together, on its
// one shaper: many pairs to a buffer, each pair's glyphs compared with its
// characters set alone.
class PairTester {
 public:
  // `chars`: what the indices below refer to; kept by reference.
  PairTester(hb_face_t* face, SliceShaper& shaper, const std::u32string& chars);

  // The partners of `x` that the font shapes with it, either way round:
  // one run "x p0 Z x p1 Z ..." and one run "p0 x Z p1 x Z ...", Z being a
  // character the face does not map.
  std::vector<std::size_t> interacting(std::size_t x, std::span<const std::size_t> partners);
  // How many of `sample` it shapes with `x`.
  std::size_t count_interacting(std::size_t x, std::span<const std::size_t> sample);

 private:
  void mark_changed(const std::u32string& run, const std::vector<std::size_t>& owner,
                    std::vector<std::uint8_t>& found);
  const std::vector<Placed>& alone(std::size_t index, const hb_segment_properties_t& props);

  SliceShaper& shaper_;
  const std::u32string& chars_;
  char32_t separator_;
  std::unordered_map<std::uint64_t, std::vector<Placed>> alone_;
};

struct InteractionStats {
  std::size_t lookups = 0;        // lookups that relate characters across groups
  std::size_t chars_tested = 0;   // movable characters shaped against partners
  std::size_t glyphs_shaped = 0;  // the cost, in glyphs through HarfBuzz
};

// Moves each movable character to the group whose characters the font
// shapes it with most (found by shaping it beside them), when that is not
// its own group. Returns one note per move. Stops when the shaper's budget
// is spent, leaving the characters not yet tested in their groups.
std::vector<std::string> settle_interactions(hb_face_t* face, SliceShaper& shaper,
                                             CharGroups& groups, InteractionStats* stats = nullptr);

// Real text puts the letters of one script's groups side by side inside
// words (Cyrillic and Cyrillic extended in Ukrainian and Serbian), and a
// browser shapes each slice's run on its own: when the font kerns or joins
// letters across two such groups, they become one. Latin's groups stay
// apart: they are cut as the web cuts them.
// Letters of different scripts meet only across a space or punctuation,
// which settle_interactions places. Adds a note for each merge.
void merge_related_letter_groups(hb_face_t* face, SliceShaper& shaper, CharGroups& groups,
                                 std::vector<std::string>& notes);

}  // namespace glyphkiln
