#pragma once
// The 'BASE' table (baselines per script). HarfBuzz 6.0 cannot subset it and
// drops it, yet it names glyphs in one place only: a BaseCoord of format 2
// takes its value from a point of a glyph. A table without one holds no
// glyph ID and nothing per glyph, and passes into a subset whole.

#include "byte_io.h"
#include "result.h"

namespace glyphkiln::subset {

// Whether any BaseCoord of the table, in its base values, min/max extents or
// feature extents, is of format 2. Fails, with a reason that speaks of the
// table as "it", when the table is unreadable.
Result<bool> base_names_glyphs(Bytes base);

}  // namespace glyphkiln::subset
