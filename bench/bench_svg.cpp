// Every glyph's outline as SVG path data, three ways, one per process so
// that each reports its own peak memory:
//   bench_svg floor FONT [RUNS]      HarfBuzz alone drawing into path text
//   bench_svg path_data FONT [RUNS]  Font::open, then every glyph's path data
//   bench_svg documents FONT [RUNS]  the glyph list and every glyph's
//                                    five-line document, kept in memory
// The floor is what any HarfBuzz-based program pays; the other two should
// stay within 1.5 times of it.
#include <hb.h>

#include <QString>
#include <charconv>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "font.h"
#include "get_unicode_glyphs.h"
#include "save_as_svg.h"

using namespace glyphkiln;

namespace {

// Writes the letter, then every number with a space after it: 'M' with {10, -5} gives "M10 -5 ".
// The text is added to what `out` already holds, so emptying it between glyphs is the caller's
// task.
void append(std::string& out, char command, std::initializer_list<float> numbers) {
  out.push_back(command);
  char digits[32];
  for (float number : numbers) {
    // to_chars writes no terminating null; the pointer it returns marks the end of the digits. Its
    // shortest form that reads back as the same float fits easily in 32 characters.
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    out.push_back(' ');
  }
}

// The callbacks hold no state of their own: each writes to the std::string handed to
// hb_font_get_glyph_shape as draw data, so one set serves every glyph. The caller owns the result
// and must destroy it.
hb_draw_funcs_t* floor_funcs() {
  hb_draw_funcs_t* funcs = hb_draw_funcs_create();
  hb_draw_funcs_set_move_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
        append(*static_cast<std::string*>(d), 'M', {x, y});
      },
      nullptr, nullptr);
  hb_draw_funcs_set_line_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float x, float y, void*) {
        append(*static_cast<std::string*>(d), 'L', {x, y});
      },
      nullptr, nullptr);
  hb_draw_funcs_set_quadratic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
        append(*static_cast<std::string*>(d), 'Q', {cx, cy, x, y});
      },
      nullptr, nullptr);
  hb_draw_funcs_set_cubic_to_func(
      funcs,
      [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, float ax, float ay, float bx, float by,
         float x, float y, void*) {
        append(*static_cast<std::string*>(d), 'C', {ax, ay, bx, by, x, y});
      },
      nullptr, nullptr);
  hb_draw_funcs_set_close_path_func(
      funcs,
      [](hb_draw_funcs_t*, void* d, hb_draw_state_t*, void*) {
        static_cast<std::string*>(d)->push_back('Z');
      },
      nullptr, nullptr);
  return funcs;
}

std::size_t run_floor(const char* path) {
  hb_blob_t* blob = hb_blob_create_from_file(path);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_draw_funcs_t* funcs = floor_funcs();
  std::size_t total = 0;
  std::string out;
  for (unsigned glyph = 0, count = hb_face_get_glyph_count(face); glyph < count; ++glyph) {
    // One buffer is reused, so at most one glyph's path text is held at a time.
    out.clear();
    hb_font_get_glyph_shape(font, glyph, funcs, &out);
    total += out.size();
  }
  // HarfBuzz counts references: the font keeps its face alive and the face its blob, so these
  // calls give up only the references taken above.
  hb_draw_funcs_destroy(funcs);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return total;
}

std::size_t run_path_data(const char* path) {
  auto font = Font::open(QString::fromLocal8Bit(path));
  // Leaves the process in the middle of a run, so no report line is printed for a font that cannot
  // be opened.
  if (!font) std::exit(1);
  std::size_t total = 0;
  std::string out;
  for (std::uint32_t glyph = 0; glyph < (*font)->glyph_count(); ++glyph) {
    out.clear();
    (*font)->append_path_data(glyph, out);
    total += out.size();
  }
  return total;
}

// The glyph list is built anew in each run, so its cost is part of the time measured.
std::size_t run_documents(const char* path) {
  auto records = get_unicode_glyphs(QString::fromLocal8Bit(path));
  if (!records) std::exit(1);
  std::vector<std::string> documents;
  // Growing the vector step by step would briefly hold the old and the new array together and
  // raise the peak being measured.
  documents.reserve(records->size());
  std::size_t total = 0;
  for (const GlyphRecord& record : *records) {
    documents.push_back(glyph_svg_document(record.glyph));
    total += documents.back().size();
  }
  return total;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_svg floor|path_data|documents FONT [RUNS]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const char* font = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  // An unknown mode leaves the pointer null, and the program ends with 2 before any work.
  std::size_t (*work)(const char*) = mode == "floor"       ? run_floor
                                     : mode == "path_data" ? run_path_data
                                     : mode == "documents" ? run_documents
                                                           : nullptr;
  if (!work) return 2;
  std::size_t bytes = 0;
  // Each run opens the font again and overwrites `bytes`, so the last run's total is reported.
  // With 5 runs the time is the third smallest.
  const double seconds = bench::median_seconds(runs, [&] { bytes = work(font); });
  bench::report("svg_" + mode, font, seconds, "\"text_bytes\": " + std::to_string(bytes));
  return 0;
}
