/*
 * Builds the text documents of a web font kit: its stylesheet, a JSON manifest and an HTML
 * preview, with the file names for them. The functions read a finished KitContents without
 * changing it and return strings or bytes. Both stylesheet and preview walk faces, then slices,
 * then fallback rules, and take the font stack from one place, so they name the same families.
 * Reading goes the other way: a manifest found later is parsed back into the paths the kit may
 * claim, filtered by a pattern that must keep step with the names made here.
 */
#include "kit_documents.h"

#include <QChar>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

#include "ascii_transliteration.h"
#include "data_size.h"
#include "language_cover.h"

namespace glyphkiln {
namespace {

// Double quotes are escaped along with the angle brackets and ampersand, so the result fits a
// double-quoted attribute as well as element text.
QString html_escaped(const QString& text) { return text.toHtmlEscaped(); }

// The C locale is fixed, so the same kit gives the same size text whatever the locale of the
// machine that makes it.
QString size_text(std::size_t bytes) {
  return data_size_text(bytes, QLocale::c());
}

// The files of a slice are alternatives for one rule, of which a browser loads one, so their sizes
// are not added up. The first file stands for the slice; a slice without files counts as 0.
std::size_t slice_bytes(const KitSlice& slice) {
  return slice.files.empty() ? 0 : slice.files.front().bytes;
}

// Tells whether a character can be seen in a sample without a neighbour. Controls, spaces and
// unassigned code points would leave a gap or a box, and combining marks need a base letter to sit
// on. Private use characters fall to the default and count as visible.
bool shows_alone(char32_t code_point) {
  switch (QChar::category(code_point)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Mark_SpacingCombining:
      return false;
    default:
      return true;
  }
}

// An element's own descriptor values within the face's ranges: a
// variable face declares "100 900", an element asks for one weight.
QString first_value(const QString& descriptor) { return descriptor.section(QLatin1Char(' '), 0, 0); }

// Turns the descriptors of a face, which may be ranges, into the single values an element's style
// needs. The family is HTML-escaped here because css_string's quotes would otherwise end the style
// attribute, so callers insert the result as it is and must not escape it again.
QString element_style(const FontFaceDescriptors& d) {
  QString style = d.style;
  // Two spaces mean an angle range, and its second angle is kept: "oblique 0deg 12deg" becomes
  // "oblique 12deg". A style with a single angle has one space and passes through untouched.
  if (style.startsWith(QStringLiteral("oblique ")) && style.count(QLatin1Char(' ')) == 2)
    style = QStringLiteral("oblique ") + style.section(QLatin1Char(' '), 2, 2);
  QString weight = first_value(d.weight);
  if (d.weight.contains(QLatin1Char(' '))) {
    // Picks the weight nearest to 400 inside the range: "100 900" gives 400, "500 900" gives 500,
    // "100 300" gives 300. std::clamp requires that the low end not exceed the high one.
    const double low = weight.toDouble(), high = d.weight.section(QLatin1Char(' '), 1).toDouble();
    weight = QString::number(std::clamp(400.0, low, high));
  }
  QString stretch = first_value(d.stretch);
  if (d.stretch.contains(QLatin1Char(' '))) {
    const double low = stretch.chopped(1).toDouble();
    const double high = d.stretch.section(QLatin1Char(' '), 1).chopped(1).toDouble();
    stretch = QString::number(std::clamp(100.0, low, high)) + QLatin1Char('%');
  }
  // One arg call with all four strings replaces the markers in a single pass, so a "%2" inside a
  // family name is not taken for a marker.
  return QStringLiteral("font-family: %1; font-weight: %2; font-style: %3; font-stretch: %4")
      .arg(css_string(d.family).toHtmlEscaped(), weight, style, stretch);
}

// True when the slices of the face together cover every character of the text, spaces included.
// The characters may be spread over several slices, so their code points are first merged into one
// set. An empty text is always covered.
bool maps_all(const KitFace& face, const QString& text) {
  std::set<char32_t> mapped;
  for (const KitSlice& slice : face.slices) mapped.insert(slice.code_points.begin(), slice.code_points.end());
  for (const char32_t c : text.toStdU32String())
    if (!mapped.count(c)) return false;
  return true;
}

QString face_title(const KitFace& face) {
  const FontFaceDescriptors& d = face.descriptors;
  const QString name = d.postscript_name.isEmpty() ? d.family : d.postscript_name;
  return QStringLiteral("%1 — weight %2, %3, stretch %4").arg(name, d.weight, d.style, d.stretch);
}

// Short enough for the styles to stand side by side.
QString face_sample(const KitFace& face) {
  // The Latin sample is used whole or not at all, as one missing letter would be drawn from
  // another font. Otherwise up to 12 visible characters of the first slice stand in, and a face
  // without slices gets an empty sample.
  const QString latin = QStringLiteral("Hamburgefonstiv 0123");
  if (maps_all(face, latin)) return latin;
  return face.slices.empty() ? QString() : sample_text(face.slices.front().code_points, 12);
}

QString styles_section(const KitContents& kit) {
  QString html = QStringLiteral("<h2>Styles</h2>\n<div class=\"styles\">\n");
  for (const KitFace& face : kit.faces) {
    html += QStringLiteral("<figure><figcaption>%1</figcaption><p class=\"sample\" style=\"%2\">%3</p></figure>\n")
                .arg(html_escaped(face_title(face)), element_style(face.descriptors),
                     html_escaped(face_sample(face)));
  }
  return html + QStringLiteral("</div>\n");
}

// What a slice declares and no other slice owns: its sample, not the
// letters it shares with another slice for their marks.
std::u32string own_characters(const KitSlice& slice) {
  std::u32string own;
  // std::set_difference needs both strings in ascending code point order, and its result keeps
  // that order. With code points "ABC" and "B" shared, "AC" is left; a slice whose characters are
  // all shared gives an empty string.
  std::set_difference(slice.code_points.begin(), slice.code_points.end(), slice.shared.begin(), slice.shared.end(),
                      std::back_inserter(own));
  return own;
}

// The total adds one file per slice through slice_bytes, so a kit that offers two formats does not
// count its characters twice.
QString face_section(const KitFace& face) {
  std::size_t total = 0;
  for (const KitSlice& slice : face.slices) total += slice_bytes(slice);
  QString html = QStringLiteral("<h2>%1</h2>\n<p>From %2: %3 slices, %4 in all.</p>\n")
                     .arg(html_escaped(face_title(face)), html_escaped(face.source_name))
                     .arg(face.slices.size())
                     .arg(size_text(total));
  const QString pangram = QStringLiteral("The quick brown fox jumps over the lazy dog");
  const QString style = element_style(face.descriptors);
  // The pangram is left out unless the face maps all of it, since a browser would fill the missing
  // letters from another font and misrepresent the face.
  if (maps_all(face, pangram))
    html += QStringLiteral("<p class=\"pangram\" style=\"%1\">%2</p>\n").arg(style, pangram);
  html += QStringLiteral(
      "<table>\n<tr><th>Slice</th><th>Characters</th><th>Size</th><th>Sample</th></tr>\n");
  for (const KitSlice& slice : face.slices) {
    // The character count includes the shared code points, while the sample shows the slice's own,
    // so the two can differ even for a small slice. The samples stop at 48 characters.
    html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td class=\"sample\" style=\"%4\">%5</td></tr>\n")
                .arg(html_escaped(QString::fromStdString(slice.label)))
                .arg(slice.code_points.size())
                .arg(size_text(slice_bytes(slice)), style,
                     html_escaped(sample_text(own_characters(slice), 48)));
  }
  html += QStringLiteral("</table>\n");
  // The slice table is already closed here, so returning early still leaves whole HTML.
  if (face.languages.empty()) return html;
  html += QStringLiteral(
      "<p>Languages whose letters the kit draws whole (ICU's exemplar characters), by the slices "
      "a page of them loads:</p>\n<table class=\"languages\">\n<tr><th>Slices</th><th>Languages</th></tr>\n");
  for (const LanguageCover& cover : face.languages) {
    QStringList slices, names;
    for (const std::string& label : cover.slices) slices << QString::fromStdString(label);
    for (const std::string& code : cover.languages) names << QString::fromStdString(language_name(code));
    html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>\n")
                .arg(html_escaped(slices.join(QStringLiteral(", "))), html_escaped(names.join(QStringLiteral(", "))));
  }
  return html + QStringLiteral("</table>\n");
}

// Text from a font's names inside a CSS comment, which "*/" would end. A
// comment has no escapes; its text is written as a string's would be, so
// that the file stays ASCII and the family reads as in the rules below it.
QString comment_safe(const QString& text) {
  return css_escaped(text).replace(QStringLiteral("*/"), QStringLiteral("* /"));
}

// Code points are stored as plain numbers, "A" as 65, in the order given.
QJsonArray code_point_array(const std::u32string& code_points) {
  QJsonArray array;
  for (const char32_t c : code_points) array.append(static_cast<qint64>(c));
  return array;
}

QJsonArray text_array(const std::vector<std::string>& lines) {
  QJsonArray array;
  for (const std::string& line : lines) array.append(QString::fromStdString(line));
  return array;
}

// Each example is a short run of characters and goes in as text, not as numbers like the code
// points elsewhere in the manifest.
QJsonArray given_up_array(const std::vector<GivenUpPairs>& given_up) {
  QJsonArray array;
  for (const GivenUpPairs& pairs : given_up) {
    QJsonArray examples;
    for (const std::u32string& example : pairs.examples)
      examples.append(QString::fromUcs4(example.data(), static_cast<qsizetype>(example.size())));
    array.append(QJsonObject{{QStringLiteral("letters"), QString::fromStdString(pairs.letters)},
                             {QStringLiteral("partners"), QString::fromStdString(pairs.partners)},
                             {QStringLiteral("pairs"), static_cast<qint64>(pairs.pairs)},
                             {QStringLiteral("tested"), static_cast<qint64>(pairs.tested)},
                             {QStringLiteral("examples"), examples}});
  }
  return array;
}

// The manifest keeps the language codes as they are; the preview runs them through language_name
// for people to read.
QJsonArray languages_array(const std::vector<LanguageCover>& languages) {
  QJsonArray array;
  for (const LanguageCover& cover : languages)
    array.append(QJsonObject{{QStringLiteral("slices"), text_array(cover.slices)},
                             {QStringLiteral("languages"), text_array(cover.languages)}});
  return array;
}

// The same characters appear twice, as a CSS range and as a list of numbers. Both come from
// code_points, so they agree. The files keep their order, which is also the order of the sources
// in the stylesheet.
QJsonObject slice_object(const KitSlice& slice) {
  QJsonArray files;
  for (const KitSliceFile& file : slice.files)
    files.append(QJsonObject{{QStringLiteral("path"), file.path},
                             {QStringLiteral("format"), file.format},
                             {QStringLiteral("bytes"), static_cast<qint64>(file.bytes)}});
  return QJsonObject{{QStringLiteral("label"), QString::fromStdString(slice.label)},
                     {QStringLiteral("unicode_range"), unicode_range_text(slice.code_points)},
                     {QStringLiteral("code_points"), code_point_array(slice.code_points)},
                     {QStringLiteral("shared"), code_point_array(slice.shared)},
                     {QStringLiteral("hinting"), code_point_array(slice.hinting)},
                     {QStringLiteral("files"), files}};
}

QJsonValue fallback_object(const KitFace& face) {
  // A face without a fallback gets a JSON null, so the key is still present in the manifest.
  if (!face.fallback.face) return QJsonValue();
  const FallbackFace& fallback = *face.fallback.face;
  QJsonArray rules;
  for (const FallbackRule& rule : fallback.rules) {
    const MetricOverrides& o = rule.overrides;
    // Turns a fraction into a percentage rounded to two decimals: 1.07314 becomes 10731.4, rounds
    // to 10731 and ends as 107.31.
    const auto percent = [](double fraction) { return std::round(fraction * 10000) / 100; };
    // An empty weight in a rule means the face's own weight, which is filled in here so that a
    // reader of the manifest need not know that convention. An empty unicode_range is written as
    // it is.
    rules.append(QJsonObject{{QStringLiteral("measured"), rule.measured},
                             {QStringLiteral("local"), QJsonArray::fromStringList(rule.local_names)},
                             {QStringLiteral("size_adjust"), percent(o.size_adjust)},
                             {QStringLiteral("ascent_override"), percent(o.ascent)},
                             {QStringLiteral("descent_override"), percent(o.descent)},
                             {QStringLiteral("line_gap_override"), percent(o.line_gap)},
                             {QStringLiteral("unicode_range"), rule.unicode_range},
                             {QStringLiteral("font_weight"), rule.weight.isEmpty() ? face.descriptors.weight : rule.weight}});
  }
  const LineMetrics& m = fallback.web_metrics;
  return QJsonObject{{QStringLiteral("family"), fallback.family},
                     {QStringLiteral("generic"), fallback.generic},
                     {QStringLiteral("weights"), fallback.weights_source},
                     {QStringLiteral("units_per_em"), m.units_per_em},
                     {QStringLiteral("ascent"), m.ascent},
                     {QStringLiteral("descent"), m.descent},
                     {QStringLiteral("line_gap"), m.line_gap},
                     {QStringLiteral("rules"), rules}};
}

// Each page's characters the face lacks, as the page was named.
QJsonArray lacking_array(const std::vector<PageLack>& lacks) {
  QJsonArray array;
  for (const PageLack& lack : lacks)
    array.append(QJsonObject{{QStringLiteral("page"), lack.page},
                             {QStringLiteral("code_points"), code_point_array(lack.characters)}});
  return array;
}

QJsonObject face_object(const KitFace& face) {
  QJsonArray slices;
  for (const KitSlice& slice : face.slices) slices.append(slice_object(slice));
  const FontFaceDescriptors& d = face.descriptors;
  // A missing face index becomes null, which keeps it apart from index 0.
  return QJsonObject{
      {QStringLiteral("source"), face.source_name},
      {QStringLiteral("face_index"),
       face.face_index ? QJsonValue(static_cast<qint64>(*face.face_index)) : QJsonValue()},
      {QStringLiteral("postscript_name"), d.postscript_name},
      {QStringLiteral("font_weight"), d.weight},
      {QStringLiteral("font_style"), d.style},
      {QStringLiteral("font_stretch"), d.stretch},
      {QStringLiteral("slicing"), QString::fromLatin1(slicing_name(face.slicing))},
      {QStringLiteral("slices"), slices},
      {QStringLiteral("notes"), text_array(face.notes)},
      {QStringLiteral("warnings"), text_array(face.warnings)},
      {QStringLiteral("given_up"), given_up_array(face.given_up)},
      {QStringLiteral("languages"), languages_array(face.languages)},
      {QStringLiteral("lacking"), lacking_array(face.lacking)},
      {QStringLiteral("font_family"), font_family_stack(d.family, face.fallback)},
      {QStringLiteral("fallback"), fallback_object(face)}};
}

}  // namespace

