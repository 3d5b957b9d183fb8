// The font services the window calls: the glyph list, each glyph's SVG
// document and the font summary, over small fonts built for each case.
#include <QTemporaryDir>
#include <QtTest>

#include "container.h"
#include "font_builder.h"
#include "get_font_info.h"
#include "get_unicode_glyphs.h"
#include "save_as_svg.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

// Builds small fonts in memory, writes them to a temporary folder and compares what the services
// return for them with exact expected text. The data methods start from one shared Latin font and
// change a few fields, so a row shows the effect of those fields alone. A glyph's position in that
// font is also its place in the returned list and the number the rows use to pick it. The metatype
// declaration lets a whole font description travel as a column of test data, and has to come
// before the first such column.
Q_DECLARE_METATYPE(glyphkiln::test::FontSpec)

namespace {

// A square and a descender-like bar, so documents show both signs of y.
GlyphSpec square(std::string name, std::uint16_t advance = 600) {
  // The rectangle's corners are left, bottom, right and top, in font units with y pointing up.
  return {std::move(name), advance, {rectangle(100, 0, 500, 700)}, {}};
}

// The base font already has .notdef as glyph 0, so the first glyph added is number 1. The cmap,
// the composite and the test rows all refer to these numbers: add new glyphs at the end, or every
// later reference shifts.
FontSpec latin_font() {
  FontSpec spec = simple_font({});
  spec.glyphs.push_back({"space", 250, {}, {}});                               // 1
  spec.glyphs.push_back(square("A"));                                          // 2
  spec.glyphs.push_back({"p", 600, {rectangle(100, -200, 200, 500)}, {}});     // 3
  spec.glyphs.push_back({"acutecomb", 0, {rectangle(0, 600, 100, 700)}, {}});  // 4, component only
  // Places glyph 2 as it is and glyph 4 moved by (250, 100), which takes the accent's box from (0,
  // 600)-(100, 700) to (250, 700)-(350, 800).
  spec.glyphs.push_back({"Aacute", 600, {}, {{2, 0, 0}, {4, 250, 100}}});      // 5
  spec.glyphs.push_back(square("grinning"));                                   // 6
  spec.glyphs.push_back(square("Eacute"));                                     // 7
  // Glyph 1 has two code points, 0x20 and 0xA0, to show which one is reported. Glyph 4 has none,
  // and 0x1F600 does not fit in 16 bits.
  spec.cmap = unicode_cmap(
      {{0x20, 1}, {0xA0, 1}, {0x41, 2}, {0x70, 3}, {0xC1, 5}, {0x1F600, 6}, {0xC9, 7}});
  return spec;
}

}  // namespace

class TestServices : public QObject {
  Q_OBJECT

 private slots:
  // QTest pairs a test with its rows by the _data suffix, so the two have to be renamed together.
  void glyph_list_data();
  void glyph_list();
  void glyph_handles_outlive_the_file();
  void svg_document_data();
  void svg_document();
  void summary_data();
  void summary();
  void unreadable_font_is_a_failure_with_a_reason();

 private:
  // Calls that keep the default name overwrite the previous font; pass another name when the
  // earlier file must stay.
  QString write_font(const FontSpec& spec, const QString& name = QStringLiteral("font.ttf"));
  QTemporaryDir dir_;
};

