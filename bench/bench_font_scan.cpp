// Reading fonts for what they are called, as the window does before any tab
// is used:
//   bench_font_scan [--runs N] [COLLECTION FACE]
// reports
// - open_overlapping_names: a collection built in code whose second face's
//   'name' table holds 16,000 records of 64 KB each over the same 192 KB
//   (valid field by field), listed, opened at that face, summed up and
//   described; goal under 0.2 s and 50 MB of peak memory. It runs first, so
//   the peak is its own.
// - web_family_scan: the Web tab's look for the other styles of a face's
//   family in its folder (default: the Noto Sans CJK SC face of
//   fonts-noto-cjk, whose folder holds four collections of ten faces each);
//   goal 50 ms.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "bench_util.h"
#include "font_face_css.h"
#include "font_file.h"
#include "get_font_info.h"
#include "hostile_files.h"
#include "web_fonts.h"

using glyphkiln::bench::median_seconds;
using glyphkiln::bench::report;

namespace {

int overlapping_names(int runs) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("overlapping-names.ttc"));
  if (!glyphkiln::write_file(path, glyphkiln::test::overlapping_names_collection())) return 1;
  bool ok = true;
  const double seconds = median_seconds(runs, [&] {
    const glyphkiln::Result<glyphkiln::FontFile> file = glyphkiln::FontFile::read(path);
    if (!file) {
      ok = false;
      return;
    }
    for (std::uint32_t face = 0; face < file->face_count(); ++face) (void)file->face_names(face);
    const glyphkiln::Result<glyphkiln::FontPtr> font = file->open(1);
    if (!font) {
      ok = false;
      return;
    }
    (void)glyphkiln::get_font_info(**font);
    (void)glyphkiln::font_face_descriptors((*font)->sfnt(), (*font)->directory());
  });
  report("open_overlapping_names", path.toStdString(), seconds,
         "\"goal_seconds\": 0.2, \"goal_peak_rss_mb\": 50");
  return ok ? 0 : 1;
}

int family_scan(const QString& path, std::uint32_t face, int runs) {
  const glyphkiln::Result<glyphkiln::FontPtr> font = glyphkiln::Font::open({path, face});
  if (!font) {
    std::fprintf(stderr, "bench_font_scan: %s: %s\n", qPrintable(path), font.reason().c_str());
    return 1;
  }
  std::size_t styles = 0;
  const double seconds = median_seconds(runs, [&] {
    styles = glyphkiln::family_fonts({path, face}, **font).size();
  });
  report("web_family_scan", path.toStdString(), seconds,
         "\"face\": " + std::to_string(face) + ", \"styles\": " + std::to_string(styles) +
             ", \"goal_seconds\": 0.05");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList arguments = QCoreApplication::arguments().mid(1);
  int runs = 11;
  if (arguments.size() >= 2 && arguments[0] == QStringLiteral("--runs")) {
    runs = std::max(1, arguments[1].toInt());
    arguments = arguments.mid(2);
  }
  QString collection = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  std::uint32_t face = 2;
  if (arguments.size() == 2) {
    collection = arguments[0];
    face = arguments[1].toUInt();
  } else if (!arguments.isEmpty()) {
    std::fprintf(stderr, "usage: bench_font_scan [--runs N] [COLLECTION FACE]\n");
    return 2;
  }
  if (const int failed = overlapping_names(runs); failed != 0) return failed;
  return family_scan(collection, face, runs);
}
