#pragma once
// The font work of glyphkiln-subset: reduce a font file held in memory to the
// glyphs of some characters and give it back in the file's own container.

#include <string>

#include "byte_io.h"
#include "result.h"

namespace glyphkiln::subset {

// `file` is a plain, WOFF or WOFF2 font (a collection is refused). The result
// keeps glyph names, the .notdef outline and every layout feature, is wrapped
// like `file` was, and has been read back to check that it holds the tables
// a font needs and maps every character of `characters` that `file` maps.
Result<ByteBuffer> subset_font_file(Bytes file, const std::u32string& characters);

}  // namespace glyphkiln::subset
