// Opening a font and what the product reads from it: the preferred Unicode
// map, unique glyph names, 'name' records, OS/2 and hhea metrics, advances
// and outlines as SVG path data. Fonts are built in code, one per behaviour;
// the real Debian fonts are read against fontTools as an independent reader.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "debian_fonts.h"
#include "font.h"
#include "font_builder.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

namespace {

// Copies the bytes, so the result outlives its argument; built() relies on that, because it passes
// in a temporary buffer.
QByteArray to_qbytes(const ByteBuffer& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// Hands on the pointer and length of the array's own storage, so callers here keep the QByteArray
// in a named variable or parameter while the font is being opened.
Bytes as_bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

// Turns a spec into finished font bytes. The rows keep these bytes and not the spec, so a _data
// function can go on changing one FontSpec between rows without altering the rows already added.
QByteArray built(const FontSpec& spec) {
  return to_qbytes(build_font(spec));
}

// The font, or null with the reason in the log; callers QVERIFY the pointer.
FontPtr open(const QByteArray& bytes) {
  auto font = Font::from_bytes(as_bytes(bytes));
  // A warning and a null pointer stand in for QVERIFY, which returns without a value and so cannot
  // be used in a function that returns a FontPtr.
  if (!font) qWarning("the font does not open: %s", font.reason().c_str());
  return font ? *font : nullptr;
}

// "U+0041:1 U+1F600:2", so a failing comparison shows both maps.
QString map_text(const UnicodeMap& map) {
  // Code points get at least four hexadecimal digits and more when needed: 0x41 becomes "U+0041",
  // 0x1F600 "U+1F600". The entries stay in the map's own order, so a comparison checks that order
  // as well.
  QStringList parts;
  for (const CodePointMapping& m : map)
    parts << QStringLiteral("U+%1:%2")
                 .arg(static_cast<uint>(m.code_point), 4, 16, QLatin1Char('0'))
                 .toUpper()
                 .arg(m.glyph);
  // An empty map joins to an empty string, which is what the rows that map nothing expect.
  return parts.join(u' ');
}

// `glyph_count` glyphs (".notdef", "g1", ...) behind the given cmap.
QByteArray font_with_cmap(std::vector<CmapSubtableSpec> cmap, int glyph_count = 4) {
  // The spec starts with .notdef alone, so the loop starts at 1. With the default count the valid
  // glyph IDs are 0 to 3, and several rows of unicode_map_data depend on that upper limit.
  FontSpec spec = simple_font({});
  for (int i = 1; i < glyph_count; ++i)
    spec.glyphs.push_back({"g" + std::to_string(i), 600, {rectangle(100, 0, 500, 700)}, {}});
  // Replaces the whole subtable list, so the font holds the caller's subtables and an empty list
  // really tests a cmap without any.
  spec.cmap = std::move(cmap);
  return built(spec);
}

QByteArray font_with_names(std::vector<NameSpec> names) {
  FontSpec spec = simple_font({{U'A', "A"}});
  spec.names = std::move(names);
  return built(spec);
}

// The names become glyphs 0, 1, 2 and so on. The .notdef of simple_font is cleared first, so
// callers must list ".notdef" themselves. No code points are given, which leaves the stored names
// as the thing under test.
QByteArray font_with_glyph_names(const QStringList& names, int post_version = 2) {
  FontSpec spec = simple_font({});
  spec.glyphs.clear();
  for (const QString& name : names)
    spec.glyphs.push_back({name.toStdString(), 500, {rectangle(0, 0, 100, 100)}, {}});
  spec.post_version = post_version;
  return built(spec);
}

// Bytes taken as they are, for tables and strings that are deliberately malformed and could not be
// described through the other spec fields.
ByteBuffer raw(std::initializer_list<std::uint8_t> bytes) {
  return ByteBuffer(bytes);
}

// The glyph order an independent reader sees, one name per line.
QStringList fonttools_glyph_order(const QString& path) {
  QProcess python;
  // The path travels as an argument of its own, with no shell in between, so spaces in it need no
  // quoting. After "-c" Python sees it as sys.argv[1].
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\n"
                               "from fontTools.ttLib import TTFont\n"
                               "print('\\n'.join(TTFont(sys.argv[1]).getGlyphOrder()))\n"),
                path});
  // waitForFinished also returns false when the interpreter cannot start or takes longer than two
  // minutes. All failures give an empty list, which the caller must check before comparing.
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    qWarning("fontTools failed: %s", python.readAllStandardError().constData());
    return {};
  }
  // The output ends in a line break, which would otherwise add an empty last entry and make the
  // list one longer than the font's glyph count.
  return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

// Qt Test runs the slots in the order they are declared, so the check of the builder comes first.
// Before each test it calls the slot of the same name ending in _data, then runs the test once for
// every row that slot added; QFETCH reads the columns by name, so names and types must match on
// both sides.
class TestFont : public QObject {
  Q_OBJECT

