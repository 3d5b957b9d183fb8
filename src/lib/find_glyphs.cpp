#include "find_glyphs.h"

#include <unicode/uchar.h>

#include <QRegularExpression>
#include <QStringList>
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

// How well a glyph matches, best first; kNone for no match at all.
enum Rank : std::uint8_t { kExact, kOtherCase, kPart, kNone };

// The words of a query, each to be found in one name, in any order.
QStringList words_of(const QString& text) {
  return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool has_every_word(const QString& name, const QStringList& words) {
  return std::all_of(words.begin(), words.end(), [&name](const QString& word) {
    return name.contains(word, Qt::CaseInsensitive);
  });
}

Rank name_rank(const QString& name, const QString& text, const QStringList& words) {
  if (name == text) return kExact;
  if (name.compare(text, Qt::CaseInsensitive) == 0) return kOtherCase;
  return has_every_word(name, words) ? kPart : kNone;
}

// Unicode names are upper-case ASCII, so a query with anything else in it
// can match none of them.
std::optional<std::vector<QByteArray>> unicode_name_words(const QStringList& words) {
  std::vector<QByteArray> upper;
  for (const QString& word : words) {
    const bool ascii =
        std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) return std::nullopt;
    upper.push_back(word.toUpper().toLatin1());
  }
  return upper;
}

// ICU builds each name when asked (those of CJK ideographs and Hangul
// syllables from the code point): over the 44,810 code points of Noto Sans
// CJK SC that costs about 3 ms once ICU has loaded its name data (some 20 ms,
// on the first search), so no index of names is kept. Glyphs that already
// match are not asked about again.
void match_unicode_names(const Font& font, const std::vector<QByteArray>& words,
                         std::vector<Rank>& ranks) {
  char name[128];  // the longest Unicode name is 88 characters
  for (const CodePointMapping& mapping : font.unicode_map()) {
    if (ranks[mapping.glyph] != kNone) continue;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_charName(static_cast<UChar32>(mapping.code_point), U_UNICODE_CHAR_NAME,
                                      name, sizeof name, &status);
    if (!U_SUCCESS(status) || length <= 0 || length >= int32_t{sizeof name}) continue;
    const bool all = std::all_of(words.begin(), words.end(), [&name](const QByteArray& word) {
      return std::strstr(name, word.constData()) != nullptr;
    });
    if (all) ranks[mapping.glyph] = kPart;
  }
}

void match_code_point(const Font& font, char32_t code_point, std::vector<Rank>& ranks) {
  const UnicodeMap& map = font.unicode_map();
  const auto found =
      std::lower_bound(map.begin(), map.end(), code_point,
                       [](const CodePointMapping& m, char32_t c) { return m.code_point < c; });
  if (found != map.end() && found->code_point == code_point) ranks[found->glyph] = kExact;
}

void match_text(const Font& font, const GlyphNames& name_of, const QString& text,
                std::vector<Rank>& ranks) {
  const QStringList words = words_of(text);
  for (std::uint32_t glyph = 0; glyph < ranks.size(); ++glyph)
    ranks[glyph] = std::min(ranks[glyph], name_rank(name_of(glyph), text, words));
  if (const std::optional<std::vector<QByteArray>> upper = unicode_name_words(words))
    match_unicode_names(font, *upper, ranks);
}

}  // namespace

GlyphMatches find_glyphs(const Font& font, const GlyphNames& name_of, const QString& query) {
  const Query wanted = read_query(query);
  std::vector<Rank> ranks(font.glyph_count(), kNone);
  if (wanted.code_point) match_code_point(font, *wanted.code_point, ranks);
  if (!wanted.text.isEmpty()) match_text(font, name_of, wanted.text, ranks);

  GlyphMatches matches;
  for (const Rank rank : {kExact, kOtherCase, kPart}) {
    for (std::uint32_t glyph = 0; glyph < ranks.size(); ++glyph)
      if (ranks[glyph] == rank) matches.glyphs.push_back(glyph);
    if (rank != kPart) matches.whole = matches.glyphs.size();
  }
  return matches;
}

}  // namespace glyphkiln
