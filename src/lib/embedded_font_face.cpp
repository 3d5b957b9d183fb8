#include "embedded_font_face.h"

#include "container.h"
#include "font_face_css.h"
#include "font_to_base64.h"
#include "tables.h"

namespace glyphkiln {

Result<EmbeddedFontFace> embedded_font_face(const FontSource& source, const Font& font) {
  auto descriptors = font_face_descriptors(font.sfnt(), font.directory());
  if (!descriptors) return Failure{descriptors.reason()};
  Result<QString> base64 = font_to_base64(source);
  if (!base64) return Failure{base64.reason()};
  // The URL holds the file as stored, except a face of a collection, which
  // is a plain font of its own (see font_to_base64).
  const Container container = source.face ? Container::Sfnt : font.container();
  const bool cff = font.directory().has(tag("CFF ")) || font.directory().has(tag("CFF2"));
  QString media_type = cff ? QStringLiteral("font/otf") : QStringLiteral("font/ttf");
  QString format = cff ? QStringLiteral("opentype") : QStringLiteral("truetype");
  if (container == Container::Woff2) {
    media_type = QStringLiteral("font/woff2");
    format = QStringLiteral("woff2");
  } else if (container == Container::Woff) {
    media_type = QStringLiteral("font/woff");
    format = QStringLiteral("woff");
  }
  std::u32string code_points;  // the map is sorted, each code point once
  for (const CodePointMapping& mapping : font.unicode_map()) code_points += mapping.code_point;

  const QString url = QStringLiteral("data:%1;base64,%2").arg(media_type, *base64);
  EmbeddedFontFace embedded;
  // Nothing is fetched, so there is no wait for font-display to shape.
  embedded.css = font_face_rule(*descriptors, {{url, format}}, unicode_range_text(code_points), {});
  const auto padding = static_cast<std::size_t>(base64->endsWith(QStringLiteral("==")) ? 2
                                                : base64->endsWith(QLatin1Char('=')) ? 1
                                                                                      : 0);
  embedded.font_bytes = static_cast<std::size_t>(base64->size()) / 4 * 3 - padding;
  return embedded;
}

}  // namespace glyphkiln
