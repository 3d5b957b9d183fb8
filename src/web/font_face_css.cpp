#include "font_face_css.h"

#include <QList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ascii_transliteration.h"
#include "tables.h"

namespace glyphkiln {
namespace {

constexpr std::uint16_t kFamilyNameId = 1;
constexpr std::uint16_t kTypographicFamilyNameId = 16;

// One axis of 'fvar' (OpenType 'fvar', VariationAxisRecord), in user units.
struct Axis {
  double min = 0, default_value = 0, max = 0;
};

double fixed_to_double(std::uint32_t fixed) {
  return static_cast<std::int32_t>(fixed) / 65536.0;
}

std::optional<Axis> find_axis(Bytes fvar, std::uint32_t axis_tag) {
  Reader reader(fvar);
  std::uint16_t major = 0, minor = 0, axes_offset = 0, reserved = 0, axis_count = 0, axis_size = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(axes_offset) ||
      !reader.read(reserved) || !reader.read(axis_count) || !reader.read(axis_size) ||
      major != 1 || axis_size < 20)
    return std::nullopt;
  for (std::uint16_t i = 0; i < axis_count; ++i) {
    std::uint32_t tag_value = 0, min = 0, default_value = 0, max = 0;
    if (!reader.seek(std::size_t{axes_offset} + std::size_t{i} * axis_size) ||
        !reader.read(tag_value) || !reader.read(min) || !reader.read(default_value) ||
        !reader.read(max))
      return std::nullopt;
    if (tag_value == axis_tag)
      return Axis{fixed_to_double(min), fixed_to_double(default_value), fixed_to_double(max)};
  }
  return std::nullopt;
}

QString number_text(double value) {
  // CSS takes plain decimals; axes hold values like 62.5 or 100.
  return QString::number(std::round(value * 1000) / 1000, 'g', 7);
}

// CSS takes weights from 1 to 1000 (CSS Fonts 4, font-weight); Chromium
// drops a descriptor beyond them and takes the face for weight 400 alone
// (document.fonts reads "normal"). An axis beyond them is declared up to
// these ends.
double css_weight(double weight) {
  return std::clamp(weight, 1.0, 1000.0);
}

QString range_text(double low, double high, const QString& unit) {
  if (low == high) return number_text(low) + unit;
  return number_text(low) + unit + QLatin1Char(' ') + number_text(high) + unit;
}

// usWidthClass 1 to 9 as the OpenType 'OS/2' table defines them.
QString stretch_of_width_class(std::uint16_t width_class) {
  constexpr double kPercent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  if (width_class < 1 || width_class > 9) return QStringLiteral("100%");
  return number_text(kPercent[width_class - 1]) + QLatin1Char('%');
}

QString weight_of_weight_class(std::uint16_t weight_class, bool bold) {
  if (weight_class == 0) return bold ? QStringLiteral("700") : QStringLiteral("400");
  // Some old tools wrote 1 to 9 for 100 to 900; CSS takes 1 to 1000.
  const int weight = weight_class < 10 ? weight_class * 100 : std::min<int>(weight_class, 1000);
  return QString::number(weight);
}

// An italic font's 'slnt' axis slants its italic letters further: the face
// stays italic. Described as "oblique 0deg 10deg" it would also answer for
// upright text, which Chromium then sets at slant 0, unlike the font's own
// italic face.
QString style_of(const std::optional<Axis>& slant, bool default_instance, bool italic,
                 bool oblique) {
  if (italic) return QStringLiteral("italic");
  // 'slnt' counts degrees clockwise as negative; CSS's oblique angle counts
  // them as positive, so a slant of -10 is "oblique 10deg".
  if (slant && !default_instance && slant->min != slant->max)
    return QStringLiteral("oblique ") + range_text(-slant->max, -slant->min, QStringLiteral("deg"));
  if (slant && slant->default_value != 0)
    return QStringLiteral("oblique ") + number_text(-slant->default_value) + QStringLiteral("deg");
  return oblique ? QStringLiteral("oblique") : QStringLiteral("normal");
}

QString name_text(const NameTable& names, std::uint16_t name_id) {
  const std::optional<NameRecord> record = preferred_name(names, name_id);
  return record ? QString::fromStdU16String(record->text).trimmed() : QString();
}

// The first of the names a face's family can be taken from: its family
// names, and for a font without them (some test suites' fonts have none)
// its full name, then its PostScript name.
QString family_name(const NameTable& names) {
  for (const std::uint16_t id :
       {kTypographicFamilyNameId, kFamilyNameId, kFullNameId, kPostScriptNameId}) {
    if (QString name = name_text(names, id); !name.isEmpty()) return name;
  }
  return {};
}

}  // namespace

