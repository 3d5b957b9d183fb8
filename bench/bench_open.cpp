// Opening a font as a selection does (read, unwrap, table directory, the
// tables the window reads, HarfBuzz's face), a face of a collection beside
// the same face as a font of its own:
//   bench_open [--runs N] FONT COLLECTION FACE
// reports open_font for FONT, open_face for face FACE of COLLECTION (with
// its ratio to FONT) and list_faces, reading COLLECTION and naming every
// face as the face dialog lists them. scripts/bench runs it on
// NotoSansCJKsc-Regular.otf beside face 2 of NotoSansCJK-Regular.ttc.
//
// Both files are first copied into one temporary folder and then read in
// turns. Linux keeps a file read long ago in small pages and one written
// lately in large ones, and reading the same bytes takes up to twice as long
// from the first (the installed .ttc: 3.2 ms; the same file copied: 1.8 ms):
// copied alike, the two fonts differ only in what this program does with
// them. The figures of the files where they are, *_in_place_seconds, are
// reported beside.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_util.h"
#include "font.h"
#include "font_file.h"

using glyphkiln::bench::median;
using glyphkiln::bench::number;
using glyphkiln::bench::report;

namespace {

double seconds_to_open(const glyphkiln::FontSource& source) {
  const auto start = std::chrono::steady_clock::now();
  const glyphkiln::Result<glyphkiln::FontPtr> opened = glyphkiln::Font::open(source);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!opened) {
    std::fprintf(stderr, "bench_open: %s: %s\n", qPrintable(source.path), opened.reason().c_str());
    std::exit(1);
  }
  return seconds;
}

// Medians of opening `single` and `face`, in turns, so that both meet the
// same load on a shared machine.
std::pair<double, double> open_in_turns(const glyphkiln::FontSource& single,
                                        const glyphkiln::FontSource& face, int runs) {
  std::vector<double> single_times, face_times;
  for (int run = 0; run < runs; ++run) {
    single_times.push_back(seconds_to_open(single));
    face_times.push_back(seconds_to_open(face));
  }
  return {median(single_times), median(face_times)};
}

QString copied(const QTemporaryDir& folder, const QString& path) {
  const QString copy = folder.filePath(QFileInfo(path).fileName());
  if (!QFile::copy(path, copy)) {
    std::fprintf(stderr, "bench_open: cannot copy %s\n", qPrintable(path));
    std::exit(1);
  }
  return copy;
}

}  // namespace

int main(int argc, char* argv[]) {
  int runs = 21;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
    runs = std::max(1, std::atoi(argv[2]));
    first = 3;
  }
  if (argc - first != 3) {
    std::fprintf(stderr, "usage: bench_open [--runs N] FONT COLLECTION FACE\n");
    return 2;
  }
  const QString font = QString::fromLocal8Bit(argv[first]);
  const QString collection = QString::fromLocal8Bit(argv[first + 1]);
  const auto face = static_cast<std::uint32_t>(std::atoi(argv[first + 2]));

  const auto [single_in_place, face_in_place] = open_in_turns({font}, {collection, face}, runs);
  QTemporaryDir folder;
  const auto [single, face_seconds] =
      open_in_turns({copied(folder, font)}, {copied(folder, collection), face}, runs);

  report(
      "open_font", font.toStdString(), single,
      "\"in_place_seconds\": " + number(single_in_place) + ", \"runs\": " + std::to_string(runs));
  report("open_face", collection.toStdString(), face_seconds,
         "\"face\": " + std::to_string(face) + ", \"ratio_to_open_font\": " +
             number(face_seconds / single) + ", \"in_place_seconds\": " + number(face_in_place) +
             ", \"runs\": " + std::to_string(runs));

  std::vector<double> listing;
  std::size_t characters = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const glyphkiln::Result<glyphkiln::FontFile> file = glyphkiln::FontFile::read(collection);
    characters = 0;
    for (std::uint32_t index = 0; file && index < file->face_count(); ++index)
      characters += file->face_names(index).full_name.size();
    listing.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  report("list_faces", collection.toStdString(), median(listing),
         "\"name_characters\": " + std::to_string(characters));
  return 0;
}
