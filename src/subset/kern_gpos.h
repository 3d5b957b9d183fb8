#pragma once
// Kerning of the legacy 'kern' table written as a 'GPOS' table that kerns
// the same pairs: 4 bytes a pair grouped by first glyph, where 'kern'
// spends 6, and a web font's slice of Open Sans is a tenth smaller for it.
// HarfBuzz, and so every browser, reads 'GPOS' and ignores 'kern' once
// 'GPOS' has a 'kern' feature.

#include <optional>

#include "byte_io.h"
#include "kern_table.h"

namespace glyphkiln::subset {

// A 'GPOS' table of one 'kern' feature under the default script, one
// lookup per subtable of `kern`, in order, each adding its pairs' values
// to the first glyph's advance and skipping marks between the two glyphs,
// as HarfBuzz applies 'kern' (it splits a value between the two glyphs,
// which moves the second glyph's outline to the same place). Nothing when
// a subtable is other than horizontal format 0 pairs (cross-stream,
// minimum or override values have no such form), no pair is left, or the
// pairs would overflow the table's 16-bit offsets.
std::optional<ByteBuffer> gpos_from_kern(const KernTable& kern);

}  // namespace glyphkiln::subset