 private slots:
  void built_fonts_pass_ots_sanitize_data();
  void built_fonts_pass_ots_sanitize();
  void unicode_map_data();
  void unicode_map();
  void generated_and_repeated_glyph_names_data();
  void generated_and_repeated_glyph_names();
  void glyph_names_match_fonttools_data();
  void glyph_names_match_fonttools();
  void name_records_data();
  void name_records();
  void name_record_outside_the_table_is_dropped();
  void name_strings_are_decoded_once_each_data();
  void name_strings_are_decoded_once_each();
  void os2_metrics_data();
  void os2_metrics();
  void hhea_metrics_are_read();
  void fonts_without_metrics_are_refused_data();
  void fonts_without_metrics_are_refused();
  void advance_widths_data();
  void advance_widths();
  void path_data_data();
  void path_data();
};

// Every later test trusts the builder: the validator browsers use must accept
// what it writes, with each cmap format and glyph kind in it.
void TestFont::built_fonts_pass_ots_sanitize_data() {
  QTest::addColumn<QByteArray>("font");

  QTest::newRow("simple font with the default cmap")
      << built(simple_font({{U'A', "A"}, {U'B', "B"}, {0x1F600, "smile"}}));

  FontSpec outlines =
      simple_font({{U'A', "A"}, {U'Q', "quad"}, {U'C', "composite"}, {U' ', "space"}});
  // Glyph 0 is .notdef, so the characters passed to simple_font start at glyph 1 and index 2 is
  // "quad". The points marked false are off the curve.
  outlines.glyphs[2].contours = {{{0, 0}, {0, 100, false}, {100, 100, false}, {100, 0}}};
  outlines.glyphs[3].contours.clear();
  // Each component is a glyph ID with an x and y offset: the square moved down by 50 units and the
  // quadratic glyph moved right by 600.
  outlines.glyphs[3].components = {{1, 0, -50}, {2, 600, 0}};
  outlines.glyphs[4].contours.clear();
  outlines.post_version = 3;
  QTest::newRow("post v3 font with quadratic, composite and empty glyphs") << built(outlines);

  FontSpec formats = simple_font({{U'A', "A"}, {U'B', "B"}, {U'C', "C"}});
  // Each subtable gives platform, encoding, format and mapping, then explicit groups and raw
  // bytes, both empty here. The maps suit their formats: format 6 has a gap at B, format 4 has
  // glyphs out of sequence, and format 13 sends two code points to one glyph.
  formats.cmap = {{1, 0, 0, {{U'A', 1}}, {}, {}},
                  {0, 3, 6, {{U'A', 1}, {U'C', 3}}, {}, {}},
                  {3, 1, 4, {{U'A', 3}, {U'B', 1}, {U'C', 2}}, {}, {}},
                  {3, 10, 12, {{U'A', 1}, {U'B', 2}, {0x10FFFF, 3}}, {}, {}},
                  {0, 6, 13, {{0x4E00, 1}, {0x4E01, 1}}, {}, {}}};
  formats.os2 = Os2Spec{.version = 0};
  QTest::newRow("font with cmap formats 0, 4, 6, 12 and 13 and a version 0 OS/2") << built(formats);
}

