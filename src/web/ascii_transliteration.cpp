#include "ascii_transliteration.h"

#include <unicode/utrans.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace glyphkiln {
namespace {

struct TransliteratorCloser {
  void operator()(UTransliterator* transliterator) const { utrans_close(transliterator); }
};
using TransliteratorPtr = std::unique_ptr<UTransliterator, TransliteratorCloser>;

// Building the transform parses ICU's rules (about a millisecond); a
// transliterator may not be shared between threads, so each keeps one.
UTransliterator* transliterator() {
  thread_local const TransliteratorPtr made = [] {
    UErrorCode status = U_ZERO_ERROR;
    TransliteratorPtr opened(utrans_openU(u"Any-Latin; Latin-ASCII", -1, UTRANS_FORWARD, nullptr,
                                          0, nullptr, &status));
    return U_SUCCESS(status) ? std::move(opened) : TransliteratorPtr();
  }();
  return made.get();
}

bool is_ascii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

}  // namespace

QString ascii_transliteration(const QString& text) {
  if (is_ascii(text)) return text;
  UTransliterator* transform = transliterator();
  if (!transform) return text;
  // Names are short; a long one is cut first, since every caller keeps at
  // most 63 characters of the result.
  const QString input = text.left(256);
  // A romanisation is rarely more than three times as long as its source
  // ("ḍ" is "d", a Han ideograph a syllable); the buffer grows when not.
  for (qsizetype capacity = input.size() * 4 + 16; capacity <= input.size() * 64 + 64; capacity *= 4) {
    std::vector<UChar> buffer(static_cast<std::size_t>(capacity));
    std::copy(input.utf16(), input.utf16() + input.size(), buffer.begin());
    auto length = static_cast<int32_t>(input.size());
    int32_t limit = length;
    UErrorCode status = U_ZERO_ERROR;
    utrans_transUChars(transform, buffer.data(), &length, static_cast<int32_t>(capacity), 0, &limit,
                       &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (U_FAILURE(status)) return text;
    return QString(reinterpret_cast<const QChar*>(buffer.data()), length);
  }
  return text;
}

}  // namespace glyphkiln
