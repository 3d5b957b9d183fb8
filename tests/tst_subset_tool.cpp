// glyphkiln-subset run as the Filter tab runs it: a process with three
// arguments. Every font it writes is checked by ots-sanitize (what browsers
// run on web fonts) and read back by fontTools.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTool = QStringLiteral(GLYPHKILN_SUBSET_TOOL);
const QString kFontFacts = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/font_facts.py");

const QString kDejaVuTtf = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString kDejaVuWoff = QStringLiteral("/usr/share/fonts/woff/dejavu/DejaVuSans.woff");
const QString kDejaVuWoff2 = QStringLiteral("/usr/share/fonts/woff2/dejavu/DejaVuSans.woff2");
const QString kCantarell =
    QStringLiteral("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf");

struct Run {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

Run run(const QString& program, const QStringList& arguments, const QString& directory = {}) {
  QProcess process;
  if (!directory.isEmpty()) process.setWorkingDirectory(directory);
  process.start(program, arguments);
  if (!process.waitForFinished(120'000)) qFatal("%s did not finish", qPrintable(program));
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

Run subset(const QString& font, const QString& text, const QString& output,
           const QString& directory = {}) {
  return run(kTool,
             {font, QStringLiteral("--text=") + text, QStringLiteral("--output-file=") + output},
             directory);
}

QJsonObject font_facts(const QString& path, const QString& chars = {}) {
  const Run facts = run(QStringLiteral("/usr/bin/python3"), {kFontFacts, path, chars});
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

// Each character once, in the order of first appearance.
QString distinct(const QString& text) {
  QList<char32_t> seen;
  for (char32_t c : text.toUcs4())
    if (!seen.contains(c)) seen << c;
  return QString::fromUcs4(seen.constData(), seen.size());
}

QStringList strings(const QJsonValue& array) {
  QStringList out;
  for (const QJsonValue& value : array.toArray()) out << value.toString();
  return out;
}

}  // namespace

class TestSubsetTool : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void output_keeps_source_container_and_characters_data();
  void output_keeps_source_container_and_characters();
  void every_layout_feature_is_kept();
  void awkward_arguments_reach_the_tool_whole_data();
  void awkward_arguments_reach_the_tool_whole();
  void empty_character_set_gives_a_font_browsers_accept();
  void failure_exits_non_zero_with_a_reason_and_no_file_data();
  void failure_exits_non_zero_with_a_reason_and_no_file();
  void help_documents_the_exit_codes();

 private:
  QTemporaryDir dir_;
};

void TestSubsetTool::initTestCase() {
  QVERIFY(dir_.isValid());
  for (const QString& font : {kDejaVuTtf, kDejaVuWoff, kDejaVuWoff2, kCantarell})
    QVERIFY2(QFile::exists(font), qPrintable(font + " is missing: run scripts/install-deps"));
}

void TestSubsetTool::output_keeps_source_container_and_characters_data() {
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
  const QString text = QStringLiteral("Hello, World! é中");
  const QString output = dir_.filePath(QStringLiteral("out-") + QFileInfo(source).fileName());

  const Run result = subset(source, text, output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  VERIFY_OTS_ACCEPTS(output);

  const QJsonObject before = font_facts(source, text);
  const QJsonObject after = font_facts(output, text);
  QCOMPARE(after[QStringLiteral("flavor")].toString(), flavor);
  QCOMPARE(after[QStringLiteral("outline_format")].toString(), outlines);
  // The tool keeps white space it is given; leaving it out is the window's job.
  QCOMPARE(before[QStringLiteral("mapped")].toString(), QStringLiteral("Helo, Wrd!é"));
  QCOMPARE(after[QStringLiteral("mapped")].toString(), QStringLiteral("Helo, Wrd!é"));
  // Glyph names and the .notdef box survive; HarfBuzz drops both unless asked.
  const QStringList order = strings(after[QStringLiteral("glyph_order")]);
  QVERIFY2(order.contains(QStringLiteral("H")) && order.contains(QStringLiteral("eacute")),
           qPrintable(order.join(u' ')));
  QVERIFY(after[QStringLiteral("notdef_outline")].toBool());
  QVERIFY(order.size() < 40);
}

// HarfBuzz keeps only a list of common features unless told otherwise;
// Cantarell's stylistic set and old-style figures are not on it.
void TestSubsetTool::every_layout_feature_is_kept() {
  const QString output = dir_.filePath(QStringLiteral("features.otf"));
  const Run result = subset(kCantarell, QStringLiteral("Hello 0123 fi"), output);
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const QStringList features = strings(font_facts(output)[QStringLiteral("features")]);
  for (const char* feature : {"ss01", "onum", "salt", "liga", "frac"})
    QVERIFY2(features.contains(QLatin1String(feature)), qPrintable(features.join(u' ')));
}

void TestSubsetTool::awkward_arguments_reach_the_tool_whole_data() {
  QTest::addColumn<QString>("font_name");  // the source, copied under this name
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("output_name");
  QTest::newRow("shell characters and a leading '-' in the text") << "plain.ttf"
                                                                  << "-\"'`;&|$(){}<>*?\\#~!"
                                                                  << "shell-min.ttf";
  QTest::newRow("font path and output path with spaces") << "My Font.ttf"
                                                         << "Abc"
                                                         << "out dir/My Font-min.ttf";
  QTest::newRow("font path starting with '-' is still the font") << "-dash.ttf"
                                                                 << "Abc"
                                                                 << "-dash-min.ttf";
  QTest::newRow("character outside the BMP (Old Italic A)")
      << "plain.ttf" << QString::fromUcs4(U"A\U00010300") << "math-min.ttf";
}

// Run from inside the temporary folder with relative paths, as a path that
// starts with "-" would be given.
void TestSubsetTool::awkward_arguments_reach_the_tool_whole() {
  QFETCH(QString, font_name);
  QFETCH(QString, text);
  QFETCH(QString, output_name);
  QFile::remove(dir_.filePath(font_name));
  QVERIFY(QFile::copy(kDejaVuTtf, dir_.filePath(font_name)));
  QVERIFY(QDir(dir_.path()).mkpath(QFileInfo(output_name).path()));

  const Run result = subset(font_name, text, output_name, dir_.path());
  QVERIFY2(result.exit_code == 0, result.err.constData());
  const QString output = dir_.filePath(output_name);
  VERIFY_OTS_ACCEPTS(output);
  // DejaVu Sans maps every character of these texts.
  QCOMPARE(font_facts(output, text)[QStringLiteral("mapped")].toString(), distinct(text));
}

// HarfBuzz writes a 'cmap' without subtables when nothing is kept, which
// OTS refuses; the tool writes one that maps nothing instead.
void TestSubsetTool::empty_character_set_gives_a_font_browsers_accept() {
  for (const QString& source : {kDejaVuTtf, kDejaVuWoff2}) {
    const QString output = dir_.filePath(QStringLiteral("empty-") + QFileInfo(source).fileName());
    const Run result = subset(source, QString(), output);
    QVERIFY2(result.exit_code == 0, result.err.constData());
    VERIFY_OTS_ACCEPTS(output);
    const QJsonObject facts = font_facts(output);
    QCOMPARE(strings(facts[QStringLiteral("glyph_order")]), QStringList{QStringLiteral(".notdef")});
    QVERIFY(facts[QStringLiteral("notdef_outline")].toBool());
  }
}

void TestSubsetTool::failure_exits_non_zero_with_a_reason_and_no_file_data() {
  QTest::addColumn<QStringList>("arguments");  // "@" stands for the scratch folder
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
  QTest::newRow("unwritable output")
      << QStringList{kDejaVuTtf, text, QStringLiteral("--output-file=@/no/such/folder/x.ttf")} << 1
      << "cannot write @/no/such/folder/x.ttf";
  QTest::newRow("no arguments") << QStringList{} << 2 << "expected three arguments";
  QTest::newRow("font only") << QStringList{kDejaVuTtf} << 2 << "expected three arguments";
  QTest::newRow("option given twice")
      << QStringList{kDejaVuTtf, text, text} << 2 << "unexpected argument '--text=abc'";
  QTest::newRow("unknown option") << QStringList{kDejaVuTtf, text, QStringLiteral("--flavor=woff")}
                                  << 2 << "unexpected argument '--flavor=woff'";
  QTest::newRow("empty output path")
      << QStringList{kDejaVuTtf, text, QStringLiteral("--output-file=")} << 2
      << "the output path is empty";
}

void TestSubsetTool::failure_exits_non_zero_with_a_reason_and_no_file() {
  QFETCH(QStringList, arguments);
  QFETCH(int, exit_code);
  QFETCH(QString, reason);
  QFile notes(dir_.filePath(QStringLiteral("notes.ttf")));
  QVERIFY(notes.open(QIODevice::WriteOnly));
  notes.write("plain words, no font");
  notes.close();
  QFile pair(dir_.filePath(QStringLiteral("pair.ttc")));
  QVERIFY(pair.open(QIODevice::WriteOnly));
  pair.write(QByteArray("ttcf\0\1\0\0\0\0\0\0", 12));
  pair.close();
  for (QString& argument : arguments) argument.replace(u'@', dir_.path());

  const Run result = run(kTool, arguments);
  QCOMPARE(result.exit_code, exit_code);
  const QString err = QString::fromUtf8(result.err);
  QVERIFY2(err.startsWith(QStringLiteral("glyphkiln-subset: ")), qPrintable(err));
  QVERIFY2(err.contains(reason.replace(u'@', dir_.path())), qPrintable(err));
  QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("failed.ttf"))));
  QVERIFY(result.out.isEmpty());
}

void TestSubsetTool::help_documents_the_exit_codes() {
  const Run help = run(kTool, {QStringLiteral("--help")});
  QCOMPARE(help.exit_code, 0);
  const QString text = QString::fromUtf8(help.out);
  QVERIFY(text.startsWith(
      QStringLiteral("usage: glyphkiln-subset FONT --text=CHARS --output-file=PATH")));
  for (const char* code : {"  0  ", "  1  ", "  2  "}) QVERIFY(text.contains(QLatin1String(code)));
}

QTEST_GUILESS_MAIN(TestSubsetTool)
#include "tst_subset_tool.moc"