Result<FontFaceDescriptors> font_face_descriptors(Bytes sfnt, const SfntDirectory& directory,
                                                  bool default_instance, const QString& family) {
  NameTable names;
  if (auto name = directory.table(sfnt, tag("name"))) {
    if (auto records = NameTable::read(*name)) names = std::move(records).value();
  }
  FontFaceDescriptors descriptors;
  descriptors.family = family.isEmpty() ? family_name(names) : family;
  if (descriptors.family.isEmpty()) return Failure{"the font has no name to take for its family"};
  descriptors.postscript_name = name_text(names, kPostScriptNameId);

  std::optional<Os2Metrics> os2;
  if (auto table = directory.table(sfnt, tag("OS/2"))) {
    if (auto metrics = read_os2(*table)) os2 = *metrics;
  }
  std::uint16_t mac_style = 0;
  if (auto head = directory.table(sfnt, tag("head"))) {
    Reader reader(*head);
    if (!reader.seek(44) || !reader.read(mac_style)) mac_style = 0;
  }
  const Bytes fvar = directory.table(sfnt, tag("fvar")).value_or(Bytes{});
  const std::optional<Axis> weight = find_axis(fvar, tag("wght"));
  const std::optional<Axis> width = find_axis(fvar, tag("wdth"));
  const std::optional<Axis> slant = find_axis(fvar, tag("slnt"));
  const std::optional<Axis> italic_axis = find_axis(fvar, tag("ital"));

  const bool bold = (mac_style & 1) != 0;
  if (weight)
    descriptors.weight = default_instance
                             ? number_text(css_weight(weight->default_value))
                             : range_text(css_weight(weight->min), css_weight(weight->max), {});
  else
    descriptors.weight = weight_of_weight_class(os2 ? os2->weight_class : 0, bold);
  if (width)
    descriptors.stretch =
        default_instance ? number_text(width->default_value) + QLatin1Char('%')
                         : range_text(width->min, width->max, QStringLiteral("%"));
  else
    descriptors.stretch = stretch_of_width_class(os2 ? os2->width_class : 5);
  const std::uint16_t selection = os2 ? os2->fs_selection : 0;
  // 'ital' is 0 upright and 1 italic (OpenType axis registry).
  const bool italic = (selection & 1) != 0 || (mac_style & 2) != 0 ||
                      (italic_axis && italic_axis->default_value >= 1);
  const bool oblique = (selection & (1 << 9)) != 0;
  descriptors.style = style_of(slant, default_instance, italic, oblique);
  if (italic_axis && !default_instance && italic_axis->min < 1 && italic_axis->max >= 1)
    descriptors.warnings.push_back(
        "the 'ital' axis runs from upright to italic, which one @font-face rule cannot say: "
        "the face is described by its default style, " +
        descriptors.style.toStdString());
  const Bytes cmap = directory.table(sfnt, tag("cmap")).value_or(Bytes{});
  descriptors.symbol = symbol_encoded(cmap);
  return descriptors;
}

std::u32string declared_code_points(const std::u32string& mapped, bool symbol) {
  if (!symbol) return mapped;
  std::u32string declared = mapped;
  for (const char32_t c : mapped)
    if (c >= 0xF000 && c <= 0xF0FF) declared += c - 0xF000;
  std::sort(declared.begin(), declared.end());
  declared.erase(std::unique(declared.begin(), declared.end()), declared.end());
  return declared;
}

QString unicode_range_text(const std::u32string& code_points) {
  QString text;
  for (std::size_t i = 0; i < code_points.size();) {
    std::size_t end = i;
    while (end + 1 < code_points.size() && code_points[end + 1] == code_points[end] + 1) ++end;
    if (!text.isEmpty()) text += QStringLiteral(", ");
    text += QStringLiteral("U+") + QString::number(code_points[i], 16).toUpper();
    if (end > i) text += QLatin1Char('-') + QString::number(code_points[end], 16).toUpper();
    i = end + 1;
  }
  return text;
}

