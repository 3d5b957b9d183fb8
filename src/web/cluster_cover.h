#pragma once
// What a font sets together as one cluster never crosses a slice boundary.
//
// Chromium sets text cluster by cluster (a base with its marks, joiners and
// variation selectors) and tries the faces of a family from the last rule
// to the first: the first face whose unicode-range declares every character
// of a cluster draws all of it; when none does, the whole cluster, base and
// all, goes to another font. A mark declared only by the Latin slice is
// therefore never drawn on a Cyrillic letter by the kit's Cyrillic slice:
// the letter and its mark leave the kit together.
//
// So a slice declares, beside its own characters, those that join their
// clusters: the marks the font attaches to its letters (or that Unicode
// says its script uses), the joiners of the scripts that join, and the
// dotted circle its script's shaper inserts for a broken cluster. The basic
// Latin slice declares its cut alone; the extended Latin slice, which owns
// the combining accents, declares the basic slice's letters too.
//
// Chromium on Linux hints web fonts lightly, which for TrueType outlines is
// FreeType's autohinter: it hints a glyph by the height zones of the
// glyph's script, measured on that script's letters in the same font. A
// Latin combining mark declared by a Cyrillic slice is hinted as Latin,
// and without Latin letters in the slice, otherwise than in the whole font
// (a pixel off). Such a slice's file also maps the Latin letters the zones
// are measured on, undeclared (PlannedSlice::hinting).
//
// Variation selectors are declared by no slice: Chromium needs no face to
// declare them to draw a sequence (the subset keeps the sequences of its
// characters, 'cmap' format 14), but downloads every face that declares
// one and is tried for the cluster, which would fetch each slice of a CJK
// kit whose ideographs have a sequence.

#include <hb.h>

#include <string>
#include <string_view>
#include <vector>

#include "char_groups.h"
#include "slice_plan.h"
#include "slice_shaper.h"

namespace glyphkiln {

// Adds those characters to each slice's code_points and to its `shared`.
// Returns notes for the plan, a line for each character shared.
std::vector<std::string> cover_clusters(hb_face_t* face, SliceShaper& shaper, const MappedChars& mapped,
                                        std::vector<PlannedSlice>& slices);

// Whether a character only ever joins the cluster of the character before
// it (a combining mark of no script of its own, a zero-width joiner or
// non-joiner, a variation selector): such characters may be declared by
// several slices without a page of plain text loading more than one.
bool joins_cluster(char32_t c);

// What a slice labelled so may declare beside its own characters: what
// joins a cluster, the dotted circle, in the extended Latin slice the
// basic Latin slice's letters, and in an emoji slice the parts of emoji
// sequences (skin tones, ZWJ, ♀, the 💻 of 👩‍💻; see emoji_cut.h).
bool may_share(std::string_view label, char32_t c);

}  // namespace glyphkiln
