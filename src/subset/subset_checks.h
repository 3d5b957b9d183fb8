#pragma once
// What glyphkiln-subset checks in a font it has made, before it replaces the
// output file: the ways HarfBuzz 6.0 and our own table writers could hand
// browsers a font they refuse, or one that draws the wrong glyphs.

#include <hb.h>

#include <cstdint>
#include <optional>

#include "font.h"
#include "result.h"

namespace glyphkiln::subset {

// Every table HarfBuzz reads through its sanitizer and tells us it holds
// (GDEF, GSUB, GPOS, MATH, COLR, CPAL, SVG , CBDT, sbix, fvar, post, CFF ,
// CFF2) is accepted by it, and 'kern' and 'SVG ' are well formed.
Status check_tables_load(const Font& font);

// Whether HarfBuzz's sanitizer refused `table`, the `table_tag` table of
// `font`'s face, when HarfBuzz loaded it (HarfBuzz then goes on as if the
// table were empty); nothing for the tables check_tables_load cannot tell.
std::optional<bool> sanitizer_refuses(hb_font_t* font, std::uint32_t table_tag, Bytes table);

// maxp, hmtx/hhea, vmtx/vhea, loca/glyf, CFF , CFF2 and the variations of
// check_variations agree on the number of glyphs (each one the font has).
Status check_glyph_counts(const Font& font);

// 'gvar', 'HVAR' and 'VVAR' hold variations for the glyphs 'maxp' counts,
// and 'gvar' every glyph's variation headers where OTS reads them.
Status check_variations(const Font& font);

// The glyph count in 'maxp'.
Result<std::uint16_t> read_maxp_glyph_count(Bytes maxp);

}  // namespace glyphkiln::subset