// Lowercase letters and digits are kept, and each run of other characters becomes one "-", with
// none at the start: "Noto Sans (SC)" gives "noto-sans-sc.css". The 63 characters allowed for the
// stem are also the limit in read_kit_manifest's pattern; a longer stem would make a kit fail to
// recognise its own stylesheet.
QString css_file_name(const QString& family) {
  QString stem;
  for (const QChar c : ascii_transliteration(family).toLower()) {
    if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      stem += c;
    else if (!stem.isEmpty() && !stem.endsWith(QLatin1Char('-')))
      stem += QLatin1Char('-');
  }
  // Cut to length first: a cut can end on a '-' too.
  stem.truncate(63);
  while (stem.endsWith(QLatin1Char('-'))) stem.chop(1);
  // A family with no letter or digit left after transliteration would give a bare ".css", so
  // "fonts" takes its place.
  return (stem.isEmpty() ? QStringLiteral("fonts") : stem) + QStringLiteral(".css");
}

// completeBaseName drops any folder and the text from the last dot on, so "noto-sans.css" gives
// "noto-sans.glyphkiln-kit.json" and kits with different stylesheets can share a folder.
QString kit_manifest_name(const QString& css_name) {
  return QFileInfo(css_name).completeBaseName() + QStringLiteral(".glyphkiln-kit.json");
}

