#pragma once
// Type 2 CharStrings of a 'CFF ' table with one Private DICT (not
// CID-keyed), read as OTS reads them: each must reach 'endchar', through
// its subroutines, inside its bytes. HarfBuzz 6.0 stops reading a CharString
// after 10,000 operators and operands and writes what it has read, so a
// long glyph comes out cut short, and OTS refuses the whole table.

#include <cstdint>
#include <optional>
#include <vector>

#include "byte_io.h"
#include "glyph_map.h"
#include "result.h"

namespace glyphkiln::subset {

// The glyphs of `cff` whose CharStrings end before 'endchar'; nothing when
// the table is CID-keyed, not one we read (the other checks speak of it) or
// too costly to walk to the end.
std::optional<std::vector<std::uint32_t>> glyphs_cut_short(Bytes cff);

// `subset_cff` (HarfBuzz's subset of `source_cff`) with the CharStrings of
// `glyphs` replaced by their source CharStrings, subroutines written out in
// place, so that nothing depends on the subset's renumbered subroutines.
Result<ByteBuffer> restore_charstrings(Bytes subset_cff, Bytes source_cff, const GlyphMap& map,
                                       const std::vector<std::uint32_t>& glyphs);

}  // namespace glyphkiln::subset
