#include "find_glyphs.h"

#include <unicode/uchar.h>

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cstring>
#include <optional>

namespace glyphkiln {
namespace {

// What a query asks for: the glyph a code point maps to, glyphs by a part of
// their names, or both.
struct Query {
  std::optional<char32_t> code_point;
  QString text;
};

char32_t first_code_point(const QString& text) {
  return text.left(2).toUcs4().front();
}

bool is_one_character(const QString& text) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  return graphemes.toNextBoundary() == text.size();
}

std::optional<char32_t> hex_code_point(const QString& hex) {
  bool ok = false;
  const uint value = hex.toUInt(&ok, 16);
  if (!ok || value > 0x10FFFF) return std::nullopt;
  return char32_t{value};
}

Query read_query(const QString& raw) {
  if (raw.isEmpty()) return {};
  const QString query = raw.trimmed();
  if (query.isEmpty()) return {first_code_point(raw), {}};
  if (is_one_character(query)) return {first_code_point(query), {}};

  static const QRegularExpression kCodePoint(QStringLiteral("^(U\\+|0x)?([0-9a-f]{1,6})$"),
                                             QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch hex = kCodePoint.match(query);
  if (!hex.hasMatch()) return {std::nullopt, query};
  const std::optional<char32_t> code_point = hex_code_point(hex.captured(2));
  if (!hex.captured(1).isEmpty()) return {code_point, {}};
  return {code_point, query};
}

// Unicode names are upper-case ASCII, so a query with anything else in it
// can match none of them.
std::optional<QByteArray> unicode_name_part(const QString& text) {
  const bool ascii =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii) return std::nullopt;
  return text.toUpper().toLatin1();
}

// ICU builds each name when asked (those of CJK ideographs and Hangul
// syllables from the code point): over the 44,810 code points of Noto Sans
// CJK SC that costs about 3 ms once ICU has loaded its name data (some 20 ms,
// on the first search), so no index of names is kept. Glyphs that already
// match are not asked about again.
void match_unicode_names(const Font& font, const QByteArray& part, std::vector<bool>& matched) {
  char name[128];  // the longest Unicode name is 88 characters
  for (const CodePointMapping& mapping : font.unicode_map()) {
    if (matched[mapping.glyph]) continue;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(mapping.code_point), U_UNICODE_CHAR_NAME,
                                      name, sizeof name, &status);
    if (U_SUCCESS(status) && length > 0 && length < int32_t{sizeof name} &&
        std::strstr(name, part.constData()) != nullptr)
      matched[mapping.glyph] = true;
  }
}

void match_code_point(const Font& font, char32_t code_point, std::vector<bool>& matched) {
  const UnicodeMap& map = font.unicode_map();
  const auto found =
      std::lower_bound(map.begin(), map.end(), code_point,
                       [](const CodePointMapping& m, char32_t c) { return m.code_point < c; });
  if (found != map.end() && found->code_point == code_point) matched[found->glyph] = true;
}

}  // namespace

std::vector<std::uint32_t> find_glyphs(const Font& font, const GlyphNames& name_of,
                                       const QString& query) {
  const Query wanted = read_query(query);
  std::vector<bool> matched(font.glyph_count(), false);
  if (wanted.code_point) match_code_point(font, *wanted.code_point, matched);
  if (!wanted.text.isEmpty()) {
    for (std::uint32_t glyph = 0; glyph < matched.size(); ++glyph)
      if (name_of(glyph).contains(wanted.text, Qt::CaseInsensitive)) matched[glyph] = true;
    if (const std::optional<QByteArray> part = unicode_name_part(wanted.text))
      match_unicode_names(font, *part, matched);
  }

  std::vector<std::uint32_t> glyphs;
  for (std::uint32_t glyph = 0; glyph < matched.size(); ++glyph)
    if (matched[glyph]) glyphs.push_back(glyph);
  return glyphs;
}

}  // namespace glyphkiln
