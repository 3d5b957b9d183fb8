#pragma once

#include <QString>
#include <string>

#include "font.h"
#include "result.h"

namespace glyphkiln {

// The five-line SVG document of one glyph:
//   <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -A W H">
//       <g transform="scale(1, -1)">
//           <path d="..."/>
//       </g>
//   </svg>
// with A and D the typo ascender and descender (hhea's ascent and descent
// for a font without OS/2), W the advance width and H = A - D.
std::string glyph_svg_document(const GlyphHandle& glyph);

// The same for `glyph` of the font at `font_path`. When the handle's font was
// opened from that path it is used as it is; otherwise the file is opened.
Result<QString> save_as_svg(const QString& font_path, const GlyphHandle& glyph);

}  // namespace glyphkiln
