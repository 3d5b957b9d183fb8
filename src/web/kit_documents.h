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

#include "fallback_faces.h"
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
  std::u32string hinting;      // what its file maps beside them, undeclared
  std::vector<KitSliceFile> files;  // WOFF2 first
  std::u32string shared;  // those of code_points another slice owns
};

// A page's characters that a face lacks (white space and controls, which
// need no glyph, left out).
struct PageLack {
  QString page;
  std::u32string characters;  // ascending
};

struct KitFace {
  QString source_name;  // the font file's name, without its folder
  std::optional<std::uint32_t> face_index;
  FontFaceDescriptors descriptors;
  Slicing slicing = Slicing::None;
  std::vector<KitSlice> slices;
  // The planner's notes (what it moved or declared twice, and why) and
  // what the slicing breaks in this font.
  std::vector<std::string> notes;
  std::vector<std::string> warnings;
  std::vector<GivenUpPairs> given_up;
  std::vector<LanguageCover> languages;  // drawn whole, by the slices a page loads
  // The local fonts a page paints with until the slices arrive, and the
  // font-family stack that names them.
  FallbackResult fallback;
  // Of the pages the kit's characters came from (--text-from, --site).
  std::vector<PageLack> lacking{};
};

struct KitContents {
  QString family;
  QString css_name;  // "open-sans.css"
  QString display;   // font-display; empty leaves it out
  std::vector<KitFace> faces;
};

inline const QString kKitFontFolder = QStringLiteral("fonts");

// The manifest's schema version (the README gives the schema). Version 1
// added the field itself, the preview named after the CSS and one manifest
// per CSS file; a manifest without it is the earlier form, one per folder
// under the name below.
constexpr int kKitManifestVersion = 1;
inline const QString kLegacyKitManifestName = QStringLiteral("glyphkiln-kit.json");

// "Noto Sans CJK SC" gives "noto-sans-cjk-sc.css"; a family of other
// scripts is first transliterated to ASCII ("思源黑体" gives
// "si-yuan-hei-ti.css"), and one with nothing left gives "fonts.css".
QString css_file_name(const QString& family);

// The files named after a kit's CSS, so that kits of several families
// share a folder: "open-sans.css" has "open-sans.glyphkiln-kit.json" and
// "open-sans-preview.html".
QString kit_manifest_name(const QString& css_name);
QString kit_preview_name(const QString& css_name);

// The font-family value a page sets to use the kit: the family, its
// fallback family when the kit has fallback faces, and the generic family.
QString kit_font_family(const KitContents& kit);

// One @font-face rule per face per slice, faces in the order given, each
// face followed by its fallback face's rules.
QString kit_css(const KitContents& kit);

// The manifest: its version, faces, slices, their code points and
// unicode-range, files and sizes, and `files`, every file the kit owns in
// its folder, which the next run of the same CSS name may remove once its
// own CSS no longer names them.
QByteArray kit_manifest(const KitContents& kit, const QStringList& files);

// What an earlier manifest says, read defensively: the manifest is a file
// anyone could have edited, and a cleanup must never reach outside the
// kit's folder.
struct KitManifestClaims {
  bool ours = false;  // a JSON object our kit wrote ("generator")
  int version = 0;    // 0: the form before versions
  QString css;        // the CSS file it was written with
  // Its files, keeping only names the kit itself writes (a CSS, a preview,
  // fonts/<name>.woff2 or .woff).
  QStringList files;
};
KitManifestClaims read_kit_manifest(const QByteArray& manifest);

// A page that loads the kit's CSS alone and shows every face: a pangram
// where the face has its letters, sample lines from each slice's own
// characters with the slice's size, and the family's styles side by side.
QString kit_preview(const KitContents& kit);

// Up to `count` characters of `code_points` that show something on their
// own (no controls, spaces or lone combining marks), as text.
QString sample_text(const std::u32string& code_points, int count);

}  // namespace glyphkiln
