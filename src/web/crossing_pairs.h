#pragma once
// What a cut into slices gives up: the pairs of a letter and a character
// of another slice that the font sets together (kerning, ligatures,
// contextual forms). A browser shapes each slice's run on its own, so the
// page sets them apart ("умолчанию)." loses its kerning when the Cyrillic
// letters and the parenthesis are in two slices).

#include <hb.h>

#include <vector>

#include "char_groups.h"
#include "slice_plan.h"
#include "slice_shaper.h"

namespace glyphkiln {

// For each two slices, the pairs found by shaping a sample of the first's
// letters beside the characters of the second that share a lookup with
// them: the second's punctuation, digits and symbols, and the letters of
// the first's scripts. `slices` hold their own characters only (before
// cover_clusters adds what they share). Pairs of slices where nothing was
// found are left out, and so are pairs of two slices cut by frequency (from
// `frequency_from` on): their ideographs are cut by use, not by script, and
// a CJK face has tens of them.
std::vector<GivenUpPairs> crossing_pairs(hb_face_t* face, SliceShaper& shaper, const MappedChars& mapped,
                                         const std::vector<PlannedSlice>& slices, std::size_t frequency_from);

}  // namespace glyphkiln
