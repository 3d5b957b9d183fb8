#pragma once
// Fallback faces: while a kit's slices load, a page with font-display: swap
// paints in a local font, then moves every line whose width or height the
// web font changes. A fallback face is a family of @font-face rules on local
// fonts a visitor likely has ("Open Sans Fallback" on Arial, DejaVu Sans,
// ...), each scaled (size-adjust) and given the web font's vertical metrics
// (ascent-, descent- and line-gap-override) so that the first paint takes
// the space the web font will.
//
// The local fonts' figures are measured at build time from Debian's font
// files (fallback_fonts_data.h): Liberation's fonts are built to the widths
// and heights of Arial, Times New Roman and Courier New, so their figures
// stand for those names too. How often text uses each character, which
// weighs the average advance width, comes from real text Debian ships
// (text_weights_data.h), or from the kit's own text.

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "font_face_css.h"
#include "font_line_metrics.h"
#include "result.h"

namespace glyphkiln {

// What the fallback faces stand in for.
enum class FallbackKind { Sans, Serif, Mono };

struct FallbackChoice {
  enum class Mode { Auto, Sans, Serif, Mono, None, File };
  Mode mode = Mode::Auto;
  QString file;  // Mode::File: a font file to measure and name in local()
};

// "auto", "sans", "serif", "mono", "none"; anything else names a font file.
FallbackChoice fallback_choice_from_text(const QString& text);
QString fallback_choice_text(const FallbackChoice& choice);

struct FallbackRule {
  QString measured;         // the font the figures are from: "Liberation Sans Bold"
  QStringList local_names;  // full and PostScript names, in the order src lists them
  MetricOverrides overrides;
  // Empty: every character. A CJK face's Latin letters have rules of their
  // own, on Latin fonts, since the common CJK fallbacks lack them or set
  // them wider.
  QString unicode_range;
};

struct FallbackFace {
  FallbackKind kind = FallbackKind::Sans;
  QString family;   // "Open Sans Fallback"
  QString generic;  // "sans-serif", "serif", "monospace"
  // Where the character weights came from: "the kit's text", "English
  // text (/usr/share/common-licenses/GPL-3)", ...
  QString weights_source;
  LineMetrics web_metrics;  // the web font's own, which the rules reproduce
  // Chromium takes the last rule whose local() font is installed, so the
  // most widely installed fonts come last.
  std::vector<FallbackRule> rules;
};

// The fallback face of one face of a kit (`descriptors` as its rules
// declare it), or nothing when the choice is "none" or no font measured
// here draws the face's text (an icon font, a script none of them has);
// `note` then says why. `text`, when not empty, weighs the widths (the
// kit's --text); else real text of the face's main language does. Fails
// only on a --fallback file that is not a font. `face` is the web font at
// the instance the kit's rules declare.
struct FallbackResult {
  std::optional<FallbackFace> face;
  QString generic = QStringLiteral("sans-serif");  // the face's kind, also without a fallback face
  std::string note;
};
Result<FallbackResult> fallback_face(hb_face_t* face, const FontFaceDescriptors& descriptors,
                                     const FallbackChoice& choice, const std::u32string& text = {});

// The web font's own line metrics, for the kit's rules: set when Windows
// would read other heights than Linux and macOS, so that every platform
// lays the web font out as the fallback rules assume.
std::optional<MetricOverrides> web_font_line_overrides(const LineMetrics& metrics);

// The fallback face's rules, one per local font, with `descriptors`'
// weight, style and stretch.
QString fallback_css(const FallbackFace& face, const FontFaceDescriptors& descriptors);

// The font-family value a page uses: "\"Open Sans\", \"Open Sans Fallback\",
// sans-serif"; without a fallback face, the family and the generic family.
QString font_family_stack(const QString& family, const FallbackResult& fallback);

}  // namespace glyphkiln
