#pragma once
// The web font kit: one or more fonts of a family made into what a web page
// loads: WOFF2 slices (and WOFF ones when asked), each declared by an
// @font-face rule with its unicode-range, the family's CSS, a manifest and
// a preview page. The kit's folder, which kits of other families may share:
//
//   DIR/<family>.css                  one rule per face per slice
//   DIR/fonts/<PostScriptName>-<slice>-<hash>.woff2 (.woff)
//   DIR/<family>-preview.html         every face, sample lines per slice, sizes
//   DIR/<family>.glyphkiln-kit.json   the manifest: faces, slices, code
//                                     points, and every file the kit owns
//   DIR/<family>.preload.json         with pages given: each page's
//                                     <link rel="preload"> lines
//
// Every file is written atomically, the CSS after every font it names, so
// a page never references a missing or half-written slice; a font file's
// name carries a hash of its content, so a new run never changes a file an
// older CSS (or a browser's cache of it) refers to. A kit replaces or
// removes only files its own manifest lists.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fallback_faces.h"
#include "preload_hints.h"
#include "result.h"
#include "slice_plan.h"

namespace glyphkiln {

struct KitFont {
  QString path;
  std::optional<std::uint32_t> face;  // needed for a collection
};

struct KitOptions {
  SlicePlanOptions plan;
  bool woff = false;  // a WOFF beside each WOFF2, for old browsers
  QString family;     // empty: from each font's names
  QString display = QStringLiteral("swap");
  // The local fonts a page paints with until the slices arrive, matched to
  // each face's metrics (fallback_faces.h).
  FallbackChoice fallback;
  // The text the kit is for, repeats and all (--text, --text-file): it
  // weighs the fallback faces' widths. Empty: real text of each face's
  // main language does.
  std::u32string fallback_text;
  // The pages the characters came from (--text-from): each one's characters
  // that a face lacks are reported, file by file.
  std::vector<std::pair<QString, std::u32string>> text_sources;
  // Pages to write preload lines for (--pages): the regular face's slices
  // each one's text needs, at addresses under `base_url` (kit_url), or
  // relative to each page on disk when it is empty.
  std::vector<std::pair<QString, std::u32string>> preload_pages;
  QString base_url;
  int jobs = 0;  // 0: one per core
};

struct KitProgress {
  int slices_done = 0;
  int slices_total = 0;
  QString face;  // the PostScript name of the face being worked on
};
// Called from the calling thread as slices finish; false cancels the kit
// (what was written so far is left unreferenced and no CSS is written).
using KitProgressFn = std::function<bool(const KitProgress&)>;

struct KitFile {
  QString path;  // relative to the kit's folder
  std::size_t bytes = 0;
};

struct KitResult {
  QString css_path;  // relative to the kit's folder
  QString font_family;  // the stack a page sets: family, fallback family, generic
  std::vector<KitFile> files;
  // With preload pages: the map's file (relative to the kit's folder) and
  // each page's lines.
  QString preload_path;
  std::vector<PagePreload> preloads;
  std::vector<std::string> warnings;
  // "<font>: 12 of 3072 pairs of cyrillic letters and latin characters
  // together (ю), ...)": what each face's cut gives up, a line a pair of
  // slices.
  std::vector<std::string> given_up;
  bool cancelled = false;
  // Not empty: a file the kit would have written is in the way and no
  // manifest of ours lists it; the sentence names it, and nothing was made.
  std::string refusal;
};

Result<KitResult> make_web_kit(const std::vector<KitFont>& fonts, const KitOptions& options,
                               const QString& output_dir, const KitProgressFn& progress = {});

}  // namespace glyphkiln
