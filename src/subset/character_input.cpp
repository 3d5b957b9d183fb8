/*
 * Both decoders give code points in input order, repeats kept, and are all or nothing: one bad
 * sequence or list item discards the whole result, while empty input yields an empty string.
 */
#include "character_input.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <charconv>
#include <cstdint>

namespace glyphkiln::subset {

std::optional<std::u32string> decode_characters(std::string_view utf8) {
  // Stateless, so that a sequence cut short at the end is an error too.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  // The decoder call is lazy; converting its result to QString does the decoding, so this must
  // precede hasError().
  const QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  if (decoder.hasError()) return std::nullopt;
  // Joins surrogate pairs: U+1F600 is two QChars but one code point.
  const QList<uint> code_points = text.toUcs4();
  return std::u32string(code_points.begin(), code_points.end());
}

std::optional<std::u32string> decode_unicodes(std::string_view list) {
  std::u32string out;
  const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
  const auto number = [](std::string_view text) -> std::optional<char32_t> {
    if (text.starts_with("U+") || text.starts_with("u+")) text.remove_prefix(2);
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first non-hex character, so the end check refuses "4G" and the
    // second dash of "41-5A-60".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        value > 0x10FFFF)
      return std::nullopt;
    return static_cast<char32_t>(value);
  };
  std::size_t at = 0;
  while (at < list.size()) {
    if (separator(list[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < list.size() && !separator(list[end])) ++end;
    const std::string_view item = list.substr(at, end - at);
    const std::size_t dash = item.find('-');
    const std::optional<char32_t> first = number(item.substr(0, dash));
    const std::optional<char32_t> last =
        dash == std::string_view::npos ? first : number(item.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    // Inclusive: "61-7A" adds 26 code points. The 0x10FFFF cap keeps ++c from wrapping.
    for (char32_t c = *first; c <= *last; ++c) out.push_back(c);
    at = end;
  }
  return out;
}

}  // namespace glyphkiln::subset