QString css_escaped(const QString& text) {
  const QList<uint> code_points = text.toUcs4();
  // Every other white space is escaped itself, so only a space can follow.
  const auto hex_digit_or_space = [](uint c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ' ';
  };
  QString escaped;
  for (qsizetype i = 0; i < code_points.size(); ++i) {
    const uint c = code_points[i];
    if (c == '"' || c == '\\') {
      escaped += QLatin1Char('\\') + QChar(c);
    } else if (c < 0x20 || c > 0x7E) {
      // A hex escape ends at its first character that is no hex digit; a
      // space after it is taken as its end (CSS Syntax 3, 4.3.7), so one
      // goes where the next character would read as more of it.
      escaped += QLatin1Char('\\') + QString::number(c, 16);
      if (i + 1 < code_points.size() && hex_digit_or_space(code_points[i + 1]))
        escaped += QLatin1Char(' ');
    } else {
      escaped += QChar(c);
    }
  }
  return escaped;
}

QString css_string(const QString& text) {
  return QLatin1Char('"') + css_escaped(text) + QLatin1Char('"');
}

QString font_face_rule(const FontFaceDescriptors& descriptors,
                       const std::vector<FontFaceSource>& sources, const QString& unicode_range,
                       const QString& display) {
  QString rule = QStringLiteral("@font-face {\n");
  rule += QStringLiteral("  font-family: ") + css_string(descriptors.family) + QStringLiteral(";\n");
  rule += QStringLiteral("  font-style: ") + descriptors.style + QStringLiteral(";\n");
  rule += QStringLiteral("  font-weight: ") + descriptors.weight + QStringLiteral(";\n");
  rule += QStringLiteral("  font-stretch: ") + descriptors.stretch + QStringLiteral(";\n");
  if (!display.isEmpty())
    rule += QStringLiteral("  font-display: ") + display + QStringLiteral(";\n");
  rule += QStringLiteral("  src: ");
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) rule += QStringLiteral(",\n       ");
    if (sources[i].local)
      rule += QStringLiteral("local(") + css_string(sources[i].url) + QLatin1Char(')');
    else
      rule += QStringLiteral("url(") + css_string(sources[i].url) + QStringLiteral(") format(") +
              css_string(sources[i].format) + QLatin1Char(')');
  }
  rule += QStringLiteral(";\n");
  if (!unicode_range.isEmpty())
    rule += QStringLiteral("  unicode-range: ") + unicode_range + QStringLiteral(";\n");
  if (const auto& o = descriptors.overrides) {
    if (o->size_adjust != 1)
      rule += QStringLiteral("  size-adjust: ") + percentage_text(o->size_adjust) + QStringLiteral(";\n");
    rule += QStringLiteral("  ascent-override: ") + percentage_text(o->ascent) + QStringLiteral(";\n");
    rule += QStringLiteral("  descent-override: ") + percentage_text(o->descent) + QStringLiteral(";\n");
    rule += QStringLiteral("  line-gap-override: ") + percentage_text(o->line_gap) + QStringLiteral(";\n");
  }
  return rule + QStringLiteral("}\n");
}

QString percentage_text(double fraction) {
  return QString::number(std::round(fraction * 10000) / 100, 'f', 2) + QLatin1Char('%');
}

QString file_name_stem(const FontFaceDescriptors& descriptors) {
  // A font without a PostScript name is named after its family, which may
  // be in any script; file names keep to ASCII.
  const QString name = ascii_transliteration(
      descriptors.postscript_name.isEmpty() ? descriptors.family : descriptors.postscript_name);
  QString stem;
  for (const QChar c : name) {
    const bool safe = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                      c == QLatin1Char('_');
    stem += safe ? c : QLatin1Char('_');
  }
  // PostScript names are at most 63 characters; a longer one is no such name.
  stem.truncate(63);
  return stem.isEmpty() ? QStringLiteral("font") : stem;
}

}  // namespace glyphkiln
