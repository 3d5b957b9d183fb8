#pragma once
// The text files of a web font kit, made from what the kit holds: the
// family's CSS, the manifest a later run reads back, and the preview page.
// Pure functions: the kit service decides what is written where and when.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "font_face_css.h"
#include "slice_plan.h"

namespace glyphkiln {

struct KitSliceFile {
  QString path;    // relative to the kit's folder: "fonts/Name-03-1a2b3c4d.woff2"
  QString format;  // "woff2" or "woff"
  std::size_t bytes = 0;
};

struct KitSlice {
  std::string label;
  std::u32string code_points;  // what its unicode-range declares
  std::vector<KitSliceFile> files;  // WOFF2 first
};

struct KitFace {
  QString source_name;  // the font file's name, without its folder
  std::optional<std::uint32_t> face_index;
  FontFaceDescriptors descriptors;
  Slicing slicing = Slicing::None;
  std::vector<KitSlice> slices;
};

struct KitContents {
  QString family;
  QString css_name;  // "open-sans.css"
  QString display;   // font-display; empty leaves it out
  std::vector<KitFace> faces;
};

inline const QString kKitManifestName = QStringLiteral("glyphkiln-kit.json");
inline const QString kKitPreviewName = QStringLiteral("preview.html");
inline const QString kKitFontFolder = QStringLiteral("fonts");

// "Noto Sans CJK SC" gives "noto-sans-cjk-sc.css"; a family with no ASCII
// letter or digit gives "fonts.css".
QString css_file_name(const QString& family);

// One @font-face rule per face per slice, faces in the order given.
QString kit_css(const KitContents& kit);

// The manifest: faces, slices, their code points and unicode-range, files
// and sizes, and `files`, every file of this run, which the next run into
// the same folder may remove once its own CSS no longer names them.
QByteArray kit_manifest(const KitContents& kit, const QStringList& files);

// What an earlier manifest says were its files, keeping only names the kit
// itself writes (the CSS, the preview, fonts/<name>.woff2 or .woff): the
// manifest is a file anyone could have edited, and a cleanup must never
// reach outside the kit's folder.
QStringList kit_manifest_files(const QByteArray& manifest);

// A page that loads the kit's CSS alone and shows every face: a pangram
// where the face has its letters, sample lines from each slice's own
// characters with the slice's size, and the family's styles side by side.
QString kit_preview(const KitContents& kit);

// Up to `count` characters of `code_points` that show something on their
// own (no controls, spaces or lone combining marks), as text.
QString sample_text(const std::u32string& code_points, int count);

}  // namespace glyphkiln
