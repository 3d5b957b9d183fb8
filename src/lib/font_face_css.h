#pragma once
// What a style sheet says of a font: the @font-face descriptors read from
// the font itself (family, weight, style, stretch), the unicode-range of a
// set of code points, and the rule that puts them together. The web font
// kit and the Base64 tab both write their CSS from here.

#include <QString>
#include <string>
#include <vector>

#include "byte_io.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

struct FontFaceDescriptors {
  QString family;           // typographic family (name ID 16), else name ID 1
  QString postscript_name;  // name ID 6 as it stands; may be empty
  QString weight;           // "700", or a variable font's "100 900"
  QString style;            // "normal", "italic", "oblique 10deg", "oblique 0deg 10deg"
  QString stretch;          // "100%", or a variable font's "75% 125%"
};

// From the face's 'name', 'OS/2', 'head' and 'fvar' tables, found through
// `directory` in `sfnt` (for a face of a collection, the collection's bytes
// and the face's directory). A variable font is described by its axes'
// ranges; with `default_instance` (a font pinned to its default location)
// by the defaults. Fails only when the font has no family name.
Result<FontFaceDescriptors> font_face_descriptors(Bytes sfnt, const SfntDirectory& directory,
                                                  bool default_instance = false);

// The shortest unicode-range value for `code_points` (ascending, no
// repeats): "U+20, U+41-5A, U+4E00". Runs of two or more become ranges.
QString unicode_range_text(const std::u32string& code_points);

// A CSS string literal: double-quoted, with quotes, backslashes, line
// breaks and other control characters escaped.
QString css_string(const QString& text);

struct FontFaceSource {
  QString url;     // written as it is, inside url("...")
  QString format;  // "woff2", "woff", "truetype", "opentype"
};

// One @font-face rule, descriptors first. An empty `unicode_range` or
// `display` leaves that descriptor out.
QString font_face_rule(const FontFaceDescriptors& descriptors,
                       const std::vector<FontFaceSource>& sources, const QString& unicode_range,
                       const QString& display);

// A name made of the PostScript name (or else the family), transliterated
// to ASCII, that is safe as a file name on every system: letters, digits,
// '-' and '_' only.
QString file_name_stem(const FontFaceDescriptors& descriptors);

}  // namespace glyphkiln
