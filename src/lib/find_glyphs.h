#pragma once
// The Export tab's search: the glyphs a user means by what they type.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "font.h"

namespace glyphkiln {

// The glyphs of `font` that `query` finds, in glyph order; `name_of` gives a
// glyph's name by its ID, as the glyph table shows it. The query is read as,
// in this order:
//   - one character, typed or pasted (an astral one, or a base with combining
//     marks, whose base is searched): the glyph it maps to;
//   - a code point, "U+6C38" or "0x6c38": the glyph it maps to;
//   - a bare hexadecimal number such as "6C38": that code point, and also
//     the text below, since "cafe" or "1f600" may well be part of a name;
//   - any other text: the glyphs whose name contains it, or which a code
//     point maps to whose Unicode name contains it ("snowman", "cjk unified
//     ideograph-6c38"); case does not matter.
// Spaces around the query are ignored, but a query of spaces alone is the
// space character. Every code point that maps to a glyph counts, not only
// the lowest one the table shows: "no-break space" finds the space glyph.
using GlyphNames = std::function<QString(std::uint32_t glyph)>;
std::vector<std::uint32_t> find_glyphs(const Font& font, const GlyphNames& name_of,
                                       const QString& query);

}  // namespace glyphkiln
