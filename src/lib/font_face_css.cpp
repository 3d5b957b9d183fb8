/*
 * Turns a font's own tables into the text of an @font-face rule. font_face_descriptors reads
 * names, metrics and variation axes and settles each descriptor as finished CSS text, so that
 * font_face_rule only has to join strings. A weight or width axis wins over the class in 'OS/2'.
 * Apart from the family name, whatever is missing or unreadable falls back to a default instead of
 * failing. The functions share no state, and the range and file name helpers can be called on
 * their own.
 */
#include "font_face_css.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tables.h"

namespace glyphkiln {
namespace {

constexpr std::uint16_t kFamilyNameId = 1;
constexpr std::uint16_t kTypographicFamilyNameId = 16;

// One axis of 'fvar' (OpenType 'fvar', VariationAxisRecord), in user units.
struct Axis {
  double min = 0, default_value = 0, max = 0;
};

// 'fvar' stores signed 16.16 numbers, so the cast has to come before the division: 0xFFF60000
// becomes -655360 and then -10, not a large positive value.
double fixed_to_double(std::uint32_t fixed) {
  return static_cast<std::int32_t>(fixed) / 65536.0;
}

// Gives nothing for an empty table, because the first read already fails; the caller relies on
// this when the font has no 'fvar'.
std::optional<Axis> find_axis(Bytes fvar, std::uint32_t axis_tag) {
  Reader reader(fvar);
  std::uint16_t major = 0, minor = 0, axes_offset = 0, reserved = 0, axis_count = 0, axis_size = 0;
  // An axis record takes 20 bytes. A larger size is accepted, since the loop steps by the size the
  // table states.
  if (!reader.read(major) || !reader.read(minor) || !reader.read(axes_offset) ||
      !reader.read(reserved) || !reader.read(axis_count) || !reader.read(axis_size) ||
      major != 1 || axis_size < 20)
    return std::nullopt;
  for (std::uint16_t i = 0; i < axis_count; ++i) {
    std::uint32_t tag_value = 0, min = 0, default_value = 0, max = 0;
    // With an offset of 16 and a size of 20, axis 2 starts at byte 56. Widening first keeps the
    // product of two 16-bit values from overflowing int. A record cut short ends the whole search.
    if (!reader.seek(std::size_t{axes_offset} + std::size_t{i} * axis_size) ||
        !reader.read(tag_value) || !reader.read(min) || !reader.read(default_value) ||
        !reader.read(max))
      return std::nullopt;
    if (tag_value == axis_tag)
      return Axis{fixed_to_double(min), fixed_to_double(default_value), fixed_to_double(max)};
  }
  return std::nullopt;
}

// Rounding to three decimals hides the noise of 16.16 fractions, so 62.49999 is written as 62.5,
// and 'g' drops trailing zeros.
QString number_text(double value) {
  // CSS takes plain decimals; axes hold values like 62.5 or 100.
  return QString::number(std::round(value * 1000) / 1000, 'g', 7);
}

// Equal ends collapse into one value: an axis fixed at 400 gives "400", not "400 400".
QString range_text(double low, double high, const QString& unit) {
  if (low == high) return number_text(low) + unit;
  return number_text(low) + unit + QLatin1Char(' ') + number_text(high) + unit;
}

// usWidthClass 1 to 9 as the OpenType 'OS/2' table defines them.
QString stretch_of_width_class(std::uint16_t width_class) {
  constexpr double kPercent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
  // The check guards the index below as well: class 3 reads entry 2, which is 75, while 0 or 10
  // would fall outside the array and so count as normal width.
  if (width_class < 1 || width_class > 9) return QStringLiteral("100%");
  return number_text(kPercent[width_class - 1]) + QLatin1Char('%');
}

// A class of 7 gives 700, 250 stays as it is and 1200 is cut to 1000.
QString weight_of_weight_class(std::uint16_t weight_class, bool bold) {
  // The caller also passes zero when there is no readable 'OS/2' table, so here the bold bit of
  // 'head' decides.
  if (weight_class == 0) return bold ? QStringLiteral("700") : QStringLiteral("400");
  // Some old tools wrote 1 to 9 for 100 to 900; CSS takes 1 to 1000.
  const int weight = weight_class < 10 ? weight_class * 100 : std::min<int>(weight_class, 1000);
  return QString::number(weight);
}

// The first case that applies wins: a slant range, a slanted default, then the italic and oblique
// flags. Changing the sign also swaps the ends, so max is written first: an axis from -12 to -4
// gives "oblique 4deg 12deg".
QString style_of(const std::optional<Axis>& slant, bool default_instance, bool italic,
                 bool oblique) {
  // 'slnt' counts degrees clockwise as negative; CSS's oblique angle counts
  // them as positive, so a slant of -10 is "oblique 10deg".
  if (slant && !default_instance && slant->min != slant->max)
    return QStringLiteral("oblique ") + range_text(-slant->max, -slant->min, QStringLiteral("deg"));
  // Reached with a pinned font or an axis whose ends are equal. A default of zero is upright and
  // leaves the choice to the flags.
  if (slant && slant->default_value != 0)
    return QStringLiteral("oblique ") + number_text(-slant->default_value) + QStringLiteral("deg");
  if (italic) return QStringLiteral("italic");
  return oblique ? QStringLiteral("oblique") : QStringLiteral("normal");
}

// Trimming makes a name of nothing but spaces count as missing, so the caller's isEmpty() tests
// cover both cases.
QString name_text(const NameTable& names, std::uint16_t name_id) {
  const std::optional<NameRecord> record = preferred_name(names, name_id);
  return record ? QString::fromStdU16String(record->text).trimmed() : QString();
}

}  // namespace

Result<FontFaceDescriptors> font_face_descriptors(Bytes sfnt, const SfntDirectory& directory,
                                                  bool default_instance) {
  // Stays empty if the table is missing or unreadable, which then ends in the failure for a
  // missing family name.
  NameTable names;
  if (auto name = directory.table(sfnt, tag("name"))) {
    if (auto records = NameTable::read(*name)) names = std::move(records).value();
  }
  FontFaceDescriptors descriptors;
  descriptors.family = name_text(names, kTypographicFamilyNameId);
  if (descriptors.family.isEmpty()) descriptors.family = name_text(names, kFamilyNameId);
  if (descriptors.family.isEmpty()) return Failure{"the font has no family name"};
  descriptors.postscript_name = name_text(names, kPostScriptNameId);

  std::optional<Os2Metrics> os2;
  if (auto table = directory.table(sfnt, tag("OS/2"))) {
    if (auto metrics = read_os2(*table)) os2 = *metrics;
  }
  std::uint16_t mac_style = 0;
  // macStyle is at byte 44 of 'head', with bold in bit 0 and italic in bit 1. A table too short to
  // hold it counts as having neither.
  if (auto head = directory.table(sfnt, tag("head"))) {
    Reader reader(*head);
    if (!reader.seek(44) || !reader.read(mac_style)) mac_style = 0;
  }
  const Bytes fvar = directory.table(sfnt, tag("fvar")).value_or(Bytes{});
  const std::optional<Axis> weight = find_axis(fvar, tag("wght"));
  const std::optional<Axis> width = find_axis(fvar, tag("wdth"));
  const std::optional<Axis> slant = find_axis(fvar, tag("slnt"));

  const bool bold = (mac_style & 1) != 0;
  if (weight)
    descriptors.weight = default_instance ? number_text(weight->default_value)
                                          : range_text(weight->min, weight->max, {});
  else
    descriptors.weight = weight_of_weight_class(os2 ? os2->weight_class : 0, bold);
  if (width)
    descriptors.stretch =
        default_instance ? number_text(width->default_value) + QLatin1Char('%')
                         : range_text(width->min, width->max, QStringLiteral("%"));
  else
    descriptors.stretch = stretch_of_width_class(os2 ? os2->width_class : 5);
  // fsSelection marks italic in bit 0 and oblique in bit 9. For italic, the bit in either table is
  // enough.
  const std::uint16_t selection = os2 ? os2->fs_selection : 0;
  const bool italic = (selection & 1) != 0 || (mac_style & 2) != 0;
  const bool oblique = (selection & (1 << 9)) != 0;
  descriptors.style = style_of(slant, default_instance, italic, oblique);
  return descriptors;
}

QString unicode_range_text(const std::u32string& code_points) {
  QString text;
  // For U+20, U+41, U+42, U+43 the first pass writes "U+20"; the second moves end to index 3 and
  // writes "U+41-43". Empty input gives empty text, which font_face_rule takes as no descriptor.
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

QString css_string(const QString& text) {
  QString quoted = QStringLiteral("\"");
  // Works on UTF-16 units; both halves of a surrogate pair fail the tests and pass through
  // unchanged, in order.
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\') + c;
    else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
      // CSS escapes a character by its hex code and a space that ends it.
      quoted += QLatin1Char('\\') + QString::number(c.unicode(), 16) + QLatin1Char(' ');
    else
      quoted += c;
  }
  return quoted + QLatin1Char('"');
}

// Only the family, URLs and formats are quoted here. The other values go in as given, so they must
// already be valid CSS.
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
  // The order is kept because a browser takes the first source whose format it supports.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (i > 0) rule += QStringLiteral(",\n       ");
    rule += QStringLiteral("url(") + css_string(sources[i].url) + QStringLiteral(") format(") +
            css_string(sources[i].format) + QLatin1Char(')');
  }
  rule += QStringLiteral(";\n");
  if (!unicode_range.isEmpty())
    rule += QStringLiteral("  unicode-range: ") + unicode_range + QStringLiteral(";\n");
  return rule + QStringLiteral("}\n");
}

QString file_name_stem(const FontFaceDescriptors& descriptors) {
  const QString& name =
      descriptors.postscript_name.isEmpty() ? descriptors.family : descriptors.postscript_name;
  QString stem;
  // Each UTF-16 unit outside the set becomes one underscore, so a family of two Chinese characters
  // gives "__", and different names can end up with the same stem.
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
