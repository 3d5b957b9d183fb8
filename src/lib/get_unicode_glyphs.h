#pragma once

#include <QString>
#include <vector>

#include "glyph_record.h"
#include "result.h"

namespace glyphkiln {

// Every glyph of the font at `font_path` in glyph order, with its name, the
// lowest code point that maps to it, and a handle that stays usable after the
// file changes or goes away.
Result<std::vector<GlyphRecord>> get_unicode_glyphs(const QString& font_path);
std::vector<GlyphRecord> get_unicode_glyphs(const FontPtr& font);

}  // namespace glyphkiln
