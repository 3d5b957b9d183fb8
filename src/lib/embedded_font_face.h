#pragma once
// The Base64 tab's "Copy As @font-face": one rule with the whole font inside
// it. The descriptors and the CSS text come from the web font kit's code
// (font_face_css); nothing here writes CSS of its own.

#include <QString>
#include <cstddef>

#include "font.h"
#include "result.h"

namespace glyphkiln {

// One @font-face rule holding the whole font (a face of a collection as a
// font of its own) in a data: URL of its media type, with the format() hint
// and the descriptors and unicode-range the kit would write for it.
struct EmbeddedFontFace {
  QString css;
  std::size_t font_bytes = 0;  // the font's bytes inside the URL
};
Result<EmbeddedFontFace> embedded_font_face(const FontSource& source, const Font& font);

}  // namespace glyphkiln
