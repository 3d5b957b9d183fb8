// The Convert tab's service below the window: the font written again in each
// container, read back by fontTools and checked by ots-sanitize, in place
// over its own source, and each way it can fail, with the step that tells
// the window which file to name.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "collection.h"
#include "container.h"
#include "convert_font.h"
#include "debian_fonts.h"
#include "font_builder.h"
#include "sfnt.h"

using namespace glyphkiln;
using Step = ConvertFailure::Step;

// Runs convert_font on files on disk and judges the result from outside the library. A successful
// row goes through the conversion, then ots-sanitize, then a Python script whose facts about
// source and target must agree once the container flavor is set aside. A failing row starts with
// something already at the target path and expects the right step, a reason and an undisturbed
// folder. QtTest calls initTestCase before the data functions, which matters because these write
// the font it builds into the shared temporary folder. The metatype declarations let the container
// and step types serve as columns of the data tables.
Q_DECLARE_METATYPE(glyphkiln::Container)
Q_DECLARE_METATYPE(glyphkiln::ConvertFailure::Step)

namespace {

// An empty result means success. A program that cannot be started also ends up as "did not
// finish", because waitForFinished returns false for it too.
QString run(const QString& program, const QStringList& arguments, QByteArray* out = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120'000)) return program + " did not finish";
  // Standard output is handed over before the exit status is looked at, so a caller gets what a
  // failing tool printed. After a timeout `out` is left as it was.
  if (out != nullptr) *out = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return program + " failed: " + QString::fromUtf8(process.readAllStandardError()).left(500);
  return {};
}

// What fontTools reads of the font, less its container.
QJsonObject facts_without_flavor(const QString& path, QString* flavor) {
  QByteArray out;
  const QString failure =
      run(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/font_facts.py"), path}, &out);
  // A failure here only warns. Output that is not a JSON object parses to an empty object, so
  // callers must check for that themselves.
  if (!failure.isEmpty()) qWarning("%s", qPrintable(failure));
  QJsonObject facts = QJsonDocument::fromJson(out).object();
  *flavor = facts.take(QStringLiteral("flavor")).toString();
  return facts;
}

// A file that cannot be opened and an empty file both give an empty array.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A two-glyph font whose glyph 1 has two contours of three points with
// their end points swapped (5, then 2): every byte of the glyph is where a
// sound glyph has it, but a reader that takes each contour's size as the
// 16-bit difference of its end points sees 65,533 points in the second.
// `maxp_glyphs` overrides the glyph count in 'maxp' (the WOFF2 encoder reads
// as many glyphs as 'loca' has offsets for).
ByteBuffer falling_contours_font(std::uint16_t maxp_glyphs = 2) {
  // Builds a sound font first and then damages its bytes, since the damage has to be made below
  // the level of the font description. Glyph 1 has points 0 to 2 in its first contour and 3 to 5
  // in its second, so its stored end points are 2 and 5.
  test::FontSpec spec = test::simple_font({});
  const test::Contour triangle = {{0, 0}, {400, 0}, {200, 600}};
  spec.glyphs.resize(1);
  spec.glyphs.push_back({"A", 500, {triangle, triangle}, {}});
  const ByteBuffer font = test::build_font(spec);
  const SfntDirectory directory = SfntDirectory::parse(font).value();
  std::vector<TableData> tables;
  for (const TableEntry& entry : directory.entries()) {
    const Bytes data = directory.table(font, entry.tag).value();
    // Copied because the directory hands out views into `font`, while the edits below need bytes
    // of their own.
    tables.push_back({entry.tag, ByteBuffer(data.begin(), data.end())});
  }
  const Bytes loca = directory.table(font, tag("loca")).value();
  // Entry 1 of 'loca', bytes 4 to 7 in big-endian order, is where glyph 1 starts inside 'glyf'.
  const std::size_t glyph = std::size_t{loca[4]} << 24 | std::size_t{loca[5]} << 16 |
                            std::size_t{loca[6]} << 8 | loca[7];  // long offsets
  for (TableData& table : tables) {
    // The glyph header takes 10 bytes, so the two 16-bit end points lie at 10 and 12 and their low
    // bytes at 11 and 13. Both high bytes are zero, so swapping the low bytes swaps the values. No
    // length changes, and the offsets in 'loca' still hold.
    if (table.tag == tag("glyf")) std::swap(table.data[glyph + 11], table.data[glyph + 13]);
    // The glyph count is the 16-bit field at byte 4 and only its low byte is written, so
    // `maxp_glyphs` must stay below 256.
    if (table.tag == tag("maxp")) table.data[5] = static_cast<std::uint8_t>(maxp_glyphs);
  }
  return build_sfnt(directory.flavor(), std::move(tables));
}

}  // namespace

class TestConvertFont : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void writes_the_chosen_container_data();
  void writes_the_chosen_container();
  void converting_in_place_keeps_the_font();
  void failure_names_its_step_and_keeps_the_target_data();
  void failure_names_its_step_and_keeps_the_target();