// Writes the font to a temporary directory, runs ots-sanitize on it and judges by the exit code
// alone. The sanitized copy is not read, and the directory goes away with the QTemporaryDir.
void TestFont::built_fonts_pass_ots_sanitize() {
  QFETCH(QByteArray, font);
  const QString ots = QStandardPaths::findExecutable(QStringLiteral("ots-sanitize"));
  // A missing tool fails the test instead of skipping it, so the builder cannot go unchecked
  // without notice.
  QVERIFY2(!ots.isEmpty(),
           "missing ots-sanitize: install opentype-sanitizer (scripts/install-deps installs it)");
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("built.ttf")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(font);
  // Closing flushes what QFile has buffered; without it the other process could read an incomplete
  // font.
  file.close();

  QProcess process;
  process.start(ots, {file.fileName(), dir.filePath(QStringLiteral("sanitized.ttf"))});
  QVERIFY(process.waitForFinished(60000));
  QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

// The fonts here have glyphs 0 to 3 only. In the preference rows the competing subtables map
// different letters, A to glyph 1 and B to glyph 2, so the expected text shows which subtable was
// read.
void TestFont::unicode_map_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<QString>("expected");

  // Which subtable is read.
  const CmapSubtableSpec windows_bmp{3, 1, 4, {{U'A', 1}}, {}, {}};
  QTest::newRow("(3,10) is preferred to (3,1)")
      << font_with_cmap({windows_bmp, {3, 10, 12, {{U'B', 2}}, {}, {}}}) << "U+0042:2";
  QTest::newRow("(0,4) is preferred to (3,1)")
      << font_with_cmap({windows_bmp, {0, 4, 12, {{U'B', 2}}, {}, {}}}) << "U+0042:2";
  QTest::newRow("(3,1) is preferred to (0,3)")
      << font_with_cmap({windows_bmp, {0, 3, 4, {{U'B', 2}}, {}, {}}}) << "U+0041:1";
  QTest::newRow("the (3,0) symbol subtable is passed over for (3,1)")
      << font_with_cmap({{3, 0, 4, {{0xF042, 2}}, {}, {}}, windows_bmp}) << "U+0041:1";
  QTest::newRow("a font with only a symbol subtable maps nothing")
      << font_with_cmap({{3, 0, 4, {{0xF041, 1}}, {}, {}}}) << "";
  QTest::newRow("a font with only a Mac (1,0) subtable maps nothing")
      << font_with_cmap({{1, 0, 0, {{U'A', 1}}, {}, {}}}) << "";
  // The raw bytes hold the format number 12 and the reserved field, then stop before the length,
  // so not even the subtable's header is complete.
  QTest::newRow("a truncated (3,10) subtable falls back to (3,1)")
      << font_with_cmap({windows_bmp, {3, 10, 12, {}, {}, raw({0x00, 0x0C, 0x00, 0x00})}})
      << "U+0041:1";
  // The format field reads 0x63, or 99, which is no cmap format. The preferred subtable must then
  // be passed over, not make the whole font fail.
  QTest::newRow("a (3,10) subtable of an unknown format falls back to (3,1)")
      << font_with_cmap(
             {windows_bmp, {3, 10, 12, {}, {}, raw({0x00, 0x63, 0x00, 0x00, 0x00, 0x00})}})
      << "U+0041:1";
  QTest::newRow("a font with no cmap subtables maps nothing") << font_with_cmap({}) << "";

  // How each format reads, and what a hostile table cannot make it do.
  using Map = std::vector<std::pair<char32_t, std::uint16_t>>;
  auto bmp = [](std::uint16_t format, Map map) {
    return font_with_cmap({{3, 1, format, std::move(map), {}, {}}});
  };
  // The map describes ordinary mappings, while the groups are given as first code, last code and
  // first glyph. That allows reversed, overlapping or oversized ranges, which a list of single
  // mappings cannot express.
  auto full = [](Map map, std::vector<CmapGroup> groups = {}) {
    return font_with_cmap({{3, 10, 12, std::move(map), std::move(groups), {}}});
  };

  QTest::newRow("format 0 maps single-byte codes")
      << bmp(0, {{U' ', 3}, {U'A', 1}, {0xFF, 2}}) << "U+0020:3 U+0041:1 U+00FF:2";
  // A, B and C share one difference between glyph and code: 1 - 0x41 = -64, and the same for 2 -
  // 0x42 and 3 - 0x43. U+4E00 lies far away and needs a segment with a delta of its own.
  QTest::newRow("format 4 reads segments with consecutive glyphs through idDelta")
      << bmp(4, {{U'A', 1}, {U'B', 2}, {U'C', 3}, {0x4E00, 1}})
      << "U+0041:1 U+0042:2 U+0043:3 U+4E00:1";
  // No single delta fits A, B and C here: 3 - 65 is -62, but 1 - 66 is -65. The glyphs must
  // therefore be looked up one by one.
  QTest::newRow("format 4 reads segments with scattered glyphs through glyphIdArray")
      << bmp(4, {{U'A', 3}, {U'B', 1}, {U'C', 2}, {U'x', 2}, {U'y', 1}})
      << "U+0041:3 U+0042:1 U+0043:2 U+0078:2 U+0079:1";
  // Glyph 0 is .notdef, so a code point sent there counts as not covered by the font.
  QTest::newRow("format 4 code points sent to glyph 0 are absent")
      << bmp(4, {{U'A', 0}, {U'B', 1}}) << "U+0042:1";
  // The array runs from A to D and holds 1, 0, 0, 2. The zeros for B and C are fillers, not
  // mappings.
  QTest::newRow("format 6 leaves the gaps of its trimmed array unmapped")
      << bmp(6, {{U'A', 1}, {U'D', 2}}) << "U+0041:1 U+0044:2";
  QTest::newRow("format 12 reaches beyond the BMP up to U+10FFFF")
      << full({{U'A', 1}, {0x1F600, 2}, {0x10FFFF, 3}}) << "U+0041:1 U+1F600:2 U+10FFFF:3";
  QTest::newRow("format 12 code points sent to glyph 0 are absent")
      << full({{U'A', 0}, {U'B', 1}}) << "U+0042:1";
  // Glyph 60 does not exist in a font of four glyphs. Keeping the entry would hand later code a
  // glyph ID that is out of range.
  QTest::newRow("format 12 glyphs past the font's last glyph are absent")
      << full({{U'A', 1}, {U'B', 60}}) << "U+0041:1";
  // Format 12 would count the glyph up along the range and give 2, 3, 4; format 13 repeats the
  // same glyph for each code point.
  QTest::newRow("format 13 maps a whole range to one glyph")
      << font_with_cmap({{0, 6, 13, {{0x4E00, 2}, {0x4E01, 2}, {0x4E02, 2}}, {}, {}}})
      << "U+4E00:2 U+4E01:2 U+4E02:2";
  // Only U+10FFFE and U+10FFFF remain of the range, with glyphs 1 and 2. The end value matters
  // too: a 32-bit counter looping while it is <= 0xFFFFFFFF would never stop.
  QTest::newRow("format 12 group running past U+10FFFF is clamped to it")
      << full({}, {{0x10FFFE, 0xFFFFFFFF, 1}}) << "U+10FFFE:1 U+10FFFF:2";
  QTest::newRow("format 12 group wholly above U+10FFFF is dropped")
      << full({{U'A', 1}}, {{0x110000, 0x110005, 2}}) << "U+0041:1";
  // The glyph counts up from 1 at U+0000, so U+0002 gets glyph 3, the font's last one. Everything
  // from U+0003 on would need a glyph that does not exist and is left out.
  QTest::newRow("format 12 group covering every 32-bit value is clamped, not expanded")
      << full({}, {{0, 0xFFFFFFFF, 1}}) << "U+0000:1 U+0001:2 U+0002:3";
  // The first code 0x50 lies above the last code 0x40, where an unsigned "last - first" would wrap
  // to a huge count. The valid group after it must still be read.
  QTest::newRow("reversed format 12 group is skipped and the groups after it kept")
      << full({{U'A', 1}}, {{0x50, 0x40, 2}, {0x60, 0x60, 3}}) << "U+0041:1 U+0060:3";
  // The earlier group wins where the two meet: U+0042 stays at glyph 2 although the second group
  // says 1. U+0044 is only in the second group and gets 1 + (0x44 - 0x42) = 3.
  QTest::newRow("overlapping format 12 groups map each code point once")
      << full({}, {{0x41, 0x43, 1}, {0x42, 0x44, 1}}) << "U+0041:1 U+0042:2 U+0043:3 U+0044:3";
}

