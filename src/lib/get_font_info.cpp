/*
 * Collects a font's names and main metrics as a list of keys and values, and renders such a list
 * as rich text. The path overload only opens the font and hands it to the other one. Entries are
 * added in display order, and summary_text keeps that order.
 */
#include "get_font_info.h"

#include <array>

namespace glyphkiln {

Result<FontSummary> get_font_info(const QString& font_path) {
  auto font = Font::open(font_path);
  if (!font) return Failure{font.reason()};
  return get_font_info(**font);
}

FontSummary get_font_info(const Font& font) {
  constexpr std::uint16_t kWindows = 3;
  constexpr std::uint16_t kUnicodeBmp = 1;
  struct NameKey {
    const char* key;
    std::uint16_t name_id;
  };
  // The array's order is the display order, which is why the name IDs are not sorted.
  constexpr std::array<NameKey, 7> kNames{{{"Copyright", 0},
                                           {"Font Name", 1},
                                           {"Version", 5},
                                           {"Designer", 9},
                                           {"Style", 2},
                                           {"Vendor", 8},
                                           {"License", 13}}};
  FontSummary summary;
  for (const NameKey& name : kNames) {
    // A missing record still adds its entry, without a value, so positions and the entry count
    // stay the same for every font.
    const std::optional<NameRecord> record = font.find_name(name.name_id, kWindows, kUnicodeBmp);
    summary.push_back(
        {QString::fromLatin1(name.key),
         record ? std::optional(QString::fromStdU16String(record->text)) : std::nullopt});
  }
  const HheaMetrics& hhea = font.hhea();
  auto number = [](long value) { return std::optional(QString::number(value)); };
  summary.push_back(
      {QStringLiteral("Weight"), font.os2() ? number(font.os2()->weight_class) : std::nullopt});
  summary.push_back({QStringLiteral("Ascent"), number(hhea.ascent)});
  summary.push_back({QStringLiteral("Descent"), number(hhea.descent)});
  summary.push_back({QStringLiteral("Line Gap"), number(hhea.line_gap)});
  // Descent is normally negative, so subtracting it adds its depth: 900, -200 and a gap of 50 give
  // 1150. The sum is done in long to leave room beyond 16 bits.
  summary.push_back(
      {QStringLiteral("Height"), number(long{hhea.ascent} - hhea.descent + hhea.line_gap)});
  return summary;
}

namespace {

// A value is the font's own text: "Ann Smith <ann@example.com>" or a
// licence's "<https://...>" must show as written, not vanish as unknown
// tags. Its line breaks become the rich text's, which would otherwise fold
// them into spaces.
QString rich_value(const QString& value) {
  // Escaping must come first, or the <br> tags added below would be escaped too.
  QString escaped = value.toHtmlEscaped();
  // The pair goes before its single characters, otherwise one Windows line break would become two.
  escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  escaped.replace(u'\n', QStringLiteral("<br>"));
  escaped.replace(u'\r', QStringLiteral("<br>"));
  return escaped;
}

}  // namespace

QString summary_text(const FontSummary& summary) {
  QString text;
  for (const SummaryEntry& entry : summary)
    text += QStringLiteral("<b>") + entry.key + QStringLiteral("</b>: ") +
            rich_value(entry.value.value_or(QStringLiteral("None"))) + QStringLiteral("<br>");
  return text;
}

}  // namespace glyphkiln