 private:
  QString place(const QString& name, const ByteBuffer& bytes);
  // Shared by the test functions and removed with the object, so file names passed to place() must
  // differ between rows that need different contents.
  QTemporaryDir dir_;
  // The plain sfnt that the built sources derive from; filled once and not changed afterwards.
  ByteBuffer built_;
};

void TestConvertFont::initTestCase() {
  QVERIFY(dir_.isValid());
  REQUIRE_DEBIAN_FONTS(test::kCantarell);
  built_ = test::build_font(test::simple_font({{U'A', "A"}, {U'\u00E9', "eacute"}}));
}

QString TestConvertFont::place(const QString& name, const ByteBuffer& bytes) {
  const QString path = dir_.filePath(name);
  // Stops the whole run, because QVERIFY returns without a value and so cannot be used in a
  // function that returns a path.
  if (!write_file(path, bytes)) qFatal("cannot write %s", qPrintable(path));
  return path;
}

void TestConvertFont::writes_the_chosen_container_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<Container>("format");
  QTest::addColumn<QString>("flavor");
  QTest::addColumn<QString>("outlines");
  const QString ttf = place(QStringLiteral("built.ttf"), built_);
  QTest::newRow("TrueType to woff2") << ttf << Container::Woff2 << "woff2"
                                     << "glyf";
  QTest::newRow("TrueType to woff") << ttf << Container::Woff << "woff"
                                    << "glyf";
  QTest::newRow("WOFF2 to ttf") << place(QStringLiteral("built.woff2"), *encode_woff2(built_))
                                << Container::Sfnt << "sfnt"
                                << "glyf";
  QTest::newRow("WOFF to woff2") << place(QStringLiteral("built.woff"), *encode_woff(built_))
                                 << Container::Woff2 << "woff2"
                                 << "glyf";
  // The target format names the container only: outlines are not converted, so a CFF font must
  // still report CFF after being written as plain sfnt.
  QTest::newRow("CFF to ttf keeps its CFF outlines")
      << test::kCantarell.path() << Container::Sfnt << "sfnt"
      << "CFF";
}

void TestConvertFont::writes_the_chosen_container() {
  QFETCH(QString, source);
  QFETCH(Container, format);
  QFETCH(QString, flavor);
  QFETCH(QString, outlines);
  const QString target = dir_.filePath(QStringLiteral("converted"));
  // The rows share one target name. Without this, a conversion that wrote nothing could pass on
  // the file left by the row before.
  QFile::remove(target);

  const std::optional<ConvertFailure> failed = convert_font(source, target, format);
  // The reason is read only after a failure, since dereferencing an empty optional is undefined.
  QVERIFY2(!failed, failed ? failed->reason.c_str() : "");
  const QString ots = run(QStringLiteral("ots-sanitize"), {target, dir_.filePath("sanitized")});
  QVERIFY2(ots.isEmpty(), qPrintable(ots));
  QString source_flavor;
  QString target_flavor;
  const QJsonObject before = facts_without_flavor(source, &source_flavor);
  const QJsonObject after = facts_without_flavor(target, &target_flavor);
  QCOMPARE(target_flavor, flavor);
  QCOMPARE(after[QStringLiteral("outline_format")].toString(), outlines);
  // Two failed readings would both be empty and compare equal, so the facts must be shown to
  // exist.
  QVERIFY(!after.isEmpty());
  QCOMPARE(after, before);
}

