#pragma once
// What the Web tab needs beyond widgets, kept apart from them: the other
// styles of a font's family in its folder, the glyphkiln-kit command line
// and its progress lines, and the addresses of a kit's files once served.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "font.h"
#include "result.h"

namespace glyphkiln {

// A font of the chosen font's family found beside it.
struct FamilyFont {
  QString path;
  QString style;  // the face's subfamily name ("Bold", "Oblique"), else its weight and style
  bool chosen = false;
};

// The chosen font first, then the fonts of its folder whose family (as the
// kit's CSS names it) is the chosen font's own, by file name. For a face of
// a collection, the same face of the other collections; for a single font,
// the other single fonts (glyphkiln-kit takes one face index for all its
// fonts). A face found in several containers (DejaVuSans.ttf, .woff and
// .woff2) is listed once: from the chosen file, else its plain file, else
// its WOFF2. Files that are not fonts are passed over.
std::vector<FamilyFont> family_fonts(const FontSource& chosen, const Font& chosen_font);

// The kit's options as the Web tab offers them.
struct WebKitRequest {
  QStringList fonts;  // the chosen font first
  std::optional<std::uint32_t> face;
  QString slicing;  // "auto", "none", "script" or "frequency"
  bool woff = false;
  bool strict = false;
  QString display;  // "swap", ...
  QString family;   // empty: the fonts' own
  QString output_dir;
  // fallback_choice_text's words, or the font file to measure; "auto" is
  // the kit's default and is not passed.
  QString fallback = QStringLiteral("auto");
};

// glyphkiln-kit's arguments for `request`, with --progress, the fonts last
// after "--".
QStringList kit_arguments(const WebKitRequest& request);

// glyphkiln-kit beside the program's executable, else on PATH; empty when
// there is none.
QString find_kit_tool();

// "glyphkiln-kit: progress 3/21 DejaVuSans".
struct KitProgressLine {
  int done = 0;
  int total = 0;
  QString face;
};
std::optional<KitProgressLine> parse_kit_progress(const QByteArray& line);

// The address of the kit's file `path` (relative to the kit's folder, as
// its CSS names it: "fonts/x.woff2") once the folder is served at `base`:
// a rooted path ("/static/kit/"), an address on a host ("https://
// cdn.example.com/kit/", "//cdn.example.com/kit/"), or a path relative to
// the page that holds the CSS ("kit/"). A base without a trailing '/' is
// the folder itself. The address is ASCII without quotes, backslashes or
// spaces (all percent-encoded), so it stays whole inside url("...") and in
// an HTML attribute. An empty base gives `path` as it is; a base with a
// query or fragment, or of a scheme other than http and https, fails.
Result<QString> kit_url(const QString& base, const QString& path);

// The kit's CSS with each of its files' addresses (every relative url("..."))
// as kit_url gives it at `base`; other addresses and all else as they are.
Result<QString> kit_css_at(const QString& css, const QString& base);

}  // namespace glyphkiln