QString TestServices::write_font(const FontSpec& spec, const QString& name) {
  const QString path = dir_.filePath(name);
  const ByteBuffer bytes = build_font(spec);
  // QVERIFY cannot be used in a function that returns a value, so a failed write ends the whole
  // run.
  if (!write_file(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

void TestServices::glyph_list_data() {
  QTest::addColumn<FontSpec>("spec");
  QTest::addColumn<QStringList>("expected");  // "name unicode" per glyph, "-" for none

  QTest::newRow(".notdef first without a code point; lowest code point wins; hex is lowercase")
      << latin_font()
      << QStringList{".notdef -",   "space 0x20",  "A 0x41",           "p 0x70",
                     "acutecomb -", "Aacute 0xc1", "grinning 0x1f600", "Eacute 0xc9"};

  FontSpec symbol = latin_font();
  // Platform 3 with encoding 0 is the symbol encoding. Its codes, such as 0xF041, are not taken as
  // Unicode, so even mapped glyphs show "-".
  symbol.cmap = {{3, 0, 4, {{0xF041, 2}, {0xF020, 1}}, {}, std::nullopt}};
  QTest::newRow("a symbol-only cmap gives every glyph without a code point")
      << symbol << QStringList{".notdef -",   "space -",  "A -",        "p -",
                               "acutecomb -", "Aacute -", "grinning -", "Eacute -"};

  FontSpec unnamed = latin_font();
  // Version 3 of the post table stores no glyph names, so names are derived: 0xC1 gives uni00C1,
  // 0x1F600 gives u1F600, and glyph 4, without a code point, gives its number padded to five
  // digits. Names use uppercase hex, while the code point column stays lowercase.
  unnamed.post_version = 3;
  QTest::newRow("a font without stored names gets uniXXXX, uXXXXX and glyphNNNNN")
      << unnamed << QStringList{".notdef -",    "uni0020 0x20", "uni0041 0x41",   "uni0070 0x70",
                                "glyph00004 -", "uni00C1 0xc1", "u1F600 0x1f600", "uni00C9 0xc9"};
}

void TestServices::glyph_list() {
  QFETCH(FontSpec, spec);
  QFETCH(QStringList, expected);
  auto records = get_unicode_glyphs(write_font(spec));
  QVERIFY2(records.ok(), records.reason().c_str());
  QStringList got;
  for (const GlyphRecord& record : *records)
    got << record.name + QLatin1Char(' ') + record.unicode.value_or(QStringLiteral("-"));
  QCOMPARE(got, expected);
}

void TestServices::glyph_handles_outlive_the_file() {
  const QString path = write_font(latin_font(), QStringLiteral("gone.ttf"));
  auto records = get_unicode_glyphs(path);
  QVERIFY(records.ok());
  const std::string before = glyph_svg_document(records->at(2).glyph);
  // From here nothing can be read through the path, so the advance and the outline must come from
  // what the handle holds.
  QVERIFY(QFile::remove(path));
  // QCOMPARE wants both sides of the same type, hence the explicit 16-bit value.
  QCOMPARE(records->at(2).glyph.advance_width(), std::uint16_t{600});
  QCOMPARE(glyph_svg_document(records->at(2).glyph), before);
}

void TestServices::svg_document_data() {
  QTest::addColumn<FontSpec>("spec");
  QTest::addColumn<int>("glyph");
  QTest::addColumn<QString>("expected");

  // The box starts at y = -800, the negated ascender, and is 800 - (-200) = 1000 high; its width
  // is the advance. The scale turns the font's upward y into SVG's downward y.
  const QString square_document = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 600 1000\">\n"
      "    <g transform=\"scale(1, -1)\">\n"
      "        <path d=\"M100 0L100 700L500 700L500 0L100 0Z\"/>\n"
      "    </g>\n"
      "</svg>\n");
  QTest::newRow("600 wide, typo ascender 800, descender -200")
      << latin_font() << 2 << square_document;

  QTest::newRow("a space has an empty path")
      << latin_font() << 1
      << QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 250 1000\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"\"/>\n"
             "    </g>\n"
             "</svg>\n");

  // The flip turns y = -200 into 200, exactly the bottom edge of the box (-800 + 1000).
  QTest::newRow("a descender keeps its negative y")
      << latin_font() << 3
      << QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 600 1000\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"M100 -200L100 500L200 500L200 -200L100 -200Z\"/>\n"
             "    </g>\n"
             "</svg>\n");

  QTest::newRow("a composite draws its components at their offsets")
      << latin_font() << 5
      << QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 600 1000\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"M100 0L100 700L500 700L500 0L100 0Z"
             "M250 700L250 800L350 800L350 700L250 700Z\"/>\n"
             "    </g>\n"
             "</svg>\n");

  FontSpec tall = latin_font();
  // The height is 30000 + 30000 = 60000, beyond the 32767 a signed 16-bit number can hold.
  tall.os2->typo_ascender = 30000;
  tall.os2->typo_descender = -30000;
  QTest::newRow("the height does not overflow 16 bits")
      << tall << 1
      << QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -30000 250 60000\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"\"/>\n"
             "    </g>\n"
             "</svg>\n");

  FontSpec negative = latin_font();
  // The top is -(-5) = 5 and the height is -5 - (-10) = 5. Putting a minus sign in front of the
  // number would give "--5".
  negative.os2->typo_ascender = -5;
  negative.os2->typo_descender = -10;
  QTest::newRow("a negative ascender is negated, not prefixed")
      << negative << 1
      << QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 5 250 5\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"\"/>\n"
             "    </g>\n"
             "</svg>\n");

  FontSpec no_os2 = latin_font();
  no_os2.os2.reset();
  // Chosen to differ from the usual 800 and -200, so the box shows which table was used: the top
  // is -900 and the height 900 + 300 = 1200.
  no_os2.hhea_ascent = 900;
  no_os2.hhea_descent = -300;
  const QString hhea_box = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -900 250 1200\">\n"
      "    <g transform=\"scale(1, -1)\">\n"
      "        <path d=\"\"/>\n"
      "    </g>\n"
      "</svg>\n");
  QTest::newRow("without OS/2 the hhea ascent and descent stand in") << no_os2 << 1 << hhea_box;

  FontSpec short_os2 = no_os2;
  short_os2.os2 = Os2Spec{};
  // The typo ascender starts at byte 68 of the OS/2 table, so a table of 68 bytes ends just before
  // it. Copying the previous spec keeps its hhea values, and with them the same expected box.
  short_os2.os2->length = 68;
  QTest::newRow("an OS/2 that ends before the typo metrics lets hhea stand in too")
      << short_os2 << 1 << hhea_box;
}

