#pragma once
// Outline to SVG path data: HarfBuzz draws a glyph into callbacks that append
// M/L/Q/C/Z commands in font units with the y axis pointing up.

#include <hb.h>

#include <cstdint>
#include <string>

namespace glyphkiln {

// Appends the outline of `glyph` (components resolved) to `out`. Numbers are
// the shortest text that reads back as the same float; whole numbers carry no
// fraction. An empty glyph appends nothing.
void append_svg_path(hb_font_t* font, std::uint32_t glyph, std::string& out);

}  // namespace glyphkiln
