#pragma once
// The 'SVG ' table: colour glyphs as SVG documents, each document covering a
// range of glyph IDs and holding one element per glyph, with the id
// "glyph" followed by the glyph ID (OpenType 'SVG ' table). HarfBuzz 6.0
// cannot subset it and drops it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "byte_io.h"
#include "glyph_map.h"
#include "rebuilt_table.h"
#include "result.h"

namespace glyphkiln::subset {

struct SvgRecord {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  std::size_t document = 0;  // index into SvgTable::documents
};

struct SvgTable {
  std::vector<SvgRecord> records;  // in stored order
  // Each distinct document once: records that share an offset and length
  // share a document.
  std::vector<Bytes> documents;
};

// Failure reasons below speak of the table as "it"; callers name it.

// Checks the header, that every record has first <= last and that every
// document lies inside the table.
Result<SvgTable> read_svg(Bytes svg);

// Keeps the records that cover a kept glyph, with the range of the kept
// glyphs' new IDs, and their documents with every glyph ID renumbered
// (renumber_glyph_ids), compressed again where they were. Documents shared
// by several records stay shared. Fails, for the caller to leave the table
// out, when the table or one of the documents it keeps is unreadable, or
// its records overlap.
Result<RebuiltTable> subset_svg(Bytes svg, const GlyphMap& map);

// The document's text with glyph IDs renumbered, token by exact token: the
// value of an `id` attribute or of an [id=...] selector that is exactly
// "glyphN", and every "#glyphN" reference (href, url(), style sheets, where
// "#glyphN:hover" and "#glyphN.class" name glyphN too). A kept glyph's N becomes its new ID;
// a glyph that is not kept is renamed with a prefix found nowhere in the
// document, so that its element can never take the id of a renumbered one.
// "glyph012" or "glyph5x" are other names and stay as they are.
std::string renumber_glyph_ids(std::string_view document, const GlyphMap& map);

// What every 'SVG ' table we write satisfies: readable, records sorted by
// glyph ID without overlap, every glyph below `glyph_count`, no empty
// document.
Status check_svg(Bytes svg, std::uint32_t glyph_count);

}  // namespace glyphkiln::subset
