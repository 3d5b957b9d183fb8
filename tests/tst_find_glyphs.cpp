// The Export tab's search as a function: what find_glyphs finds for each
// kind of query, and in which order. The search field on the window, which
// shows the first of them and walks the rest, is tst_glyph_search's.
#include <QtTest>

#include "find_glyphs.h"
#include "font_builder.h"

namespace {

// Glyph IDs of the font below.
enum : std::uint32_t {
  kSpace = 1,  // U+0020 and U+00A0
  kA,          // U+0041 "A"
  kYong,       // U+6C38 "uni6C38"
  kSnowman,    // U+2603 SNOWMAN, named "weather"
  kSnowman2,   // U+26C4 SNOWMAN WITHOUT SNOW, "weather.alt"
  kaacute,     // no code point, "aacute"
  kAacute,     // no code point, "Aacute"
  kCafe,       // no code point, "cafe.sign"
  kCafeChar,   // U+CAFE, "uniCAFE"
};

glyphkiln::FontPtr search_font() {
  using glyphkiln::test::rectangle;
  glyphkiln::test::FontSpec spec = glyphkiln::test::simple_font({{U' ', "space"},
                                                                 {U'A', "A"},
                                                                 {U'\u6C38', "uni6C38"},
                                                                 {U'\u2603', "weather"},
                                                                 {U'\u26C4', "weather.alt"}});
  for (const char* name : {"aacute", "Aacute", "cafe.sign", "uniCAFE"})
    spec.glyphs.push_back({name, 600, {rectangle(100, 0, 500, 700)}, {}});
  spec.cmap = glyphkiln::test::unicode_cmap({{0x20, kSpace},
                                             {0x41, kA},
                                             {0xA0, kSpace},
                                             {0x2603, kSnowman},
                                             {0x26C4, kSnowman2},
                                             {0x6C38, kYong},
                                             {0xCAFE, kCafeChar}});
  static const glyphkiln::ByteBuffer bytes = glyphkiln::test::build_font(spec);
  glyphkiln::Result<glyphkiln::FontPtr> font = glyphkiln::Font::from_bytes(bytes);
  if (!font) qFatal("the search font does not open: %s", font.reason().c_str());
  return std::move(font).value();
}

}  // namespace

class TestFindGlyphs : public QObject {
  Q_OBJECT

 private slots:
  void query_finds_glyphs_best_first_data();
  void query_finds_glyphs_best_first();
};

void TestFindGlyphs::query_finds_glyphs_best_first_data() {
  QTest::addColumn<QString>("query");
  QTest::addColumn<std::vector<std::uint32_t>>("found");  // best first
  QTest::addColumn<int>("whole");                         // how many match the whole query
  using G = std::vector<std::uint32_t>;
  QTest::newRow("a character") << "A" << G{kA} << 1;
  QTest::newRow("a code point the table does not show") << "U+00A0" << G{kSpace} << 1;
  QTest::newRow("spaces alone: the space") << "  " << G{kSpace} << 1;
  QTest::newRow("a code point written U+6C38") << "U+6C38" << G{kYong} << 1;
  QTest::newRow("bare hexadecimal: the code point first, then names with it")
      << "cafe" << G{kCafeChar, kCafe} << 1;
  QTest::newRow("an exact name before the same name in another case")
      << "Aacute" << G{kAacute, kaacute} << 2;
  QTest::newRow("a name in another case only, before parts of names")
      << "AACUTE" << G{kaacute, kAacute} << 2;
  QTest::newRow("part of a name, in glyph order") << "acute" << G{kaacute, kAacute} << 0;
  QTest::newRow("words of a Unicode name, in any order")
      << "snow without" << G{kSnowman2} << 0;
  QTest::newRow("words of a glyph name, in any order") << "alt weather" << G{kSnowman2} << 0;
  QTest::newRow("one word of the query missing: no match") << "snowman rain" << G{} << 0;
  QTest::newRow("a whole Unicode name") << "cjk unified ideograph-6c38" << G{kYong} << 0;
  QTest::newRow("nothing like it") << "nothing like it" << G{} << 0;
}

void TestFindGlyphs::query_finds_glyphs_best_first() {
  QFETCH(QString, query);
  QFETCH(std::vector<std::uint32_t>, found);
  QFETCH(int, whole);
  const glyphkiln::FontPtr font = search_font();
  const std::vector<std::string> names = font->glyph_names();
  const glyphkiln::GlyphMatches matches = glyphkiln::find_glyphs(
      *font, [&names](std::uint32_t glyph) { return QString::fromStdString(names.at(glyph)); },
      query);
  QCOMPARE(matches.glyphs, found);
  QCOMPARE(matches.whole, static_cast<std::size_t>(whole));
}

QTEST_MAIN(TestFindGlyphs)
#include "tst_find_glyphs.moc"