void TestFont::unicode_map() {
  QFETCH(QByteArray, font);
  QFETCH(QString, expected);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  QCOMPARE(map_text(opened->unicode_map()), expected);
}

void TestFont::generated_and_repeated_glyph_names_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<QStringList>("expected");

  QTest::newRow("post v2 names are read as stored")
      << built(simple_font({{U'A', "A"}, {U'B', "B.alt"}, {0x1F600, "emoji_smile"}}))
      << QStringList{".notdef", "A", "B.alt", "emoji_smile"};

  // Glyph 3 is unmapped; glyph 5 is reached from U+0020 and U+00A0 and takes
  // its name from the lower one.
  FontSpec v3 = simple_font(
      {{U'A', "A"}, {0x1F600, "smile"}, {0xE000, "private"}, {0x10FFFF, "last"}, {0xA0, "nbsp"}});
  // Listing U+00A0 before U+0020 for glyph 5 makes sure that the name comes from the lowest code
  // point and not from the first one listed.
  v3.cmap = unicode_cmap({{U'A', 1}, {0x1F600, 2}, {0x10FFFF, 4}, {0xA0, 5}, {U' ', 5}});
  // A version 3 post table stores no names, so those given above do not reach the font and each
  // name but .notdef has to be generated. Unmapped glyph 3 is named by its ID, padded to five
  // digits.
  v3.post_version = 3;
  QTest::newRow("post v3 names mapped glyphs uniXXXX or uXXXXX and the rest glyphNNNNN")
      << built(v3)
      << QStringList{".notdef", "uni0041", "u1F600", "glyph00003", "u10FFFF", "uni0020"};

  // The first glyph with a name keeps it and each name counts separately: glyphs 3 and 4 become
  // a#1 and a#2, while glyph 5 starts again at b#1.
  QTest::newRow("repeated names get #1, #2 in glyph order")
      << font_with_glyph_names({".notdef", "a", "b", "a", "a", "b"})
      << QStringList{".notdef", "a", "b", "a#1", "a#2", "b#1"};
  QTest::newRow("a repeat whose #1 another glyph owns gets #2")
      << font_with_glyph_names({".notdef", "a", "a#1", "a"})
      << QStringList{".notdef", "a", "a#1", "a#2"};
  // Stored names have to be known before any suffix is given out. A single pass in glyph order
  // would give a#1 to glyph 2 and then collide with glyph 3, which stores that name.
  QTest::newRow("a suffix never takes a name a later glyph stores")
      << font_with_glyph_names({".notdef", "a", "a", "a#1"})
      << QStringList{".notdef", "a", "a#2", "a#1"};

  // Glyph 1 is mapped from U+0041, so its generated name follows the same rule as in a font
  // without stored names.
  FontSpec empty_name = simple_font({{U'A', ""}, {U'B', "B"}});
  QTest::newRow("an empty stored name is replaced by a generated one")
      << built(empty_name) << QStringList{".notdef", "uni0041", "B"};
}

