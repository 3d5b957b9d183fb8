/*
 * Builds the glyph table's records, one for each glyph in ID order, pairing its name with its
 * lowest code point.
 */
#include "get_unicode_glyphs.h"

namespace glyphkiln {

// Lower-case and without padding: U+6C38 gives "0x6c38" and U+41 gives "0x41".
QString code_point_text(char32_t code_point) {
  return QStringLiteral("0x") + QString::number(static_cast<uint>(code_point), 16);
}

Result<std::vector<GlyphRecord>> get_unicode_glyphs(const QString& font_path) {
  auto font = Font::open(font_path);
  if (!font) return Failure{font.reason()};
  return get_unicode_glyphs(*font);
}

std::vector<GlyphRecord> get_unicode_glyphs(const FontPtr& font) {
  const std::vector<char32_t> lowest = font->lowest_code_points();
  std::vector<std::string> names = font->glyph_names();
  std::vector<GlyphRecord> records;
  records.reserve(names.size());
  // The glyph ID indexes both lists, so lowest must be at least as long as names.
  for (std::uint32_t glyph = 0; glyph < names.size(); ++glyph) {
    GlyphRecord record{QString::fromStdString(names[glyph]), std::nullopt,
                       GlyphHandle{font, glyph}};
    // A glyph that no code point maps to keeps an empty unicode field.
    if (lowest[glyph] != Font::kNoCodePoint) record.unicode = code_point_text(lowest[glyph]);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace glyphkiln
