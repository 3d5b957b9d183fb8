#pragma once
// What glyphkiln-subset checks in a font it has made, before it replaces the
// output file: the ways HarfBuzz 6.0 and our own table writers could hand
// browsers a font they refuse, or one that draws the wrong glyphs.

#include <cstdint>

#include "font.h"
#include "result.h"

namespace glyphkiln::subset {

// Every table HarfBuzz reads through its sanitizer and tells us it holds
// (GDEF, GSUB, GPOS, MATH, COLR, CPAL, SVG , CBDT, sbix, fvar, post, CFF ,
// CFF2) is accepted by it, and 'kern' and 'SVG ' are well formed.
Status check_tables_load(const Font& font);

// maxp, hmtx/hhea, vmtx/vhea, loca/glyf, CFF , CFF2, gvar, HVAR and VVAR
// agree on the number of glyphs (each one the font has).
Status check_glyph_counts(const Font& font);

// The glyph count in 'maxp'.
Result<std::uint16_t> read_maxp_glyph_count(Bytes maxp);

}  // namespace glyphkiln::subset
