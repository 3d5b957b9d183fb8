/*
 * Builds the two-byte codes of whole rows and lets Qt's decoder turn them into text in one pass.
 */
#include "sample_text.h"

#include <QByteArray>
#include <QStringDecoder>

namespace glyphkiln::test {

QString gb2312_hanzi(int first_row, int last_row) {
  QByteArray codes;
  // Row 16, cell 1 becomes the bytes B0 A1.
  for (int row = first_row; row <= last_row; ++row)
    for (int cell = 1; cell <= 94; ++cell)
      codes.append(static_cast<char>(0xA0 + row)).append(static_cast<char>(0xA0 + cell));
  QStringDecoder decoder("GB2312");
  QString text = decoder.decode(codes);
  text.remove(QChar::ReplacementCharacter);  // row 55 stops short of cell 94
  return text;
}

}  // namespace glyphkiln::test