// The ending must go on matching the preview alternative of the pattern in read_kit_manifest, or
// an earlier preview would no longer be claimed.
QString kit_preview_name(const QString& css_name) {
  return QFileInfo(css_name).completeBaseName() + QStringLiteral("-preview.html");
}

QString kit_font_family(const KitContents& kit) {
  // Every face of a kit names the same fallback family; the first face
  // that has one, or else the first face, gives the stack.
  for (const KitFace& face : kit.faces)
    if (face.fallback.face) return font_family_stack(kit.family, face.fallback);
  // A kit without faces passes an empty FallbackResult, since front() on an empty vector is
  // undefined.
  return font_family_stack(kit.family, kit.faces.empty() ? FallbackResult{} : kit.faces.front().fallback);
}

QString kit_css(const KitContents& kit) {
  // ASCII alone, so no encoding a page or a server gives can misread it;
  // @charset says the same, first, where a browser looks for it.
  QString css = QStringLiteral(
                    "@charset \"UTF-8\";\n"
                    "/* %1: web font kit made by glyphkiln-kit. Each rule serves the\n"
                    "   characters of its unicode-range; a browser fetches a file only\n"
                    "   when the page uses one of them.\n"
                    "   Use: font-family: %2;\n"
                    "   The \"Fallback\" rules size local fonts to this font's widths and\n"
                    "   heights, so the page does not move when the font arrives. */\n")
                    .arg(comment_safe(kit.family),
                         // already a CSS value, escaped and in ASCII
                         kit_font_family(kit).replace(QStringLiteral("*/"), QStringLiteral("* /")));
  for (const KitFace& face : kit.faces) {
    for (const KitSlice& slice : face.slices) {
      std::vector<FontFaceSource> sources;
      // The files go in as alternatives of one rule, and a browser takes the first whose format it
      // supports, so the preferred format has to come first in the slice.
      for (const KitSliceFile& file : slice.files) sources.push_back({file.path, file.format});
      css += QStringLiteral("\n/* %1, %2 */\n")
                 .arg(file_name_stem(face.descriptors),
                      comment_safe(QString::fromStdString(slice.label)));
      // The range holds every code point the slice declares, shared ones too, unlike the samples
      // in the preview.
      css += font_face_rule(face.descriptors, sources, unicode_range_text(slice.code_points),
                            kit.display);
    }
    // The rules for local fonts follow the slices of their face. Names of measured fonts come from
    // outside the kit, so they pass through comment_safe before they enter a comment.
    if (const auto& fallback = face.fallback.face) {
      QStringList measured;
      for (const FallbackRule& rule : fallback->rules) measured << rule.measured;
      css += QStringLiteral("\n/* %1, fallback: %2 */\n")
                 .arg(file_name_stem(face.descriptors), comment_safe(measured.join(QStringLiteral(", "))));
      css += fallback_css(*fallback, face.descriptors);
    }
  }
  return css;
}

