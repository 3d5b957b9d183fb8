#pragma once
// The Export tab's search: the glyphs a user means by what they type.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "font.h"

namespace glyphkiln {

// What a query found: the glyphs, best first. A search field selects the
// first of them, and walks on from there with each Enter.
struct GlyphMatches {
  // The exact matches first: the glyph the code point maps to and the glyph
  // whose name is the query as typed, then a name equal to the query in
  // another case, then every other match; within each, in glyph order.
  std::vector<std::uint32_t> glyphs;
  // How many of the first glyphs match the whole query: the code point, or
  // a name equal to the query in any case. The rest are in glyph order.
  std::size_t whole = 0;
};

// The glyphs of `font` that `query` finds; `name_of` gives a glyph's name by
// its ID, as the glyph table shows it. The query is read as, in this order:
//   - one character, typed or pasted (an astral one, or a base with combining
//     marks, whose base is searched): the glyph it maps to;
//   - a code point, "U+6C38" or "0x6c38": the glyph it maps to;
//   - a bare hexadecimal number such as "6C38": that code point, and also
//     the text below, since "cafe" or "1f600" may well be part of a name;
//   - any other text: the glyphs whose name contains each of its words, in
//     any order, or which a code point maps to whose Unicode name does
//     ("snowman without" finds SNOWMAN WITHOUT SNOW); case does not matter.
// Spaces around the query are ignored, but a query of spaces alone is the
// space character. Every code point that maps to a glyph counts, not only
// the lowest one the table shows: "no-break space" finds the space glyph.
using GlyphNames = std::function<QString(std::uint32_t glyph)>;
GlyphMatches find_glyphs(const Font& font, const GlyphNames& name_of, const QString& query);

}  // namespace glyphkiln