void TestFont::generated_and_repeated_glyph_names() {
  QFETCH(QByteArray, font);
  QFETCH(QStringList, expected);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  QStringList names;
  for (const std::string& name : opened->glyph_names()) names << QString::fromStdString(name);
  QCOMPARE(names, expected);
}

// The two fonts cover two sources of glyph names, the charset of a CFF font and a version 2 post
// table.
void TestFont::glyph_names_match_fonttools_data() {
  QTest::addColumn<QString>("path");
  REQUIRE_DEBIAN_FONTS(kCantarell, kDejaVuSans);
  QTest::newRow("CFF charset names of Cantarell Regular") << kCantarell.path();
  QTest::newRow("post v2 names of DejaVu Sans") << kDejaVuSans.path();
}

void TestFont::glyph_names_match_fonttools() {
  QFETCH(QString, path);
  const auto font = Font::open(path);
  QVERIFY2(font.ok(), font.reason().c_str());
  QStringList ours;
  for (const std::string& name : (*font)->glyph_names()) ours << QString::fromStdString(name);

  const QStringList theirs = fonttools_glyph_order(path);
  QVERIFY2(!theirs.isEmpty(), "fontTools gave no glyph order (is python3-fonttools installed?)");
  // The sizes must agree before the loop, which uses one index for both lists.
  QCOMPARE(ours.size(), theirs.size());
  // Comparing glyph by glyph stops at the first difference and reports its index. Both names go
  // into a single arg() call, so a percent sign in one of them is not taken for a placeholder.
  for (qsizetype i = 0; i < ours.size(); ++i)
    QVERIFY2(ours[i] == theirs[i],
             qPrintable(
                 QStringLiteral("glyph %1: ours %2, fontTools %3").arg(i).arg(ours[i], theirs[i])));
}

// A NameSpec gives platform, encoding, language, name ID and text, then raw bytes used in place of
// the text. Each row then lists the name ID, platform and encoding to look up.
void TestFont::name_records_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<int>("name_id");
  QTest::addColumn<int>("platform");
  QTest::addColumn<int>("encoding");
  QTest::addColumn<bool>("found");
  QTest::addColumn<QString>("expected");

  // U+1F600 lies beyond the BMP and is stored as the surrogate pair D83D DE00, which has to come
  // back as one character.
  QTest::newRow("Windows Unicode record is decoded from UTF-16BE, astral characters included")
      << font_with_names({{3, 1, 0x409, 1, "F\u00eate \u2713 \U0001F600", {}}}) << 1 << 3 << 1
      << true << QStringLiteral("F\u00eate \u2713 \U0001F600");

  const QByteArray mac_only = font_with_names({{1, 0, 0, 1, "Mac Family", {}}});
  QTest::newRow("Mac-only record is kept with platform 1")
      << mac_only << 1 << 1 << 0 << true << "Mac Family";
  // A lookup does not fall back to another platform: the same font that answers for (1,0) has
  // nothing for (3,1).
  QTest::newRow("Mac-only table has no Windows record") << mac_only << 1 << 3 << 1 << false << "";

  auto invalid = [](std::initializer_list<std::uint8_t> bytes) {
    return font_with_names({{3, 1, 0x409, 4, "", raw(bytes)}});
  };
  // D800 is followed by 0041, which is no low surrogate. Only the stray unit is replaced and the A
  // after it survives.
  QTest::newRow("lone high surrogate becomes U+FFFD")
      << invalid({0xD8, 0x00, 0x00, 0x41}) << 4 << 3 << 1 << true << QStringLiteral("\uFFFDA");
  QTest::newRow("lone low surrogate becomes U+FFFD")
      << invalid({0x00, 0x41, 0xDC, 0x00}) << 4 << 3 << 1 << true << QStringLiteral("A\uFFFD");
  // D800 is replaced alone, and D801 DC00 still combines to 0x10000 + (1 << 10) = U+10400. A
  // decoder that skipped two units on an error would lose the valid pair.
  QTest::newRow("high surrogate before a valid pair becomes U+FFFD and the pair is kept")
      << invalid({0xD8, 0x00, 0xD8, 0x01, 0xDC, 0x00}) << 4 << 3 << 1 << true
      << QStringLiteral("\uFFFD\U00010400");
  QTest::newRow("odd trailing byte becomes U+FFFD")
      << invalid({0x00, 0x41, 0x00}) << 4 << 3 << 1 << true << QStringLiteral("A\uFFFD");

  // The records differ only in language, French 0x40C before English 0x409. The result follows
  // their position in the table, with no preference for English.
  QTest::newRow("first matching record in stored order wins")
      << font_with_names({{3, 1, 0x40C, 1, "Famille", {}}, {3, 1, 0x409, 1, "Family", {}}}) << 1
      << 3 << 1 << true << "Famille";
}

