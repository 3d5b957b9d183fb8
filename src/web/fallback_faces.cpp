#include "fallback_faces.h"

namespace glyphkiln {

FallbackChoice fallback_choice_from_text(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("auto")) return {};
  if (t == QLatin1String("sans")) return {FallbackChoice::Mode::Sans, {}};
  if (t == QLatin1String("serif")) return {FallbackChoice::Mode::Serif, {}};
  if (t == QLatin1String("mono")) return {FallbackChoice::Mode::Mono, {}};
  if (t == QLatin1String("none")) return {FallbackChoice::Mode::None, {}};
  return {FallbackChoice::Mode::File, text};
}

QString fallback_choice_text(const FallbackChoice& choice) {
  switch (choice.mode) {
    case FallbackChoice::Mode::Auto: return QStringLiteral("auto");
    case FallbackChoice::Mode::Sans: return QStringLiteral("sans");
    case FallbackChoice::Mode::Serif: return QStringLiteral("serif");
    case FallbackChoice::Mode::Mono: return QStringLiteral("mono");
    case FallbackChoice::Mode::None: return QStringLiteral("none");
    case FallbackChoice::Mode::File: return choice.file;
  }
  return {};
}

Result<FallbackResult> fallback_face(Bytes, const SfntDirectory&, const FontFaceDescriptors&,
                                     const FallbackChoice&, const std::u32string&) {
  return FallbackResult{};
}

std::optional<MetricOverrides> web_font_line_overrides(const LineMetrics&) { return std::nullopt; }

QString fallback_css(const FallbackFace&, const FontFaceDescriptors&) { return {}; }

QString font_family_stack(const QString& family, const FallbackResult& fallback) {
  QString stack = css_string(family);
  if (fallback.face) stack += QStringLiteral(", ") + css_string(fallback.face->family);
  return stack + QStringLiteral(", ") + fallback.generic;
}

}  // namespace glyphkiln
