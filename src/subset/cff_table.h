#pragma once
// Enough of the 'CFF ' and 'CFF2' tables to check a subset (Adobe Technical
// Note #5176, OpenType 'CFF2'): the header, the INDEXes up to the Top DICT,
// every operator and operand of the Top DICT, the offsets it gives and the
// CharStrings INDEX, whose count is the glyph count.

#include <cstdint>

#include "byte_io.h"
#include "result.h"

namespace glyphkiln::subset {

Result<std::uint32_t> cff_glyph_count(Bytes cff);
Result<std::uint32_t> cff2_glyph_count(Bytes cff2);

}  // namespace glyphkiln::subset
