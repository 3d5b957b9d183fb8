#pragma once
// Small TrueType fonts built in code, so that each edge case a test needs (a
// Mac-only 'name' table, a font without OS/2, a composite glyph, duplicate
// glyph names, a damaged cmap subtable) is a few lines of spec rather than a
// binary file with an unknown history.
//
// The fonts carry the tables HarfBuzz needs to measure and draw and that
// ots-sanitize accepts: head, hhea, maxp 1.0, hmtx, loca (long), glyf, cmap,
// post, name and OS/2.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_io.h"
#include "sfnt.h"

namespace glyphkiln::test {

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
  bool on_curve = true;
};
using Contour = std::vector<Point>;

struct Component {
  std::uint16_t glyph = 0;
  std::int16_t dx = 0;
  std::int16_t dy = 0;
};

// A glyph with contours is a simple glyph; one with components is a composite
// (contours are then ignored); one with neither is empty, like a space.
struct GlyphSpec {
  std::string name;
  std::uint16_t advance = 500;
  std::vector<Contour> contours;
  std::vector<Component> components;
};

// A format 12 or 13 group written as given, for ranges no map can express
// (reversed, or running past U+10FFFF).
struct CmapGroup {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t glyph = 0;
};

// One encoding record and its subtable. Formats 0, 4, 6, 12 and 13 are built
// from `map`; code points a format cannot hold are left out (format 0 keeps
// U+0000-U+00FF and glyphs below 256, formats 4 and 6 keep the BMP). Format 13
// turns runs of consecutive code points sent to one glyph into a group.
struct CmapSubtableSpec {
  std::uint16_t platform = 3;
  std::uint16_t encoding = 1;
  std::uint16_t format = 4;
  std::vector<std::pair<char32_t, std::uint16_t>> map;
  // Formats 12 and 13: written after the groups built from `map`.
  std::vector<CmapGroup> extra_groups;
  // The subtable's bytes as given, for damaged subtables; overrides the rest.
  std::optional<glyphkiln::ByteBuffer> raw;
};

// Records are written in the order given (not sorted), so a test can decide
// which of two matching records comes first. Unicode (0) and Windows (3)
// records store `utf8` as UTF-16BE, other platforms store its bytes as they
// are; `raw` replaces the stored bytes (for invalid UTF-16).
struct NameSpec {
  std::uint16_t platform = 3;
  std::uint16_t encoding = 1;
  std::uint16_t language = 0x409;
  std::uint16_t name_id = 1;
  std::string utf8;
  std::optional<glyphkiln::ByteBuffer> raw;
};

struct Os2Spec {
  // 0 gives the original 78-byte table, 1 is 86 bytes, 2-4 are 96, 5 is 100.
  std::uint16_t version = 4;
  std::uint16_t weight = 400;
  std::int16_t typo_ascender = 800;
  std::int16_t typo_descender = -200;
  std::uint16_t win_ascent = 1000;
  std::uint16_t win_descent = 200;
  // When set, the table is cut to this many bytes, as older tools wrote
  // version 0 (68 bytes, ending before the typo metrics).
  std::optional<std::size_t> length = std::nullopt;
};

struct FontSpec {
  std::vector<GlyphSpec> glyphs;  // glyph 0 (".notdef") first
  std::vector<CmapSubtableSpec> cmap;
  std::vector<NameSpec> names;
  std::optional<Os2Spec> os2 = Os2Spec{};  // nullopt: no OS/2 table
  std::int16_t hhea_ascent = 800;
  std::int16_t hhea_descent = -200;
  std::int16_t hhea_line_gap = 90;
  bool with_hhea = true;
  bool with_name = true;
  int post_version = 2;  // 2: glyph names stored; 3: none
  std::uint16_t units_per_em = 1000;
  // Tables that replace the built table of the same tag, or are added.
  std::vector<glyphkiln::TableData> extra_tables;
};

glyphkiln::ByteBuffer build_font(const FontSpec& spec);

// A font collection ('ttcf') of `fonts`, each a plain sfnt, in the order
// given: tables with the same tag and bytes in several fonts are stored once
// and shared, as in collections made of one family. Version 2 adds the
// three signature fields, left zero.
glyphkiln::ByteBuffer build_collection(const std::vector<glyphkiln::ByteBuffer>& fonts,
                                       std::uint16_t major_version = 1);

// A closed rectangle, drawn clockwise as TrueType outer contours are.
Contour rectangle(std::int16_t x_min, std::int16_t y_min, std::int16_t x_max, std::int16_t y_max);

// The usual pair of Unicode subtables: (3,1) format 4 with the BMP part of
// `map` and (3,10) format 12 with all of it.
std::vector<CmapSubtableSpec> unicode_cmap(std::vector<std::pair<char32_t, std::uint16_t>> map);

// ".notdef" (a box) and then one glyph per entry, in order, each a 400 x 700
// rectangle at x = 100 mapped from its code point, with the default cmap and
// a family name "Builder Test".
FontSpec simple_font(std::vector<std::pair<char32_t, std::string>> mapped_glyphs);

}  // namespace glyphkiln::test
