#pragma once
// How often Han ideographs and Hangul syllables are used, as orders the
// slice planner cuts into slices: most used first. Derived from Debian's own
// data only: the Unihan counts and levels (turned into per-region lists at
// build time by make_han_order.py) and the everyday repertoires of the
// legacy character sets that ICU's converters hold.

#include <cstdint>
#include <vector>

#include "subset_font.h"

namespace glyphkiln {

// The written standard a CJK face is drawn for. Frequencies differ by it:
// simplified and traditional Chinese write many words with different
// characters, and Japanese and Korean use a smaller everyday set.
enum class HanRegion { Simplified, Traditional, Japanese, Korean };

// From the face's names ("Noto Sans CJK SC", "... JP"), then the languages
// of its localized name records, then a single region among the OS/2 code
// page bits; simplified Chinese, the largest readership, when nothing says.
HanRegion detect_han_region(const subset::SourceFont& source);
const char* han_region_name(HanRegion region);

// Han ideographs of the region, most used first: the Unihan-derived list,
// then the legacy sets' repertoires level by level (GB 2312, Big5, JIS X
// 0208, KS X 1001). Ideographs in neither are left to code point order.
// Computed once per region and kept.
const std::vector<char32_t>& han_order(HanRegion region);

// Hangul syllables: the 2,350 of KS X 1001 (what Korean text almost always
// uses), in code point order, since no data on the system counts them.
const std::vector<char32_t>& hangul_order();

}  // namespace glyphkiln