void TestServices::svg_document() {
  QFETCH(FontSpec, spec);
  QFETCH(int, glyph);
  QFETCH(QString, expected);
  const QString path = write_font(spec);
  auto records = get_unicode_glyphs(path);
  QVERIFY(records.ok());
  // Refers into the list, so the list has to live as long as the handle is used.
  const GlyphHandle& handle = records->at(static_cast<std::size_t>(glyph)).glyph;
  auto shared = save_as_svg(path, handle);
  QVERIFY(shared.ok());
  QCOMPARE(*shared, expected);

  // A handle from another opening of the file gives the same document.
  auto fresh = save_as_svg(write_font(spec, QStringLiteral("copy.ttf")), handle);
  QVERIFY(fresh.ok());
  QCOMPARE(*fresh, expected);
}

void TestServices::summary_data() {
  QTest::addColumn<FontSpec>("spec");
  QTest::addColumn<QString>("expected");

  FontSpec full = latin_font();
  // Each record gives platform, encoding, language, name ID, text and, optionally, raw bytes. ID
  // 9, the designer, is left out to get None. ID 5 comes twice, and the first record wins. The
  // markup, the ampersand and the line feed test the escaping and the line break.
  full.names = {{3, 1, 0x409, 0, "(c) Someone", std::nullopt},
                {3, 1, 0x409, 1, "Sample <i>Sans</i>", std::nullopt},
                {3, 1, 0x409, 2, "Regular", std::nullopt},
                {3, 1, 0x409, 5, "Version 1.0", std::nullopt},
                {3, 1, 0x411, 5, "second record of a name is ignored", std::nullopt},
                {3, 1, 0x409, 8, "Ann Smith <ann@example.com> & Co\nMaker", std::nullopt},
                {3, 1, 0x409, 13, "Free: <https://example.org/OFL>", std::nullopt}};
  full.os2->weight = 700;
  // The height is ascent minus descent plus line gap: 800 + 200 + 90 = 1090.
  QTest::newRow("every entry in order; no designer; markup shown as written, line feeds kept")
      << full
      << QStringLiteral(
             "<b>Copyright</b>: (c) Someone<br><b>Font Name</b>: Sample &lt;i&gt;Sans&lt;/i&gt;<br>"
             "<b>Version</b>: Version 1.0<br><b>Designer</b>: None<br><b>Style</b>: Regular<br>"
             "<b>Vendor</b>: Ann Smith &lt;ann@example.com&gt; &amp; Co<br>Maker<br>"
             "<b>License</b>: Free: &lt;https://example.org/OFL&gt;<br><b>Weight</b>: 700<br>"
             "<b>Ascent</b>: 800<br><b>Descent</b>: -200<br><b>Line Gap</b>: 90<br>"
             "<b>Height</b>: 1090<br>");

  FontSpec mac_only = latin_font();
  // Platform 1 is Macintosh. Its records are passed over even though IDs 1 and 9 are present,
  // while the metrics come from other tables.
  mac_only.names = {{1, 0, 0, 1, "Mac Name", std::nullopt},
                    {1, 0, 0, 9, "Mac Designer", std::nullopt}};
  QTest::newRow("Mac-only names give None, the numbers stay")
      << mac_only
      << QStringLiteral(
             "<b>Copyright</b>: None<br><b>Font Name</b>: None<br><b>Version</b>: None<br>"
             "<b>Designer</b>: None<br><b>Style</b>: None<br><b>Vendor</b>: None<br>"
             "<b>License</b>: None<br><b>Weight</b>: 400<br><b>Ascent</b>: 800<br>"
             "<b>Descent</b>: -200<br><b>Line Gap</b>: 90<br><b>Height</b>: 1090<br>");

  FontSpec bare = latin_font();
  bare.os2.reset();
  // Leaves the name table out of the font, so the record on the next line must not show up in the
  // summary. With OS/2 gone as well, the metrics expected below come from hhea.
  bare.with_name = false;
  bare.names = {{3, 1, 0x409, 1, "unused", ByteBuffer{0xD8, 0x00, 0x00}}};
  QTest::newRow("no name and no OS/2 table give None")
      << bare
      << QStringLiteral(
             "<b>Copyright</b>: None<br><b>Font Name</b>: None<br><b>Version</b>: None<br>"
             "<b>Designer</b>: None<br><b>Style</b>: None<br><b>Vendor</b>: None<br>"
             "<b>License</b>: None<br><b>Weight</b>: None<br><b>Ascent</b>: 800<br>"
             "<b>Descent</b>: -200<br><b>Line Gap</b>: 90<br><b>Height</b>: 1090<br>");

  // Older tools wrote version 0 as 68 bytes; the weight lies inside those.
  FontSpec short_os2 = latin_font();
  short_os2.names.clear();
  short_os2.os2->version = 0;
  short_os2.os2->weight = 300;
  // The length that hides the typo metrics still covers the weight, which sits near the start of
  // the table.
  short_os2.os2->length = 68;
  QTest::newRow("a 68-byte OS/2 still gives its weight")
      << short_os2
      << QStringLiteral(
             "<b>Copyright</b>: None<br><b>Font Name</b>: None<br><b>Version</b>: None<br>"
             "<b>Designer</b>: None<br><b>Style</b>: None<br><b>Vendor</b>: None<br>"
             "<b>License</b>: None<br><b>Weight</b>: 300<br><b>Ascent</b>: 800<br>"
             "<b>Descent</b>: -200<br><b>Line Gap</b>: 90<br><b>Height</b>: 1090<br>");

  FontSpec broken = latin_font();
  // The raw bytes form big-endian UTF-16: 00 41 is "A", DC 00 is a low surrogate without its
  // partner, and the last 00 is half a unit. The latter two become one U+FFFD each.
  broken.names = {{3, 1, 0x409, 1, "", ByteBuffer{0x00, 0x41, 0xDC, 0x00, 0x00}}};
  QTest::newRow("bad UTF-16 shows U+FFFD for each bad unit")
      << broken
      << QStringLiteral(
             "<b>Copyright</b>: None<br><b>Font Name</b>: A\uFFFD\uFFFD<br><b>Version</b>: None<br>"
             "<b>Designer</b>: None<br><b>Style</b>: None<br><b>Vendor</b>: None<br>"
             "<b>License</b>: None<br><b>Weight</b>: 400<br><b>Ascent</b>: 800<br>"
             "<b>Descent</b>: -200<br><b>Line Gap</b>: 90<br><b>Height</b>: 1090<br>");
}

