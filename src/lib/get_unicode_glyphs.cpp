#include "get_unicode_glyphs.h"

namespace glyphkiln {

QString code_point_text(char32_t code_point) {
  return QStringLiteral("0x") + QString::number(static_cast<uint>(code_point), 16);
}

Result<std::vector<GlyphRecord>> get_unicode_glyphs(const QString& font_path) {
  auto font = Font::open(font_path);
  if (!font) return Failure{font.reason()};
  return get_unicode_glyphs(*font);
}

std::vector<GlyphRecord> get_unicode_glyphs(const FontPtr& font) {
  // The map is sorted by code point, so the first mapping seen for a glyph
  // is its lowest code point: one pass builds the reverse map.
  constexpr char32_t kUnmapped = 0xFFFFFFFF;
  std::vector<char32_t> lowest(font->glyph_count(), kUnmapped);
  for (const CodePointMapping& mapping : font->unicode_map())
    if (lowest[mapping.glyph] == kUnmapped) lowest[mapping.glyph] = mapping.code_point;

  std::vector<std::string> names = font->glyph_names();
  std::vector<GlyphRecord> records;
  records.reserve(names.size());
  for (std::uint32_t glyph = 0; glyph < names.size(); ++glyph) {
    GlyphRecord record{QString::fromStdString(names[glyph]), std::nullopt,
                       GlyphHandle{font, glyph}};
    if (lowest[glyph] != kUnmapped) record.unicode = code_point_text(lowest[glyph]);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace glyphkiln
