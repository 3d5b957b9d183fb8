#pragma once
// What the font services hand to the window: one record per glyph, and the
// one helper that turns a code point into the text the table and the export
// file names show.

#include <QString>
#include <optional>

#include "font.h"

namespace glyphkiln {

struct GlyphRecord {
  QString name;                    // unique within the font
  std::optional<QString> unicode;  // "0x41"; absent when no code point maps here
  GlyphHandle glyph;
};

// "0x" and lowercase hex without leading zeros: U+00C9 gives "0xc9".
QString code_point_text(char32_t code_point);

}  // namespace glyphkiln
