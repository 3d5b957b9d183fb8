// glyphkiln-subset run as the Filter tab runs it: a process with three
// arguments, on fonts from Debian's packages. Every font it writes is checked
// by ots-sanitize (what browsers run on web fonts), read back by fontTools and
// shaped by hb-shape beside its source. The checks it runs before writing are
// fed damaged fonts in process, through the same command-line entry.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>
#include <functional>

#include "command_line.h"
#include "container.h"
#include "sfnt.h"
#include "subset_font.h"

using namespace glyphkiln;

namespace {

// Both GLYPHKILN macros must expand to string literals, since QStringLiteral and the joining with
// the path that follows work on literals alone. The tests therefore run the tool the build names,
// not one found through PATH.
const QString kTool = QStringLiteral(GLYPHKILN_SUBSET_TOOL);
const QString kFontFacts = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/font_facts.py");
const QString kSvgFixture = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/svg_fixture.py");
const QString kPython = QStringLiteral("/usr/bin/python3");

const QString kDejaVuTtf = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuWoff = QStringLiteral("/usr/share/fonts/woff/dejavu/DejaVuSans.woff");
const QString kDejaVuWoff2 = QStringLiteral("/usr/share/fonts/woff2/dejavu/DejaVuSans.woff2");
const QString kCantarell =
    QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");
const QString kOpenSans =
    QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
const QString kNotoSans = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
const QString kNotoArabic =
    QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf");
const QString kInter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
// A CID-keyed CFF font: Noto Sans CJK SC, face 2 of the collection,
// extracted by fontTools into the scratch folder, so that the tests of such
// fonts need no face index; face_of_a_collection_is_subset_alone takes it
// from the collection itself.
const QString kNotoCjkCollection =
    QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
// The scratch folder gets its name at run time, so the constant carries "@" in its place. Pass it
// through in_scratch before giving it to a program; as it stands it names no file.
const QString kNotoCjk = QStringLiteral("@/NotoSansCJKsc-Regular.otf");

// The space at the end belongs to the prefix: warnings() cuts off exactly this many characters,
// and the expected texts in the data rows start right after it.
const QString kWarning = QStringLiteral("glyphkiln-subset: warning: ");

// The -1 stands for a process that crashed. It lies outside the codes a process can exit with on
// Linux (0 to 255), so it cannot pass for the 0, 1 or 2 the tests expect.
struct Run {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

// No shell stands between test and program: QProcess hands over the list as it is, so spaces,
// quotes and "$" need no escaping. A program that cannot start, or runs longer than 120 seconds,
// ends the whole test run through qFatal. An empty `directory` leaves the child in the test's own
// working directory.
Run run(const QString& program, const QStringList& arguments, const QString& directory = {}) {
  QProcess process;
  if (!directory.isEmpty()) process.setWorkingDirectory(directory);
  process.start(program, arguments);
  if (!process.waitForFinished(120'000)) qFatal("%s did not finish", qPrintable(program));
  // After a crash exitCode() means nothing, so the exit status is asked first. Standard output and
  // standard error stay apart, because the tests look for JSON in one and for warnings in the
  // other.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

Run run_tool(const QString& font, const QString& text, const QString& output,
             const QString& directory = {}) {
  // The text is glued to its option, so a text that starts with "-" cannot be read as an option,
  // and an empty text still arrives as the argument "--text=".
  return run(kTool,
             {font, QStringLiteral("--text=") + text, QStringLiteral("--output-file=") + output},
             directory);
}

// A failing script gives a warning and whatever its output parses to, an empty object if it
// printed nothing. Lookups in that give empty strings and lists, and two failures would compare
// equal. That is why the tests that compare two of these results also ask for a size, such as 13
// kerning pairs or at least 10 name records.
QJsonObject font_facts(const QString& path, const QString& chars = {}) {
  const Run facts = run(kPython, {kFontFacts, path, chars});
  if (facts.exit_code != 0)
    qWarning("fontTools cannot read %s: %s", qPrintable(path), facts.err.constData());
  return QJsonDocument::fromJson(facts.out).object();
}

// Fails the test with OTS's own words when it refuses the font.
#define VERIFY_OTS_ACCEPTS(path)                                   \
  do {                                                             \
    const Run ots = run(QStringLiteral("ots-sanitize"), {path});   \
    QVERIFY2(ots.exit_code == 0, (ots.out + ots.err).constData()); \
  } while (false)

// The tool's warnings, without their prefix. Other libraries' lines (the
// WOFF2 encoder prints one) are not the tool's.
QStringList warnings(const QByteArray& err) {
  QStringList found;
  // Error messages begin with "glyphkiln-subset: " too, but lack the word "warning: " and are
  // passed over. So is the empty piece that split() leaves after the last line break.
  for (const QString& line : QString::fromUtf8(err).split(u'\n'))
    if (line.startsWith(kWarning)) found << line.mid(kWarning.size());
  return found;
}

// Each character once, in the order of first appearance.
QString distinct(const QString& text) {
  // Counted in code points, not in UTF-16 units: U+10300 is two units in a QString, and dropping a
  // repeated half of such a pair would leave broken text. "AVATAR" gives "AVTR". The list is
  // searched for each character, which is fine for the short texts used here.
  QList<char32_t> seen;
  for (char32_t c : text.toUcs4())
    if (!seen.contains(c)) seen << c;
  return QString::fromUcs4(seen.constData(), seen.size());
}

// A value that is missing or no array gives an empty list, and an element that is no string gives
// an empty string. Neither stops the test here; the caller's comparison has to notice.
QStringList strings(const QJsonValue& array) {
  QStringList out;
  for (const QJsonValue& value : array.toArray()) out << value.toString();
  return out;
}

// hb-shape's glyph names, clusters, advances, offsets and glyph extents for
// `text`.
QString shaped(const QString& font, const QString& text, const QString& variations = {}) {
  // The variations option is put in front afterwards, so the font and the text keep their places
  // as the last two arguments. If hb-shape fails, the result is an empty string with a warning in
  // the log, which is why subset_sets_text_as_source_does first checks that its expected shaping
  // is not empty.
  QStringList arguments{QStringLiteral("--show-extents"), font, text};
  if (!variations.isEmpty()) arguments.prepend(QStringLiteral("--variations=") + variations);
  const Run shape = run(QStringLiteral("hb-shape"), arguments);
  if (shape.exit_code != 0)
    qWarning("hb-shape failed on %s: %s", qPrintable(font), shape.err.data());
  return QString::fromUtf8(shape.out);
}

// A font without glyph names (CID-keyed CFF) shows glyph IDs, which a subset
// changes: there the extents tell the glyphs apart.
QString without_glyph_ids(QString shaping) {
  // Takes out the ID and leaves the rest: "gid45=0+1000" becomes "=0+1000", so cluster, advance
  // and extents are still compared. Output with real glyph names does not match the pattern and
  // passes unchanged, so fonts of both kinds can go through here. The pattern is compiled once, on
  // the first call.
  static const QRegularExpression glyph_id(QStringLiteral("gid\\d+="));
  return shaping.replace(glyph_id, QStringLiteral("="));
}

// Ends the run on failure instead of using QVERIFY, which returns without a value and so cannot
// stand in a function that returns one.
ByteBuffer read_bytes(const QString& path) {
  Result<ByteBuffer> bytes = read_file(path);
  if (!bytes) qFatal("cannot read %s: %s", qPrintable(path), bytes.reason().c_str());
  return std::move(bytes).value();
}

// A plain font's tables, to build altered copies of it from.
std::vector<TableData> tables_of(Bytes sfnt) {
  // The bytes must be a plain sfnt, not WOFF, WOFF2 or a collection. Each table is copied into a
  // buffer of its own, so an edit can resize or overwrite it without touching the source bytes.
  const Result<SfntDirectory> directory = SfntDirectory::parse(sfnt);
  if (!directory) qFatal("not a font: %s", directory.reason().c_str());
  std::vector<TableData> tables;
  for (const TableEntry& entry : directory->entries()) {
    const Bytes data = directory->table(sfnt, entry.tag).value();
    tables.push_back({entry.tag, ByteBuffer(data.begin(), data.end())});
  }
  return tables;
}

// The pointer leads into the vector, so it is good only until a table is added or erased. It is
// null when the font has no such table, and the caller has to rule that out.
TableData* find_table(std::vector<TableData>& tables, std::uint32_t table_tag) {
  for (TableData& table : tables)
    if (table.tag == table_tag) return &table;
  return nullptr;
}

using TableEdit = std::function<void(std::vector<TableData>&)>;

// The font is built again from the edited tables with the flavor of the original, so an edit may
// add, drop or resize tables without minding directory entries. What it writes inside a table is
// kept as it is, which is how the tests make damaged fonts.
ByteBuffer altered(Bytes sfnt, const TableEdit& edit) {
  std::vector<TableData> tables = tables_of(sfnt);
  edit(tables);
  return build_sfnt(SfntDirectory::parse(sfnt)->flavor(), std::move(tables));
}

// Packs four characters into a number, first character highest: "kern" becomes 0x6B65726E. Shorter
// names are padded with spaces ("CFF" is the tag 'CFF ') and longer ones are cut at four. The cast
// to an unsigned byte keeps a char above 0x7F from spreading its sign over the higher bits.
std::uint32_t tag_of(const QByteArray& text) {
  std::uint32_t value = 0;
  for (char c : text.leftJustified(4, ' ', true)) value = value << 8 | static_cast<std::uint8_t>(c);
  return value;
}

// Font tables are big-endian, so the high byte goes first: 0xFFF0 is stored as FF F0. There is no
// range check; `offset` + 1 must lie inside the table.
void put_u16(ByteBuffer& data, std::size_t offset, std::uint16_t value) {
  data[offset] = static_cast<std::uint8_t>(value >> 8);
  data[offset + 1] = static_cast<std::uint8_t>(value);
}

// Everything written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  // The file is opened first, because dup2 needs its descriptor. From here until finish() whatever
  // the process writes to standard error goes into the file, the test framework's own messages
  // included, so keep the stretch between the two short.
  StderrCapture() {
    if (!file_.open()) qFatal("cannot create a file to capture standard error");
    // Text still in the stdio buffer belongs to what came before; without this flush it would end
    // up in the captured text.
    std::fflush(stderr);
    // A second descriptor for the real standard error. dup2 closes descriptor 2 before it reuses
    // the number, so without this copy there would be no way back.
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(file_.handle(), STDERR_FILENO);
  }
  // To be called once: it puts the real standard error back and closes the saved descriptor, so a
  // second call would have nothing left to restore.
  QByteArray finish() {
    // Flushed while descriptor 2 still leads to the file; flushed later, the last messages would
    // go to the terminal and be missing from the result.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // The duplicated descriptor shares its file position with this one, so after the writes it
    // stands at the end. Reading has to start at the beginning again.
    file_.seek(0);
    return file_.readAll();
  }

 private:
  // Deletes itself with the object. By then finish() has given descriptor 2 back, so nothing
  // writes to it any more.
  QTemporaryFile file_;
  int saved_ = -1;
};

}  // namespace

// Lets a TableEdit travel through QVariant, which addColumn and QFETCH need to carry it as test
// data. The macro specializes a template of Qt's and so has to stand at global scope, outside the
// unnamed namespace above.
Q_DECLARE_METATYPE(TableEdit)

class TestSubsetTool : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this slot before the others and skips them if it fails. The rest run in the order
  // declared here; a slot whose name ends in _data is no test, it fills the table of rows for the
  // slot of the same name without the ending.
  void initTestCase();
  void output_keeps_source_container_and_characters_data();
  void output_keeps_source_container_and_characters();
  void every_layout_feature_is_kept();
  void kern_pairs_match_pyftsubset_legacy_kern();
  void kern_of_a_long_text_stays_acceptable_to_ots();
  void subset_sets_text_as_source_does_data();
  void subset_sets_text_as_source_does();
  void every_name_record_is_kept_data();
  void every_name_record_is_kept();
  void svg_documents_follow_their_glyphs();
  void no_mapped_character_still_gives_a_font_browsers_accept_data();
  void no_mapped_character_still_gives_a_font_browsers_accept();
  void tables_left_out_are_named_data();
  void tables_left_out_are_named();
  void table_harfbuzz_refuses_is_named_as_damaged();
  void damaged_result_is_refused_and_old_file_kept_data();
  void damaged_result_is_refused_and_old_file_kept();
  void awkward_arguments_reach_the_tool_whole_data();
  void awkward_arguments_reach_the_tool_whole();
  void failure_exits_non_zero_with_a_reason_and_no_file_data();
  void failure_exits_non_zero_with_a_reason_and_no_file();
  void help_documents_the_exit_codes();
  void face_of_a_collection_is_subset_alone();
  void apple_kern_reaches_browsers_under_the_opentype_header();
  void valid_font_gives_a_subset_browsers_accept_data();
  void valid_font_gives_a_subset_browsers_accept();
  void characters_from_a_file_or_a_list_data();
  void characters_from_a_file_or_a_list();

 private:
  // Kept out of the slots section, since QtTest would take a private slot for a test.
  QString in_scratch(QString path) const;

  // One folder for all tests, removed with the test object. A new test needs file names of its own
  // here, or a font left by an earlier test could be taken for its result.
  QTemporaryDir dir_;
};

void TestSubsetTool::initTestCase() {
  QVERIFY(dir_.isValid());
  // Checked once up front, so a package that is not installed is named as such. Otherwise it would
  // show up as an unreadable font in the middle of some test.
  for (const QString& font : {kDejaVuTtf, kDejaVuWoff, kDejaVuWoff2, kCantarell, kOpenSans,
                              kNotoSans, kNotoArabic, kInter, kNotoCjkCollection})
    QVERIFY2(QFile::exists(font), qPrintable(font + " is missing: run scripts/install-deps"));
  // The paths are passed as arguments after the script, not pasted into its text, so a path with
  // quotes in it cannot break the Python. Index 2 has to match the --face-index=2 that
  // face_of_a_collection_is_subset_alone passes.
  const Run extracted =
      run(kPython,
          {QStringLiteral("-c"),
           QStringLiteral(
               "import sys; from fontTools.ttLib import TTCollection; "
               "TTCollection(sys.argv[1], lazy=True)[2].save(sys.argv[2], reorderTables=False)"),
           kNotoCjkCollection, in_scratch(kNotoCjk)});
  QVERIFY2(extracted.exit_code == 0, extracted.err.constData());
}

// "@/name" is `name` in the scratch folder.
QString TestSubsetTool::in_scratch(QString path) const {
  // The path is taken by value and changed in place. Only a leading "@" counts, so absolute paths
  // come back as they are and a test can send its font through here without asking which kind it
  // has.
  return path.startsWith(u'@') ? path.replace(0, 1, dir_.path()) : path;
}

void TestSubsetTool::output_keeps_source_container_and_characters_data() {
  // Column names and types must match the QFETCH lines of the test; QtTest looks them up by name
  // at run time, so a mismatch is not caught by the compiler.
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("flavor");
  QTest::addColumn<QString>("outlines");
  QTest::newRow("TrueType stays plain TrueType") << kDejaVuTtf << "sfnt"
                                                 << "glyf";
  QTest::newRow("CFF stays plain CFF") << kCantarell << "sfnt"
                                       << "CFF";
  QTest::newRow("WOFF gives WOFF") << kDejaVuWoff << "woff"
                                   << "glyf";
  QTest::newRow("WOFF2 gives a real WOFF2") << kDejaVuWoff2 << "woff2"
                                            << "glyf";
}

// "中" is in none of these fonts: a character the source does not map is
// no failure, it is simply not there afterwards either.
void TestSubsetTool::output_keeps_source_container_and_characters() {
  QFETCH(QString, source);
  QFETCH(QString, flavor);
  QFETCH(QString, outlines);
  // Repeats 'l' and 'o' on purpose. With the repeats and the unmapped "中" gone, ten characters are
  // left: "Helo,Wrd!é".
  const QString text = QStringLiteral("Hello,World!é中");
  const QString output = dir_.filePath(QStringLiteral("out-") + QFileInfo(source).fileName());

  const Run result = run_tool(source, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  // None of these fonts should lose a table or give cause for any other warning. The unmapped "中"
  // must not cause one either, as long as other characters are found.
  QCOMPARE(warnings(result.err), QStringList{});
  VERIFY_OTS_ACCEPTS(output);

  const QString spaces = QString::fromUcs4(U" \u00A0");
  // The spaces are added to the characters asked about, because 'mapped' can tell only of
  // characters passed to the script. "中" is asked about as well, and its absence from the answer
  // shows that it was not mapped to some other glyph.
  const QJsonObject after = font_facts(output, text + spaces);
  QCOMPARE(after[QStringLiteral("flavor")].toString(), flavor);
  QCOMPARE(after[QStringLiteral("outline_format")].toString(), outlines);
  // The space and the no-break space come without being asked for: the
  // Filter tab leaves white space out of the text it passes.
  QCOMPARE(after[QStringLiteral("mapped")].toString(), QStringLiteral("Helo,Wrd!é") + spaces);
  // Glyph names and the .notdef box survive; HarfBuzz drops both unless asked.
  const QStringList order = strings(after[QStringLiteral("glyph_order")]);
  QVERIFY2(order.contains(QStringLiteral("H")) && order.contains(QStringLiteral("eacute")),
           qPrintable(order.join(u' ')));
  QVERIFY(after[QStringLiteral("notdef_outline")].toBool());
  // Ten characters, two spaces and .notdef need at most 13 glyphs. The rest of the room is for
  // glyphs that layout features and composites bring along, while a subset that kept the whole
  // font would be far over the limit.
  QVERIFY(order.size() < 40);
}

// HarfBuzz keeps only a list of common features unless told otherwise;
// Cantarell's stylistic set and old-style figures are not on it.
void TestSubsetTool::every_layout_feature_is_kept() {
  // The digits and "fi" give features such as 'onum', 'frac' and 'liga' glyphs to work on, so that
  // none of them could be left out for want of input.
  const QString output = dir_.filePath(QStringLiteral("features.otf"));
  const Run result = run_tool(kCantarell, QStringLiteral("Hello 0123 fi"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const QStringList features = strings(font_facts(output)[QStringLiteral("features")]);
  for (const char* feature : {"ss01", "onum", "salt", "liga", "frac"})
    QVERIFY2(features.contains(QLatin1String(feature)), qPrintable(features.join(u' ')));
}

// Open Sans keeps its kerning only in 'kern' (its GPOS has no features).
// fontTools' own subsetter, asked to keep that table and the same glyphs
// (every feature, the no-break space our tool keeps), is the yardstick.
void TestSubsetTool::kern_pairs_match_pyftsubset_legacy_kern() {
  // The pairs that stay depend on the glyphs that stay, so both subsetters must be given the same
  // characters. apple_kern_reaches_browsers_under_the_opentype_header uses this text too and
  // counts on the same 13 pairs.
  const QString text = QStringLiteral("AVATAR WAVE Tokyo");
  const QString ours = dir_.filePath(QStringLiteral("kern-ours.ttf"));
  const QString theirs = dir_.filePath(QStringLiteral("kern-pyftsubset.ttf"));
  const Run result = run_tool(kOpenSans, text, ours);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const Run peer = run(
      QStringLiteral("pyftsubset"),
      {kOpenSans, QStringLiteral("--text=") + text + QChar(0xA0), QStringLiteral("--legacy-kern"),
       QStringLiteral("--layout-features=*"), QStringLiteral("--glyph-names"),
       QStringLiteral("--notdef-outline"), QStringLiteral("--output-file=") + theirs});
  QVERIFY2(peer.exit_code == 0, peer.err.constData());
  VERIFY_OTS_ACCEPTS(ours);

  const QJsonArray pairs = font_facts(ours)[QStringLiteral("kern")].toArray();
  // Compared as whole arrays: the same pairs with the same values, in the same order.
  QCOMPARE(pairs, font_facts(theirs)[QStringLiteral("kern")].toArray());
  // Without a fixed count, two empty lists, from two subsets without any kerning, would pass as
  // equal. The pair below pins one value as well, in font units.
  QCOMPARE(pairs.size(), 13);
  QVERIFY(pairs.contains(QJsonArray{QStringLiteral("A"), QStringLiteral("V"), -82}));
}

// Open Sans has 18,694 pairs in one subtable, more than OTS accepts in one
// (it drops the source's 'kern'); a subset of every character splits them.
void TestSubsetTool::kern_of_a_long_text_stays_acceptable_to_ots() {
  QString text;
  // Object keys in JSON are strings, and toUInt() reads them as decimal numbers: "65" is 'A'.
  // Taking them from the source's own 'cmap' means that nothing in the text is unmapped.
  for (const QString& key : font_facts(kOpenSans)[QStringLiteral("cmap")].toObject().keys()) {
    const char32_t code_point = key.toUInt();
    // Leaves out control characters and the space, U+0020 itself included. The tool adds the space
    // without being asked.
    if (code_point > 0x20) text += QString::fromUcs4(&code_point, 1);
  }
  const QString output = dir_.filePath(QStringLiteral("open-sans-all.ttf"));
  // What OTS writes is what a browser would use. OTS may accept a font and still drop one of its
  // tables, so exit code 0 alone proves nothing about 'kern'; hence the look at its messages and
  // at the tables of this second file.
  const QString sanitized = dir_.filePath(QStringLiteral("open-sans-all-ots.ttf"));
  const Run result = run_tool(kOpenSans, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());

  const Run ots = run(QStringLiteral("ots-sanitize"), {output, sanitized});
  QVERIFY2(ots.exit_code == 0, ots.err.constData());
  QVERIFY2(!ots.err.contains("kern"), ots.err.constData());
  QVERIFY(
      strings(font_facts(sanitized)[QStringLiteral("tables")]).contains(QStringLiteral("kern")));
  // A format 0 subtable has 14 bytes of header and 6 for each pair, and its length field is 16
  // bits wide, which covers (65,535 - 14) / 6 = 10,920 pairs. So 18,694 pairs need at least two
  // subtables, and the exact count shows that none was lost or doubled where they were split.
  QCOMPARE(font_facts(output)[QStringLiteral("kern")].toArray().size(), 18694);
  // Shaping tests what the count cannot: that the pairs are still found and applied when they are
  // spread over several subtables.
  QCOMPARE(shaped(output, text), shaped(kOpenSans, text));
}

void TestSubsetTool::subset_sets_text_as_source_does_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<QString>("text");
  // An empty string means no --variations option, which sets a variable font at its default.
  QTest::addColumn<QString>("variations");
  QTest::newRow("Open Sans: kerning from 'kern'") << kOpenSans << "AVATAR WAVE Tokyo, P.J. «Ты»"
                                                  << "";
  QTest::newRow("DejaVu Sans: kerning, ligature, accents")
      << kDejaVuTtf << "Wavy Tokyo fi ‘quoted’ Ŵ ő"
      << "";
  QTest::newRow("Noto Sans: kerning from GPOS, Cyrillic, Greek")
      << kNotoSans << "AVATAR Type Жук Ελλάδα"
      << "";
  QTest::newRow("Noto Sans Arabic: joining forms and marks") << kNotoArabic << "مَرْحَبًا بالعالم لا"
                                                             << "";
  QTest::newRow("Cantarell (CFF): kerning and ligatures") << kCantarell << "AVATAR office fly"
                                                          << "";
  QTest::newRow("Noto Sans CJK SC (CID-keyed CFF)") << kNotoCjk << "中文排版，「引号」"
                                                    << "";
  QTest::newRow("Inter variable at its default") << kInter << "AVATAR 1/2 Tokyo"
                                                 << "";
  // The same text as the row before, away from the default: it fails if the subset keeps the
  // outlines but loses or mixes up the variation data.
  QTest::newRow("Inter variable at weight 800") << kInter << "AVATAR 1/2 Tokyo"
                                                << "wght=800";
}

void TestSubsetTool::subset_sets_text_as_source_does() {
  QFETCH(QString, font);
  QFETCH(QString, text);
  QFETCH(QString, variations);
  font = in_scratch(font);
  // The two Inter rows share this file name; the second writes its subset over the first, which is
  // done with by then.
  const QString output = dir_.filePath(QStringLiteral("shaped-") + QFileInfo(font).fileName());
  const Run result = run_tool(font, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  VERIFY_OTS_ACCEPTS(output);
  // The source is shaped at the same variations as the subset below, so the two differ in nothing
  // but the font file.
  const QString expected = shaped(font, text, variations);
  // A character the source lacks would be .notdef in both fonts and compare equal. The row is
  // therefore refused unless hb-shape gave output and found a glyph for the whole text; "gid0=" is
  // .notdef in a font without glyph names.
  QVERIFY2(!expected.isEmpty() && !expected.contains(QStringLiteral(".notdef=")) &&
               !expected.contains(QStringLiteral("gid0=")),
           qPrintable(expected));
  QCOMPARE(without_glyph_ids(shaped(output, text, variations)), without_glyph_ids(expected));
}

void TestSubsetTool::every_name_record_is_kept_data() {
  QTest::addColumn<QString>("font");
  QTest::newRow("DejaVu Sans (Mac and Windows records)") << kDejaVuTtf;
  QTest::newRow("Open Sans (licence, URLs)") << kOpenSans;
  QTest::newRow("Noto Sans") << kNotoSans;
  QTest::newRow("Cantarell") << kCantarell;
  QTest::newRow("Inter variable (instance names)") << kInter;
}

// Byte for byte: platform, encoding, language, name ID and stored string.
void TestSubsetTool::every_name_record_is_kept() {
  QFETCH(QString, font);
  const QString output = dir_.filePath(QStringLiteral("names-") + QFileInfo(font).fileName());
  const Run result = run_tool(font, QStringLiteral("Abc"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const QJsonArray before = font_facts(font)[QStringLiteral("names")].toArray();
  // Guards the comparison below: if the facts could not be read, both arrays would be empty and
  // equal.
  QVERIFY(before.size() >= 10);
  QCOMPARE(font_facts(output)[QStringLiteral("names")].toArray(), before);
}

// DejaVu with documents added by fontTools (tests/support/svg_fixture.py);
// "ABDaxz" keeps B and D of the document for B..E, drops Q's document, keeps
// 'a' compressed and x and z sharing one document.
void TestSubsetTool::svg_documents_follow_their_glyphs() {
  const QString source = dir_.filePath(QStringLiteral("svg-source.ttf"));
  const QString output = dir_.filePath(QStringLiteral("svg-min.ttf"));
  // The fixture script has two modes, "build" here and "compare" below, so knowledge of which
  // documents were added stays in one place.
  const Run built = run(kPython, {kSvgFixture, QStringLiteral("build"), kDejaVuTtf, source});
  QVERIFY2(built.exit_code == 0, built.err.constData());
  const Run result = run_tool(source, QStringLiteral("ABDaxz"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  QCOMPARE(warnings(result.err), QStringList{});
  VERIFY_OTS_ACCEPTS(output);

  // The script reads source and subset side by side and prints its findings as JSON. The test asks
  // for no differences and then checks the lists themselves, since a subset without any documents
  // might have nothing to differ in.
  const Run compared = run(kPython, {kSvgFixture, QStringLiteral("compare"), source, output});
  QVERIFY2(compared.exit_code == 0, compared.err.constData());
  const QJsonObject facts = QJsonDocument::fromJson(compared.out).object();
  QVERIFY2(facts[QStringLiteral("differences")].toArray().isEmpty(), compared.out.constData());
  // One entry for each character of "ABDaxz": B and D keep their part of a document whose other
  // glyphs are gone, and x and z are listed separately although they share one.
  QCOMPARE(strings(facts[QStringLiteral("documents")]),
           (QStringList{"A", "B", "D", "a", "x", "z"}));
  QCOMPARE(strings(facts[QStringLiteral("compressed")]), QStringList{QStringLiteral("a")});
  QCOMPARE(facts[QStringLiteral("shared")].toArray(),
           (QJsonArray{QJsonArray{QStringLiteral("x"), QStringLiteral("z")}}));
}

void TestSubsetTool::no_mapped_character_still_gives_a_font_browsers_accept_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("warnings");
  QTest::addColumn<int>("glyphs");
  // The two cases are told apart: no characters given, and characters given of which the font has
  // none. The lists are compared in order, so this warning has to come before those about tables.
  const QStringList none{
      QStringLiteral("no characters were given, so the subset has glyphs for no text")};
  const QStringList absent{QStringLiteral(
      "none of the characters is in the font, so the subset has glyphs for none of them")};
  // Every table of the source the subset lacks is named.
  const QString no_kern =
      QStringLiteral("the 'kern' table was left out: it holds nothing for the kept glyphs");
  const QString no_dsig = QStringLiteral(
      "the 'DSIG' table was left out: no subset can keep the signature of the font it signs");
  const QString no_gdef =
      QStringLiteral("the 'GDEF' table was left out: it holds nothing for the kept glyphs");
  // .notdef, the space and the no-break space (one glyph in Cantarell).
  QTest::newRow("Cantarell (CFF), empty text") << kCantarell << "" << none << 2;
  QTest::newRow("Cantarell (CFF), unmapped text") << kCantarell << "中" << absent << 2;
  // .notdef, glyph 1 ('A') and the 'ordfeminine' its features reach.
  QTest::newRow("Cantarell without spaces keeps a second glyph for OTS")
      << QStringLiteral("@/cantarell-no-space.otf") << "中" << absent << 3;
  // The same font in three containers must give the same warnings and glyph count. The suffix goes
  // into the row name, as in "DejaVu WOFF2, empty text", to keep the rows apart and, through the
  // tag, their output files too.
  for (const QString& dejavu : {kDejaVuTtf, kDejaVuWoff, kDejaVuWoff2}) {
    const QByteArray name = "DejaVu " + QFileInfo(dejavu).suffix().toUpper().toLatin1();
    QTest::newRow(name + ", empty text") << dejavu << "" << (none + QStringList{no_kern}) << 3;
    QTest::newRow(name + ", unmapped text") << dejavu << "中" << (absent + QStringList{no_kern}) << 3;
  }
  // Noto Sans carries a signature, so its 'DSIG' is named even when no character was asked for:
  // that table goes for a reason that has nothing to do with the glyphs kept.
  QTest::newRow("Noto Sans, empty text") << kNotoSans << "" << (none + QStringList{no_dsig}) << 3;
  QTest::newRow("Noto Sans, unmapped text") << kNotoSans << "中ཀ" << (absent + QStringList{no_dsig}) << 3;
  // .notdef, the space, the no-break space and the vertical forms of both.
  QTest::newRow("Noto Sans CJK SC (CID-keyed CFF), empty text")
      << kNotoCjk << "" << (none + QStringList{no_gdef}) << 5;
}

// HarfBuzz 6.0 writes a CFF table with .notdef alone, which OTS refuses,
// and a cmap without subtables, which OTS refuses too.
void TestSubsetTool::no_mapped_character_still_gives_a_font_browsers_accept() {
  QFETCH(QString, source);
  QFETCH(QString, text);
  QFETCH(QStringList, warnings);
  QFETCH(int, glyphs);
  source = in_scratch(source);
  // The row holds just the name of this font; it is made here, after in_scratch has given it a
  // path. Both spaces are taken out of each 'cmap' subtable, so the characters the tool adds by
  // itself find no glyph either and .notdef would be left alone.
  if (source.endsWith(QStringLiteral("cantarell-no-space.otf"))) {
    const Run stripped = run(
        kPython,
        {QStringLiteral("-c"),
         QStringLiteral("import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                        "[t.cmap.pop(c, None) for t in f['cmap'].tables for c in (0x20, 0xA0)]; "
                        "f.save(sys.argv[2])"),
         kCantarell, source});
    QVERIFY2(stripped.exit_code == 0, stripped.err.constData());
  }
  // The row's name goes into the file name, because several rows subset the same font. Spaces
  // become underscores to keep the path in one piece in messages.
  const QString output =
      dir_.filePath(QStringLiteral("nothing-%1-").arg(QTest::currentDataTag()).replace(u' ', u'_') +
                    QFileInfo(source).fileName());
  const Run result = run_tool(source, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  // The "::" is needed: the local variable made by QFETCH has the same name and hides the helper
  // function.
  QCOMPARE(::warnings(result.err), warnings);
  VERIFY_OTS_ACCEPTS(output);
  const QStringList order = strings(font_facts(output)[QStringLiteral("glyph_order")]);
  // This check has to come before first(), which must not be called on an empty list.
  QCOMPARE(order.size(), glyphs);
  QCOMPARE(order.first(), QStringLiteral(".notdef"));
}

void TestSubsetTool::tables_left_out_are_named_data() {
  QTest::addColumn<QString>("source");
  // The two lists run in parallel: data[i] holds the bytes for tags[i], so a row needs as many of
  // one as of the other.
  QTest::addColumn<QByteArrayList>("tags");  // tables put into the source
  QTest::addColumn<QByteArrayList>("data");   // their bytes
  QTest::addColumn<QStringList>("gone");
  QTest::addColumn<QStringList>("warnings");
  // OTS does not read 'CBLC' and accepts the font; HarfBuzz 6.0 cannot
  // subset a 'CBLC' that claims five bitmap sizes and holds none, and fails
  // the whole subset. (A 'CBDT' goes in with it.)
  const QByteArray cblc = QByteArray::fromHex("0003000000000005");
  const QString cblc_gone = QStringLiteral(
      "the 'CBLC' and 'CBDT' tables were left out: HarfBuzz could not subset them");
  const QString dsig_gone = QStringLiteral(
      "the 'DSIG' table was left out: no subset can keep the signature of the font it signs");
  QTest::newRow("a 'CBLC' HarfBuzz cannot subset goes with its 'CBDT'")
      << kDejaVuTtf << QByteArrayList{"CBLC"} << QByteArrayList{cblc}
      << QStringList{"CBLC", "CBDT"} << QStringList{cblc_gone};
  // An 'sbix' that claims five strikes and holds none: HarfBuzz's sanitizer
  // refuses it, and HarfBuzz then fails the whole subset too; OTS does not
  // read it. Each family that defeats HarfBuzz stays out while the others
  // are tried again.
  QTest::newRow("a damaged 'CBLC' and a damaged 'sbix' are both left out")
      << kDejaVuTtf << QByteArrayList{"CBLC", "sbix"}
      << QByteArrayList{cblc, QByteArray::fromHex("0001000100000005")}
      << QStringList{"CBLC", "CBDT", "sbix"}
      << QStringList{cblc_gone, "the 'sbix' table was left out: HarfBuzz could not subset it"};
  // These are the four characters "0123", not hexadecimal digits. What they say does not matter,
  // since the table is refused for its unknown tag.
  QTest::newRow("an unknown table may hold glyph IDs")
      << kDejaVuTtf << QByteArrayList{"ZZZZ"} << QByteArrayList{"0123"} << QStringList{"ZZZZ"}
      << QStringList{
             "the 'ZZZZ' table was left out: its contents are unknown, so glyph IDs in it could "
             "not be renumbered"};
  // The bytes take the place of Open Sans' own 'kern', and the version is their first field,
  // 0x0007. The font brings a 'DSIG' of its own, so its warning follows in both Open Sans rows.
  QTest::newRow("a 'kern' of an unknown version")
      << kOpenSans << QByteArrayList{"kern"} << QByteArrayList{QByteArray::fromHex("00070001")}
      << QStringList{"kern"}
      << QStringList{"the 'kern' table was left out: it has an unknown version", dsig_gone};
  // The warning speaks of the subtable, yet the whole table is expected to be gone: the one
  // subtable was all it had.
  QTest::newRow("a 'kern' subtable of format 2 cannot be renumbered")
      << kOpenSans
      << QByteArrayList{"kern"}
      // One subtable: version 0, 14 bytes, coverage 0x0201 (format 2, horizontal).
      << QByteArrayList{QByteArray::fromHex("0000 0001  0000 000e 0201  0000 0000 0000 0000")}
      << QStringList{"kern"}
      << QStringList{
             "the 'kern' table's format 2 subtable was left out: only format 0 subtables can be "
             "renumbered",
             dsig_gone};
  // The coordinate depends on a point of a glyph, and glyph IDs change in a subset. Left as it is,
  // the table would go on pointing at number 36, whichever glyph has that number afterwards, if
  // there is one.
  QTest::newRow("a 'BASE' table that takes baselines from glyph points")
      << kDejaVuTtf << QByteArrayList{"BASE"}
      << QByteArrayList{QByteArray::fromHex(
             // header: version 1.0, horizontal axis at 8, no vertical axis
             "00010000 0008 0000"
             // axis: baseline tags at 4, scripts at 10; one tag, 'romn'
             "0004 000a 0001 726f6d6e"
             // one script, 'latn', at 8: its values at 6, no min/max, no languages
             "0001 6c61746e 0008 0006 0000 0000"
             // values: default baseline 0, one coordinate at 6
             "0000 0001 0006"
             // format 2: coordinate 0 at point 1 of glyph 36 ('A')
             "0002 0000 0024 0001")}
      << QStringList{"BASE"}
      << QStringList{
             "the 'BASE' table was left out: it takes baselines from glyph points, and HarfBuzz "
             "6.0 cannot renumber those glyphs"};
}

// A table the tool cannot keep is left out, the subset is still written and
// valid, and a warning says which table and why.
void TestSubsetTool::tables_left_out_are_named() {
  QFETCH(QString, source);
  QFETCH(QByteArrayList, tags);
  QFETCH(QByteArrayList, data);
  QFETCH(QStringList, gone);
  QFETCH(QStringList, warnings);
  const ByteBuffer font = altered(read_bytes(source), [&](std::vector<TableData>& tables) {
    for (qsizetype i = 0; i < tags.size(); ++i) {
      const std::uint32_t table_tag = tag_of(tags[i]);
      // The font may already have a table of this name, as Open Sans has 'kern'. It has to go
      // first, or the directory would list the tag twice.
      std::erase_if(tables, [&](const TableData& table) { return table.tag == table_tag; });
      tables.push_back({table_tag, ByteBuffer(data[i].begin(), data[i].end())});
      // A 'CBLC' locates bitmaps that lie in 'CBDT', so the two belong together. These four bytes
      // are the header alone, version 3.0, with no bitmaps after it.
      if (tags[i] == "CBLC") tables.push_back({glyphkiln::tag("CBDT"), {0, 3, 0, 0}});
    }
  });
  // Gives "CBLC-sbix" for two tags. The two 'kern' rows share a name and write their files anew.
  // trimmed() is for tags padded with a space at the end.
  const QString name = QString::fromLatin1(tags.join('-')).trimmed();
  const QString input = dir_.filePath(QStringLiteral("with-") + name + ".ttf");
  QVERIFY(write_file(input, font));
  // If OTS refused the source already, a refusal of the subset would say nothing about the tool.
  // This also checks that the made-up bytes above are mild enough for OTS.
  const Run source_check = run(QStringLiteral("ots-sanitize"), {input});
  QVERIFY2(source_check.exit_code == 0, "the altered source must be a font OTS accepts");

  const QString output = dir_.filePath(QStringLiteral("without-") + name + ".ttf");
  const Run result = run_tool(input, QStringLiteral("AVATAR"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  QCOMPARE(::warnings(result.err), warnings);
  VERIFY_OTS_ACCEPTS(output);
  const QStringList tables = strings(font_facts(output)[QStringLiteral("tables")]);
  for (const QString& table : gone) QVERIFY2(!tables.contains(table), qPrintable(table));
  // Shows that one bad table does not cost the font its other ones. The second condition lets a
  // row damage one of these four and list it as gone.
  for (const char* kept : {"glyf", "GSUB", "GPOS", "name"})
    QVERIFY2(tables.contains(QLatin1String(kept)) || gone.contains(QLatin1String(kept)), kept);
}

// HarfBuzz's sanitizer sets the offset of a class definition that lies
// outside 'GDEF' to nothing, and HarfBuzz then writes no 'GDEF' at all: no
// list of the tables HarfBuzz drops says so, the directories do. (OTS
// refuses such a source; the subset, without the table, it accepts.)
void TestSubsetTool::table_harfbuzz_refuses_is_named_as_damaged() {
  const ByteBuffer font = altered(read_bytes(kDejaVuTtf), [](std::vector<TableData>& tables) {
    // The offset is 16 bits at byte 4, after the version. 0xFFF0 is 65,520, far behind the end of
    // the table. The pointer is used unchecked, so the source must be a font that has a 'GDEF'.
    put_u16(find_table(tables, tag("GDEF"))->data, 4, 0xFFF0);  // glyphClassDef
  });
  const QString input = dir_.filePath(QStringLiteral("gdef-outside.ttf"));
  QVERIFY(write_file(input, font));
  const QString output = dir_.filePath(QStringLiteral("gdef-outside-min.ttf"));
  const Run result = run_tool(input, QStringLiteral("AVATAR"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  QCOMPARE(warnings(result.err),
           QStringList{"the 'GDEF' table was left out: HarfBuzz's sanitizer refuses it as damaged"});
  VERIFY_OTS_ACCEPTS(output);
}

void TestSubsetTool::damaged_result_is_refused_and_old_file_kept_data() {
  QTest::addColumn<QString>("source");
  // Named apart from the edit, because the edit cannot be asked which table it changes; the test
  // uses it to make sure the table is there to be damaged.
  QTest::addColumn<std::uint32_t>("table");
  QTest::addColumn<TableEdit>("damage");
  QTest::addColumn<QString>("reason");
  // Wraps a change to one table's bytes into an edit of the whole font. Everything is captured by
  // value, since the edit is stored in the row and called long after this function has returned.
  // If the table is missing nothing happens, so the test looks for it first.
  const auto edit = [](std::uint32_t table_tag, std::function<void(ByteBuffer&)> change) {
    return TableEdit([=](std::vector<TableData>& tables) {
      if (TableData* table = find_table(tables, table_tag)) change(table->data);
    });
  };
  QTest::newRow("truncated 'gvar'")
      << kInter << tag("gvar")
      << edit(tag("gvar"), [](ByteBuffer& gvar) { gvar.resize(gvar.size() / 2); })
      << "the subset's 'gvar' table is truncated: its variation data runs past its end";
  // The glyph count of 'gvar' is 16 bits at byte 12. Only its low byte, 13, is read, which is
  // enough for a subset of fewer than 256 glyphs: 00 15 becomes 00 16. The expected reason stops
  // before the numbers, which depend on how many glyphs the subset has.
  QTest::newRow("'gvar' for more glyphs than 'maxp' counts")
      << kInter << tag("gvar")
      << edit(tag("gvar"),
              [](ByteBuffer& gvar) { put_u16(gvar, 12, static_cast<std::uint16_t>(gvar[13] + 1)); })
      << "the subset's 'gvar' table has variations for";
  // Bytes 8 to 11 are the offset of the map for advance widths. Zero means there is none; glyph
  // IDs then index the first set of variation data directly, and that has to have a row for each
  // glyph.
  QTest::newRow("'HVAR' without a glyph map for every glyph")
      << kInter << tag("HVAR")
      << edit(tag("HVAR"), [](ByteBuffer& hvar) { std::fill_n(hvar.begin() + 8, 4, 0); })
      << "the subset's 'HVAR' table has variations for fewer glyphs than 'maxp' counts";
  // The glyph count of 'maxp' is at byte 4, and again the low byte is enough. 'hmtx' keeps its
  // size and so falls short of the four glyphs added.
  QTest::newRow("'maxp' counts more glyphs than 'hmtx' holds")
      << kDejaVuTtf << tag("maxp")
      << edit(tag("maxp"),
              [](ByteBuffer& maxp) { put_u16(maxp, 4, static_cast<std::uint16_t>(maxp[5] + 4)); })
      << "the subset's 'hmtx' table is shorter than";
  // Four bytes are one offset in the long format of 'loca' and two in the short one. Either way
  // fewer are left than the glyph count plus one that the format asks for.
  QTest::newRow("'loca' shorter than the glyphs need")
      << kDejaVuTtf << tag("loca")
      << edit(tag("loca"), [](ByteBuffer& loca) { loca.resize(loca.size() - 4); })
      << "the subset's 'loca' table has fewer offsets than";
  QTest::newRow("'CFF ' cut short")
      << kCantarell << tag("CFF ")
      << edit(tag("CFF "), [](ByteBuffer& cff) { cff.resize(cff.size() / 3); })
      << "in the subset's 'CFF ' table, the";
  // The header of 'GSUB' takes 10 bytes, a version and three offsets, so six bytes break off in
  // the middle of it.
  QTest::newRow("'GSUB' HarfBuzz's sanitizer refuses")
      << kDejaVuTtf << tag("GSUB") << edit(tag("GSUB"), [](ByteBuffer& gsub) { gsub.resize(6); })
      << "the subset's 'GSUB' table is unreadable: HarfBuzz's sanitizer refuses it";
  QTest::newRow("'kern' pairs out of order")
      << kOpenSans << tag("kern")
      << edit(tag("kern"),
              [](ByteBuffer& kern) {
                // The first pair starts at byte 18, after 4 bytes of table header and 14 of
                // subtable header, and a pair has 6 bytes: left glyph, right glyph, value.
                // Swapping bytes 18 to 21 with 24 to 27 exchanges the glyphs of the first two
                // pairs and leaves the values, so the sorting that lookups rely on is broken while
                // lengths and counts still fit.
                std::swap_ranges(kern.begin() + 18, kern.begin() + 22, kern.begin() + 24);
              })
      << "the subset's 'kern' table is damaged: its subtable 1 has pairs out of order";
}

// In process, through the command's own entry: the real subsetter's result,
// damaged, goes to the checks that run before the output file is replaced.
void TestSubsetTool::damaged_result_is_refused_and_old_file_kept() {
  QFETCH(QString, source);
  QFETCH(std::uint32_t, table);
  QFETCH(TableEdit, damage);
  QFETCH(QString, reason);
  // Stands in for the subsetter that subset::run would use. It makes a real subset first, so the
  // damage is the one thing wrong with it and the check under test is the one that has to speak
  // up.
  const subset::SubsetMaker damaging = [&](const subset::SourceFont& font,
                                           const std::u32string& characters) {
    Result<subset::SubsetFont> made = subset::make_subset(font, characters);
    if (!made) qFatal("cannot subset: %s", made.reason().c_str());
    // An edit of a missing table changes nothing, and the test would then fail for a reason that
    // is hard to see. This stops with the cause.
    if (!SfntDirectory::parse(made->file)->has(table))
      qFatal("the subset lacks the table to damage");
    made->file = altered(made->file, damage);
    return made;
  };
  // Written anew for each row; opening it for writing empties it. Its content is no font, so any
  // write by the tool would show.
  const QString output = dir_.filePath(QStringLiteral("kept.ttf"));
  QFile old(output);
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("the old file");
  old.close();

  // Captures from the descriptor, since the command runs in this process and there is no child
  // whose output could be read. finish() comes before the first check: a failing check returns at
  // once and would leave standard error redirected.
  StderrCapture errors;
  // The list starts with the font; unlike argv it has no program name in front.
  const int exit_code = subset::run(
      {source.toStdString(), "--text=AVATAR Tokyo,", "--output-file=" + output.toStdString()},
      damaging);
  const QString err = QString::fromUtf8(errors.finish());
  QCOMPARE(exit_code, 1);
  // The message has to be the first thing written and has to name the source as it was given.
  QVERIFY2(err.startsWith(QStringLiteral("glyphkiln-subset: cannot subset ") + source + ": "),
           qPrintable(err));
  QVERIFY2(err.contains(reason), qPrintable(err));
  // Reads the file back in full. Both an early truncation and a replacement by the damaged font
  // would be caught here.
  QVERIFY(old.open(QIODevice::ReadOnly));
  QCOMPARE(old.readAll(), QByteArray("the old file"));
}

void TestSubsetTool::awkward_arguments_reach_the_tool_whole_data() {
  QTest::addColumn<QString>("font_name");  // the source, copied under this name
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("output_name");
  QTest::newRow("shell characters and a leading '-' in the text") << "plain.ttf"
                                                                  << "-\"'`;&|$(){}<>*?\\#~!"
                                                                  << "shell-min.ttf";
  // The output goes into a folder that does not exist yet. The test makes it before the run, since
  // this row is about the space in the name.
  QTest::newRow("font path and output path with spaces") << "My Font.ttf"
                                                         << "Abc"
                                                         << "out dir/My Font-min.ttf";
  QTest::newRow("font path starting with '-' is still the font") << "-dash.ttf"
                                                                 << "Abc"
                                                                 << "-dash-min.ttf";
  // One character but two UTF-16 units in Qt and four bytes in UTF-8. It is lost if the text is
  // handled unit by unit on its way to the tool.
  QTest::newRow("character outside the BMP (Old Italic A)")
      << "plain.ttf" << QString::fromUcs4(U"A\U00010300") << "math-min.ttf";
}

// Run from inside the temporary folder with relative paths, as a path that
// starts with "-" would be given.
void TestSubsetTool::awkward_arguments_reach_the_tool_whole() {
  QFETCH(QString, font_name);
  QFETCH(QString, text);
  QFETCH(QString, output_name);
  // QFile::copy refuses to overwrite, and "plain.ttf" is used by two rows.
  QFile::remove(dir_.filePath(font_name));
  QVERIFY(QFile::copy(kDejaVuTtf, dir_.filePath(font_name)));
  // For a name without a folder, path() is ".", which exists already, and mkpath is content with
  // that.
  QVERIFY(QDir(dir_.path()).mkpath(QFileInfo(output_name).path()));

  // The names go in as they are, relative to the folder given as the last argument. Made absolute
  // they would start with "/", and the row with the leading "-" would test nothing.
  const Run result = run_tool(font_name, text, output_name, dir_.path());
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const QString output = dir_.filePath(output_name);
  VERIFY_OTS_ACCEPTS(output);
  // DejaVu Sans maps every character of these texts.
  QCOMPARE(font_facts(output, text)[QStringLiteral("mapped")].toString(), distinct(text));
}

void TestSubsetTool::failure_exits_non_zero_with_a_reason_and_no_file_data() {
  QTest::addColumn<QStringList>("arguments");  // "@" stands for the scratch folder
  // 2 goes with arguments the tool cannot make sense of, 1 with a proper request that cannot be
  // carried out: --face-index=-1 is no face number and gives 2, while --face-index=99 is one that
  // this collection does not have and gives 1.
  QTest::addColumn<int>("exit_code");
  QTest::addColumn<QString>("reason");
  const QString out = QStringLiteral("--output-file=@/failed.ttf");
  const QString text = QStringLiteral("--text=abc");
  QTest::newRow("missing font") << QStringList{QStringLiteral("@/missing.ttf"), text, out} << 1
                                << "cannot read @/missing.ttf: ";
  QTest::newRow("not a font") << QStringList{QStringLiteral("@/notes.ttf"), text, out} << 1
                              << "the file is not a font";
  QTest::newRow("collection") << QStringList{QStringLiteral("@/pair.ttc"), text, out} << 1
                              << "collection";
  // Folders on the way to the output are not made by the tool, so a missing one is an error.
  QTest::newRow("unwritable output")
      << QStringList{kDejaVuTtf, text, QStringLiteral("--output-file=@/no/such/folder/x.ttf")} << 1
      << "cannot write @/no/such/folder/x.ttf";
  QTest::newRow("no arguments") << QStringList{} << 2 << "expected three arguments";
  QTest::newRow("font only") << QStringList{kDejaVuTtf} << 2 << "expected three arguments";
  // Three arguments, so the count is right; the second --text is refused for itself and not taken
  // in place of the first.
  QTest::newRow("option given twice")
      << QStringList{kDejaVuTtf, text, text} << 2 << "unexpected argument '--text=abc'";
  QTest::newRow("unknown option") << QStringList{kDejaVuTtf, text, QStringLiteral("--flavor=woff")}
                                  << 2 << "unexpected argument '--flavor=woff'";
  QTest::newRow("empty output path")
      << QStringList{kDejaVuTtf, text, QStringLiteral("--output-file=")} << 2
      << "the output path is empty";
  QTest::newRow("collection without a face")
      << QStringList{kNotoCjkCollection, text, out} << 1
      << "the file is a font collection of 10 faces; choose one with --face-index=N, N from 0 "
         "to 9";
  QTest::newRow("face past the last of the collection")
      << QStringList{kNotoCjkCollection, text, out, QStringLiteral("--face-index=99")} << 1
      << "the collection holds 10 faces, numbered 0 to 9, so there is no face 99";
  QTest::newRow("face 1 of a single font")
      << QStringList{kDejaVuTtf, text, out, QStringLiteral("--face-index=1")} << 1
      << "the file holds a single font, so there is no face 1";
  QTest::newRow("face index that is no number")
      << QStringList{kNotoCjkCollection, text, out, QStringLiteral("--face-index=-1")} << 2
      << "the --face-index value is not a face number";
  // Three arguments again, and all of them known, but none says which characters to keep.
  QTest::newRow("no characters at all")
      << QStringList{kDejaVuTtf, out, QStringLiteral("--face-index=0")} << 2
      << "expected --text, --text-file or --unicodes, and --output-file";
  QTest::newRow("missing text file")
      << QStringList{kDejaVuTtf, QStringLiteral("--text-file=@/missing.txt"), out} << 1
      << "cannot read @/missing.txt: ";
  QTest::newRow("text file that is not UTF-8")
      << QStringList{kDejaVuTtf, QStringLiteral("--text-file=@/latin1.txt"), out} << 1
      << "cannot read @/latin1.txt: it is not UTF-8 text";
  QTest::newRow("--unicodes that is no list of code points")
      << QStringList{kDejaVuTtf, QStringLiteral("--unicodes=41,zz"), out} << 2
      << "the --unicodes value is not a list of hexadecimal code points and ranges";
  // Hexadecimal 110000 is one past 10FFFF, the last code point of Unicode.
  QTest::newRow("--unicodes past the last code point")
      << QStringList{kDejaVuTtf, QStringLiteral("--unicodes=110000"), out} << 2
      << "the --unicodes value is not a list of hexadecimal code points and ranges";
  QTest::newRow("face index given twice")
      << QStringList{kNotoCjkCollection, QStringLiteral("--face-index=1"), out,
                     QStringLiteral("--face-index=2")}
      << 2 << "unexpected argument '--face-index=2'";
}

void TestSubsetTool::failure_exits_non_zero_with_a_reason_and_no_file() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exit_code);
  QFETCH(QString, reason);
  // The input files are written anew for each row, whether the row uses them or not, which keeps
  // the rows independent of each other.
  QFile notes(dir_.filePath(QStringLiteral("notes.ttf")));
  QVERIFY(notes.open(QIODevice::WriteOnly));
  notes.write("plain words, no font");
  notes.close();
  QFile pair(dir_.filePath(QStringLiteral("pair.ttc")));
  QVERIFY(pair.open(QIODevice::WriteOnly));
  // The bare header of a collection: its tag, version 1.0 and a count of no fonts. The length has
  // to be given, because the bytes after the first zero would be cut off a plain C string.
  pair.write(QByteArray("ttcf\0\1\0\0\0\0\0\0", 12));
  pair.close();
  QFile latin1(dir_.filePath(QStringLiteral("latin1.txt")));
  QVERIFY(latin1.open(QIODevice::WriteOnly));
  // 0xE9 is "é" in Latin-1. In UTF-8 it opens a sequence of three bytes, and here the file ends
  // right after it.
  latin1.write("caf\xe9");
  latin1.close();
  // Replaces "@" anywhere in an argument, not just at its start as in_scratch does, because here
  // it follows an option's "=".
  for (QString& argument : arguments) argument.replace(u'@', dir_.path());

  const Run result = run(kTool, arguments);
  QCOMPARE(result.exit_code, exit_code);
  const QString err = QString::fromUtf8(result.err);
  QVERIFY2(err.startsWith(QStringLiteral("glyphkiln-subset: ")), qPrintable(err));
  QVERIFY2(err.contains(reason.replace(u'@', dir_.path())), qPrintable(err));
  // The rows with a usable output path share this name, and no row may create it, so a file found
  // here comes from a failed run.
  QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("failed.ttf"))));
  // Reasons belong on standard error; a failed run leaves standard output empty.
  QVERIFY(result.out.isEmpty());
}

void TestSubsetTool::help_documents_the_exit_codes() {
  const Run help = run(kTool, {QStringLiteral("--help")});
  QCOMPARE(help.exit_code, 0);
  const QString text = QString::fromUtf8(help.out);
  QVERIFY(text.startsWith(
      QStringLiteral("usage: glyphkiln-subset FONT --text=CHARS --output-file=PATH")));
  // Looks for the codes as the help's table sets them, with two spaces on both sides, so that a
  // digit elsewhere in the text does not count.
  for (const char* code : {"  0  ", "  1  ", "  2  "}) QVERIFY(text.contains(QLatin1String(code)));
  QVERIFY(text.contains(QLatin1String("glyphkiln-subset: warning: ")));
}

// The Simplified Chinese face of Debian's Noto Sans CJK collection, taken
// from the collection as the Filter tab asks for it: a single CFF font with
// the characters and the face's own 'name' table.
void TestSubsetTool::face_of_a_collection_is_subset_alone() {
  const QString text = QStringLiteral("永和九年");
  const QString output = dir_.filePath(QStringLiteral("NotoSansCJKsc-Regular-min.otf"));
  // Uses run() directly, since run_tool() has no room for a fourth argument.
  const Run result =
      run(kTool, {kNotoCjkCollection, QStringLiteral("--text=") + text,
                  QStringLiteral("--output-file=") + output, QStringLiteral("--face-index=2")});
  QVERIFY2(result.exit_code == 0, result.err.constData());
  // The face's 'GDEF' classes none of these four glyphs.
  QCOMPARE(warnings(result.err),
           QStringList{"the 'GDEF' table was left out: it holds nothing for the kept glyphs"});
  VERIFY_OTS_ACCEPTS(output);
  const QJsonObject facts = font_facts(output, text);  // fontTools refuses a collection here
  QCOMPARE(facts[QStringLiteral("flavor")].toString(), QStringLiteral("sfnt"));
  QCOMPARE(facts[QStringLiteral("outline_format")].toString(), QStringLiteral("CFF"));
  QCOMPARE(facts[QStringLiteral("mapped")].toString(), text);
  // The face's 'name' records, read by fontTools from the collection itself.
  const Run names =
      run(kPython,
          {QStringLiteral("-c"),
           QStringLiteral("import json, sys; from fontTools.ttLib import TTFont; "
                          "f = TTFont(sys.argv[1], fontNumber=2, lazy=True); "
                          "print(json.dumps(sorted([r.platformID, r.platEncID, r.langID, r.nameID, "
                          "r.toBytes().hex()] for r in f['name'].names)))"),
           kNotoCjkCollection});
  QVERIFY2(names.exit_code == 0, names.err.constData());
  // The script above sorts its records and prints them as platform, encoding, language, name ID
  // and the stored bytes in hexadecimal. font_facts.py has to list them in the same form and order
  // for this to match.
  QCOMPARE(facts[QStringLiteral("names")], QJsonDocument::fromJson(names.out).array());
}

// Open Sans with its 'kern' table written again by fontTools under Apple's
// version 1.0 header, which OTS drops whole: the subset's pairs must reach a
// browser all the same.
void TestSubsetTool::apple_kern_reaches_browsers_under_the_opentype_header() {
  const QString source = dir_.filePath(QStringLiteral("open-sans-apple-kern.ttf"));
  // The line breaks inside the script are needed: Python does not allow a "for" statement after a
  // semicolon. 'apple', 'coverage' and 'tupleIndex' are set on each subtable because fontTools
  // writes the header of a subtable from them.
  const Run built = run(
      kPython,
      {QStringLiteral("-c"),
       QStringLiteral("import sys; from fontTools.ttLib import TTFont; f = TTFont(sys.argv[1]); "
                      "k = f['kern']; k.version = 1.0\n"
                      "for t in k.kernTables: t.apple, t.coverage, t.tupleIndex = True, 0, 0\n"
                      "f.save(sys.argv[2])"),
       kOpenSans, source});
  QVERIFY2(built.exit_code == 0, built.err.constData());
  const QString output = dir_.filePath(QStringLiteral("apple-kern-min.ttf"));
  const QString sanitized = dir_.filePath(QStringLiteral("apple-kern-min-ots.ttf"));
  const QString text = QStringLiteral("AVATAR WAVE Tokyo");
  const Run result = run_tool(source, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const Run ots = run(QStringLiteral("ots-sanitize"), {output, sanitized});
  QVERIFY2(ots.exit_code == 0, ots.err.constData());
  QVERIFY2(!ots.err.contains("kern"), ots.err.constData());
  // Counted in what OTS wrote, not in the tool's own output, because the question is what gets
  // through to the browser.
  QCOMPARE(font_facts(sanitized)[QStringLiteral("kern")].toArray().size(), 13);
  // Compared with the untouched Open Sans, not with the altered source, so the yardstick does not
  // depend on how hb-shape treats Apple's header.
  QCOMPARE(shaped(output, text), shaped(kOpenSans, text));
}

void TestSubsetTool::valid_font_gives_a_subset_browsers_accept_data() {
  QTest::addColumn<QString>("kind");  // of tests/support/valid_font_faults.py
  QTest::addColumn<QStringList>("warnings");
  QTest::addColumn<QStringList>("gone");
  // The warning quotes the reason of the failed check in brackets, so this row fixes the wording
  // of both. 'fvar' has to go with 'gvar', since a font that offers axes without variation data
  // would promise weights it cannot show.
  QTest::newRow("variable font whose 'gvar' HarfBuzz breaks: the default instance")
      << "odd-gvar"
      << QStringList{"the font's variations were left out and its default instance written: "
                     "HarfBuzz could not keep them valid (the subset's 'gvar' table has "
                     "unreadable variation data for glyph 3)"}
      << QStringList{"fvar", "gvar"};
  QTest::newRow("CFF CharString longer than HarfBuzz reads") << "long-cff" << QStringList{}
                                                             << QStringList{};
  QTest::newRow("'cmap' whose Unicode subtable is of format 12") << "cmap12" << QStringList{}
                                                                 << QStringList{};
}

// Fonts OTS accepts, built after fonts of public test suites on which
// HarfBuzz 6.0 writes a subset OTS refuses, or none: each subset must be a
// font OTS accepts, with the characters asked for.
void TestSubsetTool::valid_font_gives_a_subset_browsers_accept() {
  QFETCH(QString, kind);
  QFETCH(QStringList, warnings);
  QFETCH(QStringList, gone);
  // The suffix says nothing about the kind of outlines, as some of these sources are CFF and some
  // TrueType.
  const QString source = dir_.filePath(kind + QStringLiteral(".font"));
  const Run built = run(kPython, {QStringLiteral(GLYPHKILN_SOURCE_DIR
                                                 "/tests/support/valid_font_faults.py"),
                                  kind, source});
  QVERIFY2(built.exit_code == 0, built.err.constData());
  // The row claims a valid font that HarfBuzz has trouble with. If OTS refused it, it would belong
  // with the damaged ones.
  VERIFY_OTS_ACCEPTS(source);
  const QString output = dir_.filePath(kind + QStringLiteral("-min.font"));
  const Run result = run_tool(source, QStringLiteral("AB"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  QCOMPARE(::warnings(result.err), warnings);
  VERIFY_OTS_ACCEPTS(output);
  const QJsonObject facts = font_facts(output, QStringLiteral("AB"));
  QCOMPARE(facts[QStringLiteral("mapped")].toString(), QStringLiteral("AB"));
  const QStringList tables = strings(facts[QStringLiteral("tables")]);
  for (const QString& table : gone) QVERIFY2(!tables.contains(table), qPrintable(table));
}

void TestSubsetTool::characters_from_a_file_or_a_list_data() {
  QTest::addColumn<QStringList>("options");  // "@" stands for the scratch folder
  QTest::addColumn<QString>("mapped");
  QString many;  // 46,000 distinct characters: 184 KB of UTF-8, over Linux's 128 KiB
  // Runs from U+20000 to U+2B3AF, four bytes each in UTF-8. DejaVu Sans has none of them, so the
  // expected result of that row is just the "Az" put in front and the white space.
  for (char32_t c = 0x20000; c < 0x20000 + 46000; ++c) many += QString::fromUcs4(&c, 1);
  QTest::newRow("--text-file with more characters than one argument holds")
      << QStringList{QStringLiteral("--text-file=@/many.txt")} << QStringLiteral("Az ");
  // 41 is "A", 61-63 are "a" to "c" and U+00E9 is "é". A comma and a space both separate entries.
  QTest::newRow("--unicodes: code points and ranges, with and without U+")
      << QStringList{QStringLiteral("--unicodes=41,61-63 U+00E9")} << QStringLiteral("Aabcé");
  // The two options add up: "xy" from one and U+007A, "z", from the other.
  QTest::newRow("--text and --unicodes together")
      << QStringList{QStringLiteral("--text=xy"), QStringLiteral("--unicodes=7a")}
      << QStringLiteral("xyz");
  // Written here because QtTest calls this function before the first row runs. The file is flushed
  // and closed when the QFile goes out of scope at the end.
  QFile file(dir_.filePath(QStringLiteral("many.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write((QStringLiteral("Az") + many).toUtf8());
}

void TestSubsetTool::characters_from_a_file_or_a_list() {
  QFETCH(QStringList, options);
  QFETCH(QString, mapped);
  const QString output = dir_.filePath(QStringLiteral("listed.ttf"));
  for (QString& option : options) option.replace(u'@', dir_.path());
  // The options stand between font and output path, so a row can pass one or two of them without
  // changing this call.
  const Run result =
      run(kTool, QStringList{kDejaVuTtf} + options + QStringList{"--output-file=" + output});
  QVERIFY2(result.exit_code == 0, result.err.constData());
  VERIFY_OTS_ACCEPTS(output);
  const QString spaces = QString::fromUcs4(U" \u00A0");
  // The spaces come by themselves as in the other tests. distinct() folds the one that the first
  // row's expected text already ends with.
  QCOMPARE(font_facts(output, mapped + spaces)[QStringLiteral("mapped")].toString(),
           distinct(mapped + spaces));
}

QTEST_GUILESS_MAIN(TestSubsetTool)
#include "tst_subset_tool.moc"