void TestFont::name_records() {
  QFETCH(QByteArray, font);
  QFETCH(int, name_id);
  QFETCH(int, platform);
  QFETCH(int, encoding);
  QFETCH(bool, found);
  QFETCH(QString, expected);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  const std::optional<NameRecord> record =
      opened->find_name(static_cast<std::uint16_t>(name_id), static_cast<std::uint16_t>(platform),
                        static_cast<std::uint16_t>(encoding));
  QCOMPARE(record.has_value(), found);
  // The text is looked at only when a record exists, so the expected text of a row without a match
  // plays no part.
  if (record) QCOMPARE(QString::fromStdU16String(record->text), expected);
}

void TestFont::name_record_outside_the_table_is_dropped() {
  // Two records; the second claims 16 bytes at offset 4 of a 6-byte storage.
  Writer name;
  // The table is written by hand, field by field, and goes straight to NameTable::read, so neither
  // the font builder nor Font takes part in this test.
  auto u16s = [&name](std::initializer_list<std::uint16_t> values) {
    for (std::uint16_t value : values) name.u16(value);
  };
  // The strings start after the 6-byte header and two records of 12 bytes each: 6 + 2 * 12 = 30.
  u16s({0, 2, 30});  // format, count, stringOffset
  // This record is 2 bytes long at offset 0, a single UTF-16 unit. Its text is therefore "O",
  // although the storage goes on with K.
  u16s({3, 1, 0x409, 1, 2, 0});
  u16s({3, 1, 0x409, 2, 16, 4});
  u16s({u'O', u'K', 0});
  const auto records = NameTable::read(name.buffer());
  QVERIFY2(records.ok(), records.reason().c_str());
  // One bad record does not fail the table: reading succeeds and the record that fits is kept.
  QCOMPARE(records->entries().size(), std::size_t{1});
  QCOMPARE(QString::fromStdU16String(records->record(records->entries().front()).text),
           QStringLiteral("O"));
}

// The counts are bytes of decoded text. "Family" is six UTF-16 units, or 12 bytes, and stays at 12
// for 300 records sharing it, where decoding it for each record would give 3600.
void TestFont::name_strings_are_decoded_once_each_data() {
  QTest::addColumn<QList<int>>("platforms");  // one record each, all naming "Family"
  QTest::addColumn<QStringList>("texts");
  QTest::addColumn<int>("decoded_bytes");
  // As tools that pool equal strings write them: the string is decoded
  // once, so every record keeps its text whatever the table's size.
  QTest::newRow("300 Windows records of one string decode it once")
      << QList<int>(300, 3) << QStringList(300, QStringLiteral("Family")) << 12;
  // Read as Mac text, each of the 12 stored bytes becomes a 16-bit unit of its own, 24 bytes in
  // all; read as UTF-16 the same bytes give 12. Sharing decoded text therefore has to depend on
  // the encoding as well as on the position.
  QTest::newRow("a Mac and a Windows record of the same bytes read them each their way")
      << QList<int>{1, 3} << QStringList{QStringLiteral("_F_a_m_i_l_y"), QStringLiteral("Family")}
      << 24 + 12;
}

void TestFont::name_strings_are_decoded_once_each() {
  QFETCH(QList<int>, platforms);
  QFETCH(QStringList, texts);
  QFETCH(int, decoded_bytes);
  Writer name;
  name.u16(0);
  name.u16(static_cast<std::uint16_t>(platforms.size()));
  // The offset is a 16-bit field, so this layout holds at most 5460 records; 300 of them give 6 +
  // 12 * 300 = 3606.
  name.u16(static_cast<std::uint16_t>(6 + 12 * platforms.size()));
  for (int platform : platforms) {
    // Platform, encoding, language, name ID, length and offset. Length 12 and offset 0 are the
    // same in each record, so all of them point at one stored string.
    for (int field : {platform, platform == 3 ? 1 : 0, platform == 3 ? 0x409 : 0, 1, 12, 0})
      name.u16(static_cast<std::uint16_t>(field));
  }
  for (char16_t c : std::u16string_view(u"Family")) name.u16(c);
  const auto table = NameTable::read(name.buffer());
  QVERIFY2(table.ok(), table.reason().c_str());
  QStringList read;
  for (const NameEntry& entry : table->entries()) {
    QString text = QString::fromStdU16String(table->record(entry).text);
    // The high byte of each letter is zero and becomes a NUL character in the Mac reading. The
    // underscore makes it visible in the expected text and in failure messages.
    read << text.replace(QChar(0), QLatin1Char('_'));  // Mac bytes, each a unit
  }
  QCOMPARE(read, texts);
  QCOMPARE(table->decoded_bytes(), static_cast<std::size_t>(decoded_bytes));
}

