#pragma once
// Preload lines for a site's pages: the <link rel="preload"> of the slices
// each page's text needs, so that a browser asks for them as it reads the
// page's head, a round trip before the style sheet and the layout would
// have it ask. A preloaded address must be exactly the one the kit's CSS
// resolves to, or the browser fetches the file twice.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "kit_documents.h"
#include "result.h"

namespace glyphkiln {

// The face a page sets its body text in: upright, of the weight nearest
// 400 (a variable face whose range holds it is as near as can be).
std::optional<std::size_t> regular_face(const KitContents& kit);

struct PagePreload {
  QString page;                     // as found, '/'-separated
  std::vector<std::string> slices;  // labels, the most used first
  QStringList links;                // one <link> element each
};

// Where the kit is served, for the links' addresses: at `base` (kit_url),
// or, with no base, at the same place relative to each page as on disk, so
// a site served from a folder that holds both finds it.
struct PreloadAddress {
  QString base;
  QString kit_folder;  // absolute
};

// The slices of `face` a browser loads for each page's text (page_slices.h),
// at most `most` of them, those that draw the most of its text first (a
// slice the browser only tries counts last). Fails where `base` is not an
// address the kit can be served at.
Result<std::vector<PagePreload>> page_preloads(const KitFace& face,
                                               const std::vector<std::pair<QString, std::u32string>>& pages,
                                               const PreloadAddress& address, std::size_t most = 3);

// "<family>.preload.json" beside "<family>.css".
QString kit_preload_name(const QString& css_name);

// The JSON map of the preload lines: the base, the face, and each page's
// slices and lines.
QByteArray preload_map(const QString& base, const KitFace& face, const std::vector<PagePreload>& pages);

}  // namespace glyphkiln