// The whole new file is made before the old one is replaced, so the source
// may be its own target: a plain font written as plain sfnt stays as it was.
void TestConvertFont::converting_in_place_keeps_the_font() {
  QTemporaryDir folder;
  const QString font = folder.filePath(QStringLiteral("A.ttf"));
  QVERIFY(write_file(font, built_).ok());
  const std::optional<ConvertFailure> failed = convert_font(font, font, Container::Sfnt);
  QVERIFY2(!failed, failed ? failed->reason.c_str() : "");
  QCOMPARE(read_all(font),
           QByteArray(reinterpret_cast<const char*>(built_.data()), qsizetype(built_.size())));
  // Hidden files are listed as well, so a temporary file left beside the font would show up here.
  QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
           QStringList{QStringLiteral("A.ttf")});
}

void TestConvertFont::failure_names_its_step_and_keeps_the_target_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<Container>("format");
  QTest::addColumn<bool>("target_is_folder");
  QTest::addColumn<Step>("step");
  QTest::addColumn<QString>("reason");
  const QString ttf = place(QStringLiteral("good.ttf"), built_);
  QTest::newRow("source gone") << dir_.filePath(QStringLiteral("gone.ttf")) << Container::Woff
                               << false << Step::Read << "No such file or directory";
  QTest::newRow("source is no font")
      << place(QStringLiteral("notes.ttf"), ByteBuffer{'P', 'K', 3, 4}) << Container::Woff << false
      << Step::Read << "the file is not a font: it starts with 'PK'";
  QTest::newRow("source is a collection, no face chosen")
      << place(QStringLiteral("pair.ttc"), test::build_collection({built_, built_}))
      << Container::Woff2 << false << Step::Read << kCollectionReason;
  // A bare 12-byte collection header: the tag, version 1.0 and a face count of zero.
  QTest::newRow("source is a collection of no faces")
      << place(QStringLiteral("none.ttc"), ByteBuffer{'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 0})
      << Container::Woff2 << false << Step::Read << "the collection holds no faces";
  // The TrueType version number followed by a table count of zero, so the file passes for a font
  // by its first bytes but holds nothing.
  QTest::newRow("source has no tables")
      << place(QStringLiteral("empty.ttf"), ByteBuffer{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
      << Container::Woff << false << Step::Read << "the font has no tables";
  // woff2 1.0.2 would set aside memory for the points such contours claim
  // and fail only after; browsers refuse the glyph too.
  QTest::newRow("glyph whose contour end points fall, refused before the WOFF2 encoder")
      << place(QStringLiteral("falling.ttf"), falling_contours_font()) << Container::Woff2
      << false << Step::Convert
      << "the font's glyph 1 is damaged: its contour end points do not rise (2 after 5)";
  // 'maxp' declares one glyph, which makes glyph 0 the last, yet 'loca' still has offsets for two.
  // A check that stopped at the declared count would miss the damaged glyph 1.
  QTest::newRow("such a glyph past the count in 'maxp', which the encoder reads all the same")
      << place(QStringLiteral("falling-uncounted.ttf"), falling_contours_font(1))
      << Container::Woff2 << false << Step::Convert
      << "the font's glyph 1 is damaged: its contour end points do not rise (2 after 5)";
  // The source is sound here, so reading and converting succeed and the failure belongs to the
  // write step.
  QTest::newRow("target name taken by a folder")
      << ttf << Container::Woff << true << Step::Write << "";
}

void TestConvertFont::failure_names_its_step_and_keeps_the_target() {
  QFETCH(QString, source);
  QFETCH(Container, format);
  QFETCH(bool, target_is_folder);
  QFETCH(Step, step);
  QFETCH(QString, reason);
  // A fresh folder for each row, holding just the target, so the listing at the end can reveal
  // anything extra.
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("target"));
  if (target_is_folder)
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("target")));
  else
    QVERIFY(write_file(target, ByteBuffer{'o', 'l', 'd'}).ok());

  const std::optional<ConvertFailure> failed = convert_font(source, target, format);
  QVERIFY2(failed, "a conversion that should fail succeeded");
  QCOMPARE(failed->step, step);
  QVERIFY(!failed->reason.empty());
  // The expected text has to match only the beginning of the reason, so a row can leave out
  // whatever follows.
  QVERIFY2(QString::fromStdString(failed->reason).startsWith(reason), failed->reason.c_str());
  // A folder has no bytes to compare; for that row the listing below shows that the name is still
  // taken.
  if (!target_is_folder) QCOMPARE(read_all(target), QByteArray("old"));
  // AllEntries includes folders, which the row with a folder as its target needs.
  QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList{QStringLiteral("target")});
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestConvertFont)
#include "tst_convert_font.moc"