// The file list comes from the caller and is not worked out from the faces; it is what
// read_kit_manifest later reads back. QJsonObject sorts its keys, so the order written here does
// not show in the output.
QByteArray kit_manifest(const KitContents& kit, const QStringList& files) {
  QJsonArray faces;
  for (const KitFace& face : kit.faces) faces.append(face_object(face));
  const QJsonObject manifest{{QStringLiteral("generator"), QStringLiteral("glyphkiln-kit")},
                             {QStringLiteral("version"), kKitManifestVersion},
                             {QStringLiteral("family"), kit.family},
                             {QStringLiteral("css"), kit.css_name},
                             {QStringLiteral("preview"), kit_preview_name(kit.css_name)},
                             {QStringLiteral("faces"), faces},
                             {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
  return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

KitManifestClaims read_kit_manifest(const QByteArray& manifest) {
  // The names the kit writes, and nothing else: no folder but fonts/, no
  // "..", no other extension.
  static const QRegularExpression kOurs(QStringLiteral(
      "^(?:[a-z0-9-]{1,63}\\.css|[a-z0-9-]{1,63}\\.preload\\.json|(?:[a-z0-9-]{1,63}-)?preview\\.html|"
      "fonts/[A-Za-z0-9_-]{1,100}\\.woff2?)$"));
  // Input that is not JSON, or not an object at the top, gives an empty object. The generator
  // check below then fails and the claims come back with no files.
  const QJsonObject object = QJsonDocument::fromJson(manifest).object();
  KitManifestClaims claims;
  claims.ours = object.value(QStringLiteral("generator")).toString() == QStringLiteral("glyphkiln-kit");
  if (!claims.ours) return claims;
  // A version that is missing or not a whole number reads as 0.
  claims.version = object.value(QStringLiteral("version")).toInt(0);
  const QString css = object.value(QStringLiteral("css")).toString();
  // The pattern also admits previews, preload lists and fonts, so the ending is tested as well
  // before a name is accepted as the stylesheet.
  if (kOurs.match(css).hasMatch() && css.endsWith(QStringLiteral(".css"))) claims.css = css;
  for (const QJsonValue& value : object.value(QStringLiteral("files")).toArray()) {
    const QString path = value.toString();
    // A path that does not match is dropped and the rest are kept: "fonts/a.woff2" stays,
    // "../a.css" goes. An entry that is not a string reads as empty text and is dropped too. The
    // manifest's own name does not match either, so it is not among the claims.
    if (kOurs.match(path).hasMatch()) claims.files.append(path);
  }
  return claims;
}

// Takes the first visible characters, in the order given, up to the count. The count is in code
// points, so an ideograph outside the BMP counts once though it takes two QChars. Skipped
// characters do not use up the count.
QString sample_text(const std::u32string& code_points, int count) {
  std::u32string sample;
  for (const char32_t c : code_points) {
    if (static_cast<int>(sample.size()) >= count) break;
    if (shows_alone(c)) sample += c;
  }
  return QString::fromStdU32String(sample);
}

// The stack a page sets, and the fallback family beside the font in the
// same paragraph: where their lines end alike, a page will not move when
// the font arrives.
QString fallback_section(const KitContents& kit) {
  const QString stack = kit_font_family(kit);
  QString html = QStringLiteral("<h2>Fallback</h2>\n<p>Set text with <code>font-family: %1</code>.</p>\n")
                     .arg(html_escaped(stack));
  const KitFace* face = nullptr;
  // Picks the first face with a fallback, the same one kit_font_family uses, so the stack shown
  // above and the rules described below belong together.
  for (const KitFace& f : kit.faces)
    if (f.fallback.face && !face) face = &f;
  if (!face) {
    // Without any fallback the section ends with the note of the first face, or an empty paragraph
    // for a kit without faces.
    const std::string note = kit.faces.empty() ? std::string() : kit.faces.front().fallback.note;
    return html + QStringLiteral("<p>%1</p>\n").arg(html_escaped(QString::fromStdString(note)));
  }
  const FallbackFace& fallback = *face->fallback.face;
  html += QStringLiteral(
              "<p>Until the font arrives, a page paints in the last local font below that a visitor "
              "has, sized to this font's heights and to its widths as %1 uses its characters. The "
              "same paragraph in both:</p>\n")
              .arg(html_escaped(fallback.weights_source));
  QString paragraph = QStringLiteral(
      "Typography is the craft of arranging type so that written language is legible, readable "
      "and appealing when displayed. A page should not move when its font arrives.");
  // A CJK face (its Latin letters have rules of their own) shows its
  // commonest ideographs, as does a face without the English letters.
  const bool cjk = std::any_of(fallback.rules.begin(), fallback.rules.end(),
                               [](const FallbackRule& rule) { return !rule.unicode_range.isEmpty(); });
  // This case comes first because the branch below calls front() on the slices.
  if (face->slices.empty()) {
    paragraph.clear();
  } else if (cjk || !maps_all(*face, paragraph)) {
    // own_characters keeps ascending order, so testing the first character tests the whole slice:
    // one that also holds a Latin letter of its own starts below U+2E80 and is passed over.
    const auto ideographic = std::find_if(face->slices.begin(), face->slices.end(), [](const KitSlice& slice) {
      const std::u32string own = own_characters(slice);
      return !own.empty() && own.front() >= 0x2E80;
    });
    // A CJK face with no such slice falls back to its first one. Both sides refer to slices inside
    // the kit, so nothing is copied.
    const auto& slice = cjk && ideographic != face->slices.end() ? *ideographic : face->slices.front();
    std::u32string letters;
    // For a CJK face, punctuation and symbols are dropped before sample_text counts to 60, so the
    // paragraph is filled with letters and ideographs.
    for (const char32_t c : own_characters(slice))
      if (!cjk || QChar::isLetter(c)) letters += c;
    paragraph = sample_text(letters, 60);
  }
  // This stack leaves out the web font itself, so the second figure goes on showing the local font
  // after the web font has loaded, and the two can be compared side by side.
  const QString fallback_stack = css_string(fallback.family) + QStringLiteral(", ") + fallback.generic;
  html += QStringLiteral("<div class=\"fallback\">\n");
  // The stacks contain quoted family names, so they are escaped before going into the style
  // attribute.
  for (const auto& [caption, family] : {std::pair{kit.family, stack}, std::pair{fallback.family, fallback_stack}})
    html += QStringLiteral("<figure><figcaption>%1</figcaption><p class=\"paragraph\" style=\"font-family: %2\">%3</p></figure>\n")
                .arg(html_escaped(caption), html_escaped(family), html_escaped(paragraph));
  html += QStringLiteral("</div>\n");
  html += QStringLiteral(
      "<table>\n<tr><th>Face</th><th>Local font (measured)</th><th>local()</th><th>size-adjust</th>"
      "<th>ascent</th><th>descent</th><th>line gap</th><th>unicode-range</th></tr>\n");
  // The table covers every face that has a fallback, not just the one drawn above. Rows keep the
  // order of the rules, on which the sentence about the last local font a visitor has depends.
  for (const KitFace& f : kit.faces) {
    if (!f.fallback.face) continue;
    for (const FallbackRule& rule : f.fallback.face->rules) {
      const MetricOverrides& o = rule.overrides;
      html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td><td>%7</td><td>%8</td></tr>\n")
                  .arg(html_escaped(f.descriptors.postscript_name.isEmpty() ? f.descriptors.family
                                                                            : f.descriptors.postscript_name),
                       html_escaped(rule.measured),
                       html_escaped(rule.local_names.join(QStringLiteral(", "))), percentage_text(o.size_adjust),
                       percentage_text(o.ascent), percentage_text(o.descent), percentage_text(o.line_gap),
                       html_escaped(rule.unicode_range.isEmpty() ? QStringLiteral("all") : rule.unicode_range));
    }
  }
  return html + QStringLiteral("</table>\n");
}

QString kit_preview(const KitContents& kit) {
  // Both markers occur twice, and arg replaces every occurrence. A percent sign followed by a
  // digit anywhere in this style text would be taken for a marker too; "100%;" is not. The
  // stylesheet is linked by its bare name, so the preview has to lie in the same folder.
  QString html = QStringLiteral(
                     "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<title>%1: web font kit</title>\n"
                     "<link rel=\"stylesheet\" href=\"%2\">\n<style>\n"
                     "body { margin: 2em; color: #222; background: #fff; }\n"
                     "h1, h2, p, th, td, figcaption { font-family: sans-serif; }\n"
                     ".styles { display: grid; grid-template-columns: repeat(auto-fill, "
                     "minmax(20em, 1fr)); gap: 1em 2em; }\n"
                     "figure { margin: 0; }\n"
                     "td:nth-child(3) { white-space: nowrap; }\n"
                     ".sample, .pangram { font-size: 28px; }\n"
                     "td.sample { font-size: 24px; overflow-wrap: anywhere; }\n"
                     ".fallback { display: grid; grid-template-columns: 1fr 1fr; gap: 2em; }\n"
                     ".fallback p.paragraph { font-size: 20px; }\n"
                     "table { border-collapse: collapse; width: 100%; }\n"
                     "th, td { text-align: left; padding: 0.3em 0.8em; border-bottom: 1px solid #ddd; "
                     "vertical-align: top; }\n"
                     "</style>\n</head>\n<body>\n<h1>%1</h1>\n"
                     "<p>Every sample below is set with <code>%2</code> alone.</p>\n")
                     .arg(html_escaped(kit.family), html_escaped(kit.css_name));
  html += styles_section(kit);
  html += fallback_section(kit);
  for (const KitFace& face : kit.faces) html += face_section(face);
  return html + QStringLiteral("</body>\n</html>\n");
}

}  // namespace glyphkiln
