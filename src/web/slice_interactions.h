#pragma once
// Which characters of a face the font shapes together (kerning, ligatures,
// contextual forms, mark attachment), so that the slice planner does not
// put them in different slices: a browser shapes each run of text with one
// slice, and a pair split across two loses what the font does to it.

#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "char_groups.h"
#include "slice_shaper.h"

namespace glyphkiln {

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
// words ("Dvořák" holds Latin and Latin extended letters, Vietnamese words
// hold both as well), and a browser shapes each slice's run on its own: when
// the font kerns or joins letters across two such groups, they become one.
// Letters of different scripts meet only across a space or punctuation,
// which settle_interactions places. Adds a note for each merge.
void merge_related_letter_groups(hb_face_t* face, SliceShaper& shaper, CharGroups& groups,
                                 std::vector<std::string>& notes);

}  // namespace glyphkiln