void TestFont::os2_metrics_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<bool>("present");
  QTest::addColumn<int>("weight");
  QTest::addColumn<QList<int>>("typo");  // ascender, descender; empty when absent
  QTest::addColumn<QList<int>>("win");   // ascent, descent; empty when absent

  FontSpec spec = simple_font({{U'A', "A"}});
  // In order: version, weight, typo ascender and descender, win ascent and descent, and the table
  // length. Leaving the length unset writes the table in full; the rows below set it to cut the
  // table short.
  spec.os2 = Os2Spec{4, 700, 750, -250, 1100, 300, std::nullopt};
  const QList<int> typo{750, -250};
  const QList<int> win{1100, 300};
  QTest::newRow("version 4 OS/2 is read") << built(spec) << true << 700 << typo << win;
  spec.os2->version = 0;
  QTest::newRow("version 0 OS/2 of 78 bytes is read") << built(spec) << true << 700 << typo << win;
  // Each group is read where the table's length covers it.
  spec.os2->length = 68;
  QTest::newRow("version 0 OS/2 of 68 bytes gives its weight, no typo or win metrics")
      << built(spec) << true << 700 << QList<int>{} << QList<int>{};
  // The typo ascender and descender occupy bytes 68 to 71, so 72 is the shortest length that holds
  // both, while 68 ends just before them.
  spec.os2->length = 72;
  QTest::newRow("OS/2 ending after the typo descender gives the typo metrics")
      << built(spec) << true << 700 << typo << QList<int>{};
  // usWeightClass occupies bytes 4 and 5, so a length of 6 just includes it and the 5 used further
  // down cuts it in half.
  spec.os2->length = 6;
  QTest::newRow("OS/2 ending after usWeightClass gives the weight alone")
      << built(spec) << true << 700 << QList<int>{} << QList<int>{};
  spec.os2->length = 5;
  QTest::newRow("OS/2 too short for usWeightClass opens without OS/2 metrics")
      << built(spec) << false << 0 << QList<int>{} << QList<int>{};
  spec.os2.reset();
  QTest::newRow("font without OS/2 has no OS/2 metrics, not zeros")
      << built(spec) << false << 0 << QList<int>{} << QList<int>{};
}

void TestFont::os2_metrics() {
  QFETCH(QByteArray, font);
  QFETCH(bool, present);
  QFETCH(QList<int>, typo);
  QFETCH(QList<int>, win);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  QCOMPARE(opened->os2().has_value(), present);
  // Without OS/2 metrics there is nothing to dereference, and the zero weight in those rows is
  // only a filler that is never compared.
  if (!present) return;
  const Os2Metrics& os2 = *opened->os2();
  QTEST(int{os2.weight_class}, "weight");
  // An absent group turns into an empty list and not into two zeros, so the comparison can tell a
  // missing metric from one stored as 0.
  const QList<int> typo_read =
      os2.typo ? QList<int>{os2.typo->ascender, os2.typo->descender} : QList<int>{};
  const QList<int> win_read =
      os2.win ? QList<int>{os2.win->ascent, os2.win->descent} : QList<int>{};
  QCOMPARE(typo_read, typo);
  QCOMPARE(win_read, win);
}

void TestFont::hhea_metrics_are_read() {
  FontSpec spec = simple_font({{U'A', "A"}, {U'B', "B"}});
  // The values set here differ from one another, so a field read from the wrong position shows up
  // in the comparisons below.
  spec.hhea_ascent = 900;
  spec.hhea_descent = -300;
  spec.hhea_line_gap = 67;
  spec.units_per_em = 2048;
  const FontPtr font = open(built(spec));
  QVERIFY(font);
  QCOMPARE(int{font->hhea().ascent}, 900);
  QCOMPARE(int{font->hhea().descent}, -300);
  QCOMPARE(int{font->hhea().line_gap}, 67);
  // .notdef is 500 wide and both letters 600, so the second letter shares
  // the first one's metric.
  QCOMPARE(int{font->hhea().number_of_h_metrics}, 2);
  QCOMPARE(font->units_per_em(), 2048u);
  QCOMPARE(font->glyph_count(), 3u);
}

void TestFont::fonts_without_metrics_are_refused_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<QString>("reason_mentions");

  FontSpec no_hhea = simple_font({{U'A', "A"}});
  no_hhea.with_hhea = false;
  QTest::newRow("font without hhea") << built(no_hhea) << "'hhea'";

  FontSpec short_hmtx = simple_font({{U'A', "A"}});
  // These bytes are a single metric, advance 500 (0x01F4) and side bearing 50. The advances of
  // .notdef and A differ, so hhea announces two metrics, which take 8 bytes.
  short_hmtx.extra_tables = {{tag("hmtx"), raw({0x01, 0xF4, 0x00, 0x32})}};
  QTest::newRow("font whose hmtx is shorter than hhea says") << built(short_hmtx) << "'hmtx'";

  FontSpec no_hmtx = simple_font({{U'A', "A"}});
  no_hmtx.extra_tables = {{tag("hmtx"), {}}};
  QTest::newRow("font with an empty hmtx") << built(no_hmtx) << "'hmtx'";
}

