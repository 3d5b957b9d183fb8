#pragma once
// How the program writes a number of bytes, everywhere: in SI units (a
// kilobyte is 1,000 bytes, as browsers' network panels and file managers
// count a download), with one decimal. Files the program writes (the kit's
// preview page, its command's summary) use the C locale, so that the same
// kit reads the same wherever it was made; the window uses the user's.

#include <QLocale>
#include <QString>
#include <cstddef>

namespace glyphkiln {

// "919.8 kB", "11.4 MB", "512 bytes".
inline QString data_size_text(std::size_t bytes, const QLocale& locale) {
  return locale.formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeSIFormat);
}

}  // namespace glyphkiln
