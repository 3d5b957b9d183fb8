#pragma once
// The structure of every TrueType glyph ('glyf', reached through 'loca'),
// checked against the glyph's own length before a library that trusts it
// more than we do sees the font.

#include "byte_io.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

// Each glyph of the font's 'glyf' table, as many as 'loca' has offsets for,
// is whole: its contour end points rise, and its flags, coordinates,
// instructions and components all lie inside the glyph's own bytes. A font
// without 'glyf' passes.
//
// The WOFF2 encoder (woff2 1.0.2) sizes each contour from the difference of
// two end points in 16 bits, so a falling end point makes a contour of some
// 65,000 points; a glyph of a few hundred bytes with such contours made it
// set aside a gigabyte and spend twenty seconds before failing. OTS, and so
// every browser, refuses such a glyph too.
Status check_glyph_data(Bytes sfnt, const SfntDirectory& directory);

}  // namespace glyphkiln
