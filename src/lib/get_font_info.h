#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "font.h"
#include "result.h"

namespace glyphkiln {

struct SummaryEntry {
  QString key;
  std::optional<QString> value;  // absent: the font has no such record
  friend bool operator==(const SummaryEntry&, const SummaryEntry&) = default;
};

// Twelve entries in a fixed order: Copyright, Font Name, Version, Designer,
// Style, Vendor, License (Windows Unicode BMP name records), Weight (OS/2),
// Ascent, Descent, Line Gap and Height (hhea).
using FontSummary = std::vector<SummaryEntry>;

Result<FontSummary> get_font_info(const QString& font_path);
FontSummary get_font_info(const Font& font);

// "<b>Key</b>: value<br>" for each entry, "None" for an absent one. The
// values are escaped, so that the label shows them as the font has them,
// and each of their line breaks is a "<br>".
QString summary_text(const FontSummary& summary);

}  // namespace glyphkiln