void TestServices::summary() {
  QFETCH(FontSpec, spec);
  QFETCH(QString, expected);
  auto summary = get_font_info(write_font(spec));
  QVERIFY2(summary.ok(), summary.reason().c_str());
  // Entries without a value are still listed as None, so the count is 12 for every font here.
  QCOMPARE(summary->size(), std::size_t{12});
  QCOMPARE(summary_text(*summary), expected);
}

void TestServices::unreadable_font_is_a_failure_with_a_reason() {
  const QString path = dir_.filePath(QStringLiteral("notes.txt"));
  // Four bytes that begin like a ZIP archive; the reason quotes only the two letters, not the
  // control bytes 3 and 4.
  QVERIFY(write_file(path, ByteBuffer{'P', 'K', 3, 4}).ok());
  auto records = get_unicode_glyphs(path);
  QVERIFY(!records.ok());
  QCOMPARE(QString::fromStdString(records.reason()),
           QStringLiteral("the file is not a font: it starts with 'PK'"));
  QVERIFY(!get_font_info(path).ok());
  // A missing file is reported as a failure in the same way as an unreadable one.
  QVERIFY(!get_font_info(dir_.filePath(QStringLiteral("missing.ttf"))).ok());
}

QTEST_GUILESS_MAIN(TestServices)
#include "tst_services.moc"
