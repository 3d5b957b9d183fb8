#pragma once
// The Base64 tab's service: the Base64 text of a whole font file.

#include <QString>

#include "font.h"
#include "result.h"

namespace glyphkiln {

// A single font's file exactly as stored (a WOFF2 file stays WOFF2); a face
// of a collection as a plain font of its own, since the Base64 of a whole
// collection is of no use in a style sheet. Standard alphabet with "="
// padding, on one line; empty for an empty file.
Result<QString> font_to_base64(const FontSource& source);

}  // namespace glyphkiln