void TestFont::fonts_without_metrics_are_refused() {
  QFETCH(QByteArray, font);
  QFETCH(QString, reason_mentions);
  // Calls from_bytes directly because open() only logs the reason, and here the reason has to name
  // the table at fault.
  const auto opened = Font::from_bytes(as_bytes(font));
  QVERIFY(!opened.ok());
  QVERIFY2(QString::fromStdString(opened.reason()).contains(reason_mentions),
           opened.reason().c_str());
}

void TestFont::advance_widths_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<int>("glyph");
  QTest::addColumn<int>("advance");

  FontSpec spec = simple_font({{U'A', "A"}, {U'B', "B"}, {U' ', "space"}});
  // The advances become 500, 1234, 600 and 600. The last two are equal, so the table needs only
  // three full metrics and glyph 3 lies past them.
  spec.glyphs[1].advance = 1234;
  spec.glyphs[3].contours.clear();
  spec.units_per_em = 2048;
  const QByteArray font = built(spec);
  QTest::newRow(".notdef") << font << 0 << 500;
  QTest::newRow("glyph wider than 1000 units in a 2048-unit font keeps font units")
      << font << 1 << 1234;
  QTest::newRow("glyph within numberOfHMetrics") << font << 2 << 600;
  QTest::newRow("empty glyph past numberOfHMetrics takes the last advance") << font << 3 << 600;
}

void TestFont::advance_widths() {
  QFETCH(QByteArray, font);
  QFETCH(int, glyph);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  QTEST(int{opened->advance_width(static_cast<std::uint32_t>(glyph))}, "advance");
}

void TestFont::path_data_data() {
  QTest::addColumn<QByteArray>("font");
  QTest::addColumn<int>("glyph");
  QTest::addColumn<QString>("expected");

  FontSpec spec = simple_font(
      {{U'A', "square"}, {U'Q', "quad"}, {U'C', "composite"}, {U' ', "space"}, {U'-', "below"}});
  // The corner at 101 is odd on purpose for the check below: the midpoint between the two
  // off-curve points falls on a half unit, which rounding to whole units would change.
  spec.glyphs[2].contours = {{{0, 0}, {0, 101, false}, {101, 101, false}, {100, 0}}};
  spec.glyphs[3].contours.clear();
  spec.glyphs[3].components = {{1, 0, -50}, {2, 600, 10}};
  spec.glyphs[4].contours.clear();
  spec.glyphs[5].contours = {rectangle(-50, -200, 40, -10)};
  const QByteArray font = built(spec);

  QTest::newRow("square draws as lines closed back to its start")
      << font << 1 << "M100 0L100 700L500 700L500 0L100 0Z";
  // Two off-curve points in a row imply an on-curve point halfway between them: (0,101) and
  // (101,101) give (50.5,101). Each control point then gets its own Q command.
  QTest::newRow("off-curve run draws Q commands through the implied midpoint")
      << font << 2 << "M0 0Q0 101 50.5 101Q101 101 100 0L0 0Z";
  // The parts come out in component order as separate closed subpaths. The offset (600,10) also
  // moves the implied midpoint, from 50.5,101 to 650.5,111.
  QTest::newRow("composite draws its components at their offsets")
      << font << 3
      << "M100 -50L100 650L500 650L500 -50L100 -50Z"
         "M600 10Q600 111 650.5 111Q701 111 700 10L600 10Z";
  QTest::newRow("empty glyph draws nothing") << font << 4 << "";
  QTest::newRow("negative coordinates keep their sign")
      << font << 5 << "M-50 -200L-50 -10L40 -10L40 -200L-50 -200Z";
  // The font has glyphs 0 to 5. An ID beyond them leaves the path empty and is not treated as an
  // error.
  QTest::newRow("glyph past the last glyph draws nothing") << font << 99 << "";

  FontSpec large_em = simple_font({{U'A', "A"}});
  large_em.units_per_em = 2048;
  large_em.glyphs[1].contours = {rectangle(0, 0, 1800, 1500)};
  QTest::newRow("2048-unit font draws in its own units, unscaled")
      << built(large_em) << 1 << "M0 0L0 1500L1800 1500L1800 0L0 0Z";
}

void TestFont::path_data() {
  QFETCH(QByteArray, font);
  QFETCH(int, glyph);
  const FontPtr opened = open(font);
  QVERIFY(opened);
  // The path is appended to whatever the string already holds, so it starts empty here to make the
  // comparison cover this glyph alone.
  std::string path;
  opened->append_path_data(static_cast<std::uint32_t>(glyph), path);
  QTEST(QString::fromStdString(path), "expected");
}

// No application object is created. The tests that start other programs wait for them with
// blocking calls, so they need no event loop.
QTEST_APPLESS_MAIN(TestFont)
#include "tst_font.moc"
