#pragma once
// The legacy 'kern' table. HarfBuzz 6.0 cannot subset it and drops it, yet
// fonts such as Open Sans keep their only kerning there (their GPOS has no
// features), and HarfBuzz and browsers shape with it when GPOS has no 'kern'
// feature. Both headers in use are read: OpenType's (version 0, 16-bit
// fields) and Apple's (version 1.0, 32-bit table and subtable lengths).

#include <cstdint>
#include <vector>

#include "byte_io.h"
#include "glyph_map.h"
#include "rebuilt_table.h"
#include "result.h"

namespace glyphkiln::subset {

struct KernPair {
  std::uint16_t left = 0;
  std::uint16_t right = 0;
  std::int16_t value = 0;
};

struct KernSubtable {
  std::uint16_t version = 0;      // OpenType header only
  std::uint16_t coverage = 0;     // kept as the font has it, format bits included
  std::uint16_t tuple_index = 0;  // Apple header only
  std::uint8_t format = 0;
  std::vector<KernPair> pairs;  // format 0 only, in stored order
};

struct KernTable {
  bool apple = false;  // Apple's version 1.0 header
  std::vector<KernSubtable> subtables;
};

// Failure reasons below speak of the table as "it"; callers name it.

// Every subtable with its format; the pairs of format 0 subtables. The pair
// count of a format 0 subtable is trusted over its 16-bit length, which has
// wrapped around in fonts with more than 10,920 pairs (Open Sans: 112,178
// bytes stored, 46,642 declared).
Result<KernTable> read_kern(Bytes kern);

// Keeps, in every format 0 subtable, the pairs whose two glyphs are both
// kept, renumbered and sorted, and writes the table again under OpenType's
// header, the only one browsers accept (an Apple subtable's coverage is
// translated, its variation subtables left out), with every count, length
// and search field recomputed. Other
// formats are left out (their class tables hold old glyph IDs), as are
// subtables left without pairs; nothing is written when no pair remains.
// Fails, for the caller to leave the table out, when the table is unreadable.
Result<RebuiltTable> subset_kern(Bytes kern, const GlyphMap& map);

// What every 'kern' table we write satisfies: OpenType's header, only format 0
// subtables, each within the limits OTS (the sanitizer browsers run) sets,
// with sorted, distinct pairs of glyphs below `glyph_count` and correct
// search fields.
Status check_kern(Bytes kern, std::uint32_t glyph_count);

}  // namespace glyphkiln::subset
