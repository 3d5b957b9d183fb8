#pragma once
// What a style sheet says of a font: the @font-face descriptors read from
// the font itself (family, weight, style, stretch), the unicode-range of a
// set of code points, and the rule that puts them together. The web font
// kit and the Base64 tab both write their CSS from here.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

// size-adjust and the line metric overrides, as fractions of the font
// size (1.0 is written "100%").
struct MetricOverrides {
  double size_adjust = 1;
  double ascent = 0;
  double descent = 0;
  double line_gap = 0;
};

struct FontFaceDescriptors {
  QString family;           // name ID 16, else 1; without either, 4 or 6
  QString postscript_name;  // name ID 6 as it stands; may be empty
  QString weight;           // "700", or a variable font's "100 900"
  QString style;            // "normal", "italic", "oblique 10deg", "oblique 0deg 10deg"
  QString stretch;          // "100%", or a variable font's "75% 125%"
  // A symbol-encoded font (see symbol_encoded): a browser looks the text's
  // U+0000-00FF up at the font's U+F000-F0FF.
  bool symbol = false;
  // What the descriptors cannot say of the face, in sentences for the user.
  std::vector<std::string> warnings{};
  // Written after the other descriptors when set (font_face_descriptors
  // never sets them).
  std::optional<MetricOverrides> overrides{};
};

// From the face's 'name', 'OS/2', 'head', 'fvar' and 'cmap' tables, found
// through `directory` in `sfnt` (for a face of a collection, the
// collection's bytes and the face's directory). A variable font is
// described by its axes' ranges; with `default_instance` (a font pinned to
// its default location) by the defaults. A `family` that is not empty is
// the face's family whatever its names. Fails only when the font has no
// name to take for its family (name IDs 16, 1, 4 and 6) and none is given.
Result<FontFaceDescriptors> font_face_descriptors(Bytes sfnt, const SfntDirectory& directory,
                                                  bool default_instance = false,
                                                  const QString& family = {});

// The shortest unicode-range value for `code_points` (ascending, no
// repeats): "U+20, U+41-5A, U+4E00". Runs of two or more become ranges.
QString unicode_range_text(const std::u32string& code_points);

// The code points a face's unicode-range declares for the `mapped` ones
// (ascending, no repeats): for a symbol font, U+F000-F0FF and the U+0000-
// 00FF a browser looks up there, else `mapped` itself.
std::u32string declared_code_points(const std::u32string& mapped, bool symbol);

// `text` in printable ASCII: quotes, backslashes and every character
// outside U+0020-007E as CSS escapes ("\30c6"). A style sheet in ASCII is
// read the same in any encoding a page, a server or a @charset rule gives.
QString css_escaped(const QString& text);

// A CSS string literal: `text` escaped as above, double-quoted.
QString css_string(const QString& text);

struct FontFaceSource {
  QString url;     // written as it is, inside url("..."), or the name of local("...")
  QString format;  // "woff2", "woff", "truetype", "opentype"; empty for a local font
  bool local = false;
};

// "105.25%": a fraction as a CSS percentage, to a hundredth of a percent.
QString percentage_text(double fraction);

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
