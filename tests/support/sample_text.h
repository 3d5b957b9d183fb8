#pragma once
// Text in scripts whose characters the tests need many of, in an order
// other than code point order, from the toolkit's own legacy decoders.

#include <QString>

namespace glyphkiln::test {

// The hanzi of GB 2312's rows `first_row` to `last_row` (16 to 55 are
// level 1, the 3,755 most used, in pinyin order).
QString gb2312_hanzi(int first_row, int last_row);

}  // namespace glyphkiln::test
