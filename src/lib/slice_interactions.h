#pragma once
// Which characters of a face the font shapes together (kerning, ligatures,
// contextual forms, mark attachment), so that the slice planner does not
// put them in different slices: a browser shapes each run of text with one
// slice, and a pair split across two loses what the font does to it.

#include <hb.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "slice_shaper.h"

namespace glyphkiln {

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

}  // namespace glyphkiln
