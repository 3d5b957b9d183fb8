// Build-time tool: measures the local fonts a kit's fallback faces name
// (fallback_faces.cpp) and writes what it read as a C++ header, so that
// glyphkiln-kit needs none of those fonts where it runs.
//
//   measure_fallback_fonts OUTPUT.h FONT[:FACE]...
//
// For each face: its names, weight and slant, the vertical metrics a
// browser reads (font_line_metrics.h), and the advance widths of the
// characters text is mostly made of, as runs of equal advances.

#include <hb-ot.h>
#include <hb.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#include "font_line_metrics.h"

namespace {

// Latin, Greek and Cyrillic letters, general punctuation and the CJK
// blocks: what the weights of real text (make_text_weights.py) reach.
constexpr std::pair<char32_t, char32_t> kMeasuredRanges[] = {
    {0x0020, 0x017F}, {0x0370, 0x03FF}, {0x0400, 0x045F}, {0x2010, 0x2027}, {0x2030, 0x203A},
    {0x20AC, 0x20AC}, {0x3000, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
    {0xFF00, 0xFFEF},
};

std::string name_of(hb_face_t* face, hb_ot_name_id_t id) {
  char text[256] = {};
  unsigned int size = sizeof text;
  if (hb_ot_name_get_utf8(face, id, hb_language_from_string("en", -1), &size, text) == 0) return {};
  std::string name;
  for (const char c : std::string(text)) name += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? c : '?';
  return name;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "measure_fallback_fonts: %s\n", why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) fail("usage: measure_fallback_fonts OUTPUT.h FONT[:FACE]...");
  std::string fonts, runs;
  std::size_t run_count = 0;
  for (int i = 2; i < argc; ++i) {
    std::string path = argv[i];
    unsigned int index = 0;
    if (const auto colon = path.rfind(':'); colon != std::string::npos) {
      index = static_cast<unsigned int>(std::stoul(path.substr(colon + 1)));
      path.resize(colon);
    }
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) fail("cannot read " + path);
    hb_face_t* face = hb_face_create(blob, index);
    hb_font_t* font = hb_font_create(face);
    if (hb_face_get_glyph_count(face) == 0) fail(path + " is not a font");
    const glyphkiln::LineMetrics metrics = glyphkiln::line_metrics(face);
    const glyphkiln::FaceClass kind = glyphkiln::face_class(face);
    std::string family = name_of(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (family.empty()) family = name_of(face, HB_OT_NAME_ID_FONT_FAMILY);
    const std::size_t first_run = run_count;
    for (const auto& [first, last] : kMeasuredRanges) {
      bool extending = false;  // the last run ends at the code point before
      unsigned int advance = 0;
      char32_t run_start = 0;
      const auto close_run = [&](char32_t run_end) {
        char text[64];
        std::snprintf(text, sizeof text, "    {0x%05X, 0x%05X, %u},\n", static_cast<unsigned int>(run_start),
                      static_cast<unsigned int>(run_end), advance);
        runs += text;
        ++run_count;
      };
      for (char32_t c = first; c <= last; ++c) {
        hb_codepoint_t glyph = 0;
        const bool mapped = hb_font_get_nominal_glyph(font, c, &glyph);
        const unsigned int width = mapped ? static_cast<unsigned int>(hb_font_get_glyph_h_advance(font, glyph)) : 0;
        if (extending && (!mapped || width != advance)) {
          close_run(c - 1);
          extending = false;
        }
        if (mapped && !extending) {
          run_start = c;
          advance = width;
          extending = true;
        }
      }
      if (extending) close_run(last);
    }
    char line[512];
    std::snprintf(line, sizeof line, "    {\"%s\", \"%s\", \"%s\", %d, %s, %d, %d, %d, %d, %zu, %zu},\n", family.c_str(),
                  name_of(face, HB_OT_NAME_ID_FULL_NAME).c_str(), name_of(face, HB_OT_NAME_ID_POSTSCRIPT_NAME).c_str(),
                  kind.weight_class, kind.italic ? "true" : "false", metrics.units_per_em, metrics.ascent,
                  metrics.descent, metrics.line_gap, first_run, run_count - first_run);
    fonts += line;
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  std::ofstream out(argv[1], std::ios::trunc);
  out << "// Made at build time by measure_fallback_fonts from Debian's font files.\n"
         "#pragma once\n#include <cstddef>\n#include <cstdint>\n\n"
         "namespace glyphkiln::fallback_data {\n\n"
         "struct AdvanceRun {\n  char32_t first, last;\n  std::uint16_t advance;\n};\n\n"
         "struct MeasuredFont {\n  const char* family;\n  const char* full_name;\n  const char* postscript_name;\n"
         "  int weight;\n  bool italic;\n  int units_per_em, ascent, descent, line_gap;\n"
         "  std::size_t first_run, run_count;\n};\n\n"
         "inline constexpr AdvanceRun kAdvanceRuns[] = {\n"
      << runs << "};\n\ninline constexpr MeasuredFont kMeasuredFonts[] = {\n"
      << fonts << "};\n\n}  // namespace glyphkiln::fallback_data\n";
  if (!out) fail(std::string("cannot write ") + argv[1]);
  return 0;
}
