#pragma once
// The Base64 tab's service: the Base64 text of a whole font file.

#include <QString>

#include "result.h"

namespace glyphkiln {

// The file's bytes exactly as stored (a WOFF2 file stays WOFF2), in the
// standard alphabet with "=" padding, on one line; empty for an empty file.
Result<QString> font_to_base64(const QString& font_file);

}  // namespace glyphkiln
