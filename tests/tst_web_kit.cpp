// The web font kit: the CSS descriptors read from real fonts, the
// unicode-range text, and kits made by glyphkiln-kit read back by
// independent readers (ots-sanitize, fontTools), a second run into the same
// folder and kits of two families sharing one, cancelling and interrupting,
// every failure leaving no CSS behind, and the kit's standard error without
// the WOFF2 library's lines.
#include <cmath>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <set>

#include "container.h"
#include "child_process.h"
#include "debian_fonts.h"
#include "font_builder.h"
#include "font_face_css.h"
#include "kit_documents.h"
#include "sfnt.h"
#include "small_disk.h"
#include "standard_error_filter.h"
#include "web_fonts.h"
#include "web_kit.h"

using namespace glyphkiln;

namespace {

const QString kKitTool = QStringLiteral(GLYPHKILN_KIT_TOOL);
const QString kKitFacts = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/kit_facts.py");
const QString kTrueType = QStringLiteral("/usr/share/fonts/truetype/");
const QString kOpenSans = kTrueType + QStringLiteral("open-sans/OpenSans-Regular.ttf");
const QString kOpenSansBold = kTrueType + QStringLiteral("open-sans/OpenSans-Bold.ttf");
const QString kNotoSans = kTrueType + QStringLiteral("noto/NotoSans-Regular.ttf");
const QString kDejaVuSans = kTrueType + QStringLiteral("dejavu/DejaVuSans.ttf");
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
const QString kValidFontFaults =
    QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/valid_font_faults.py");

using glyphkiln::test::Run;
using glyphkiln::test::run_program;

Run run_kit(const QStringList& arguments) { return run_program(kKitTool, arguments); }

// The manifest of the folder's one kit.
QJsonObject manifest_of(const QString& folder) {
  const QStringList manifests =
      QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}, QDir::Files);
  if (manifests.size() != 1) return {};
  QFile file(folder + QLatin1Char('/') + manifests.front());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// Every file under `folder` with its content, to see what a run left alone.
QMap<QString, QByteArray> folder_contents(const QString& folder) {
  QMap<QString, QByteArray> contents;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) contents.insert(QDir(folder).relativeFilePath(file.fileName()), file.readAll());
  }
  return contents;
}

void write_text_file(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// A font of valid_font_faults.py's `kind`, built into `folder`; empty when
// fontTools failed.
QString built_font(const QString& folder, const QString& kind) {
  const QString font = folder + QLatin1Char('/') + kind + QStringLiteral(".ttf");
  const Run built = run_program(QStringLiteral("/usr/bin/python3"), {kValidFontFaults, kind, font});
  return built.exit_code == 0 ? font : QString();
}

QString read_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every url("...") of the folder's CSS files.
QStringList css_urls(const QString& folder) {
  QStringList urls;
  static const QRegularExpression kUrl(QStringLiteral("url\\(\"([^\"]+)\"\\)"));
  for (const QString& css : QDir(folder).entryList({QStringLiteral("*.css")}, QDir::Files)) {
    auto matches = kUrl.globalMatch(read_text(folder + QLatin1Char('/') + css));
    while (matches.hasNext()) urls << matches.next().captured(1);
  }
  return urls;
}

// A page that loads the CSS finds every file it names.
#define VERIFY_CSS_NAMES_ONLY_PRESENT_FILES(folder)                                   \
  do {                                                                                \
    for (const QString& url : css_urls(folder))                                       \
      QVERIFY2(QFileInfo::exists((folder) + QLatin1Char('/') + url), qPrintable(url)); \
  } while (false)

// What a child process writes to `fd` until every writer has closed it.
QByteArray read_to_end(int fd) {
  QByteArray bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return bytes;
    bytes.append(chunk, got);
  }
}

void write_to(int fd, const QByteArray& bytes) {
  [[maybe_unused]] const ssize_t written =
      write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::set<qint64> code_point_set(const QJsonArray& array) {
  std::set<qint64> set;
  for (const QJsonValue& value : array) set.insert(value.toInteger());
  return set;
}

// Text of CSS with its escapes read as CSS Syntax 3 (4.3.7) reads them:
// "\30c6 " or "\30c6" as U+30C6, "\"" as a quote.
QString css_unescaped(const QString& text) {
  static const QRegularExpression kEscape(QStringLiteral("\\\\(?:([0-9a-fA-F]{1,6}) ?|(.))"));
  QString unescaped;
  qsizetype done = 0;
  for (const QRegularExpressionMatch& m : kEscape.globalMatch(text)) {
    unescaped += text.mid(done, m.capturedStart() - done);
    const char32_t c = m.captured(1).toUInt(nullptr, 16);
    unescaped += m.hasCaptured(1) ? QString::fromUcs4(&c, 1) : m.captured(2);
    done = m.capturedEnd();
  }
  return unescaped + text.mid(done);
}

// The one CSS file a kit folder holds.
QString kit_css_path(const QString& folder) {
  const QStringList css = QDir(folder).entryList({QStringLiteral("*.css")}, QDir::Files);
  return css.size() == 1 ? folder + QLatin1Char('/') + css.front() : QString();
}

std::u32string u32(const std::vector<char32_t>& code_points) {
  return std::u32string(code_points.begin(), code_points.end());
}

}  // namespace

class TestWebKit : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    REQUIRE_DEBIAN_FONTS(test::kDejaVuSans, test::kCantarell);
    QVERIFY2(QFileInfo::exists(kOpenSans) && QFileInfo::exists(kNotoCjk),
             "fonts-open-sans and fonts-noto-cjk are needed: run scripts/install-deps");
  }

  void descriptors_come_from_the_font_data() {
    QTest::addColumn<QString>("font");          // a path, or a kind of valid_font_faults.py
    QTest::addColumn<QStringList>("expected");  // family, weight, style, stretch
    const auto row = [](const char* name, const QString& font, const QStringList& expected) {
      QTest::newRow(name) << font << expected;
    };
    row("regular: OS/2 weight 400, upright, normal width", kOpenSans,
        {"Open Sans", "400", "normal", "100%"});
    row("bold: usWeightClass 700", kOpenSansBold, {"Open Sans", "700", "normal", "100%"});
    row("light: usWeightClass 200", kTrueType + "dejavu/DejaVuSans-ExtraLight.ttf",
        {"DejaVu Sans", "200", "normal", "100%"});
    row("condensed oblique: fsSelection italic, usWidthClass 4 is 87.5%",
        kTrueType + "dejavu/DejaVuSansCondensed-Oblique.ttf",
        {"DejaVu Sans", "400", "italic", "87.5%"});
    row("variable: the wght range, and slnt -10..0 as oblique 0deg 10deg",
        kTrueType + "inter-vf/Inter.var.ttf", {"Inter", "100 900", "oblique 0deg 10deg", "100%"});
    row("variable italic: the wght range, italic from fsSelection",
        kTrueType + "inter-vf/Inter-italic.var.ttf", {"Inter", "100 900", "italic", "100%"});
    row("wght axis 0..1100: clamped to the 1..1000 CSS takes", "wght-0-1100",
        {"Fault", "1 1000", "normal", "100%"});
    row("italic with a slnt axis -10..0: italic as fsSelection says, not oblique 0deg 10deg",
        "italic-slnt", {"Fault", "400", "italic", "100%"});
    row("ital axis defaulting to 1: italic", "ital-italic", {"Fault", "400", "italic", "100%"});
    row("no family name: the full name (ID 4)", "full-name-only",
        {"Fault Full", "400", "normal", "100%"});
    row("no family name nor full name: the PostScript name (ID 6)", "postscript-name-only",
        {"Fault-PS", "400", "normal", "100%"});
  }
  void descriptors_come_from_the_font() {
    QFETCH(QString, font);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    if (!font.startsWith(QLatin1Char('/'))) font = built_font(dir.path(), font);
    Result<ByteBuffer> bytes = read_file(font);
    QVERIFY(bytes.ok());
    Result<SfntDirectory> directory = SfntDirectory::parse(*bytes);
    QVERIFY(directory.ok());
    Result<FontFaceDescriptors> d = font_face_descriptors(*bytes, *directory);
    QVERIFY2(d.ok(), d.reason().c_str());
    QCOMPARE((QStringList{d->family, d->weight, d->style, d->stretch}), expected);
  }

  void default_instance_is_described_as_that_instance() {
    Result<ByteBuffer> bytes = read_file(kTrueType + QStringLiteral("inter-vf/Inter.var.ttf"));
    QVERIFY(bytes.ok());
    Result<SfntDirectory> directory = SfntDirectory::parse(*bytes);
    QVERIFY(directory.ok());
    Result<FontFaceDescriptors> d = font_face_descriptors(*bytes, *directory, true);
    QVERIFY(d.ok());
    QCOMPARE((QStringList{d->weight, d->style, d->stretch}),
             (QStringList{"400", "normal", "100%"}));
  }

  void unicode_range_is_the_shortest_list_data() {
    QTest::addColumn<std::vector<char32_t>>("code_points");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << std::vector<char32_t>{} << QString();
    QTest::newRow("one code point") << std::vector<char32_t>{0x41} << "U+41";
    QTest::newRow("two neighbours make a range") << std::vector<char32_t>{0x41, 0x42} << "U+41-42";
    QTest::newRow("runs and singles, upper-case hex")
        << std::vector<char32_t>{0x20, 0x41, 0x42, 0x43, 0xA0, 0x4E00} << "U+20, U+41-43, U+A0, U+4E00";
    QTest::newRow("beyond the BMP") << std::vector<char32_t>{0x1F600, 0x1F601, 0x10FFFF}
                                    << "U+1F600-1F601, U+10FFFF";
  }
  void unicode_range_is_the_shortest_list() {
    QFETCH(std::vector<char32_t>, code_points);
    QFETCH(QString, expected);
    QCOMPARE(unicode_range_text(u32(code_points)), expected);
  }

  void names_from_fonts_cannot_break_out_of_css_or_html() {
    QCOMPARE(css_string(QStringLiteral("A \"B\" \\ C\nD")),
             QStringLiteral("\"A \\\"B\\\" \\\\ C\\a D\""));
    QCOMPARE(file_name_stem({QStringLiteral("F"), QStringLiteral("../x/Y Z"), {}, {}, {}}),
             QStringLiteral("___x_Y_Z"));
    QCOMPARE(css_file_name(QStringLiteral("Noto Sans CJK SC")), QStringLiteral("noto-sans-cjk-sc.css"));
    QCOMPARE(css_file_name(QStringLiteral("思源黑体")), QStringLiteral("si-yuan-hei-ti.css"));
    QCOMPARE(css_file_name(QStringLiteral("Шрифт Ёж")), QStringLiteral("srift-ez.css"));
    QCOMPARE(css_file_name(QStringLiteral("★★")), QStringLiteral("fonts.css"));
    KitContents kit;
    kit.family = QStringLiteral("Evil */ } body { color: red } /*");
    kit.css_name = css_file_name(kit.family);
    kit.faces.push_back({QStringLiteral("x.ttf"), {}, {kit.family, QStringLiteral("X"), "400", "normal", "100%"},
                         Slicing::None, {{"all", U"AB", {}, {}, {}}}, {}, {}, {}, {}, {}});
    const QString css = kit_css(kit);
    // The comment that names the family stays one comment; in a CSS string
    // the same text is only text.
    QVERIFY(css.startsWith(
        QStringLiteral("@charset \"UTF-8\";\n/* Evil * / } body { color: red } /*: web font kit")));
    QVERIFY(css.contains(QStringLiteral("font-family: \"Evil */ } body { color: red } /*\";")));
    QVERIFY(!kit_preview(kit).contains(QStringLiteral("<script")));
  }

  void css_strings_are_ascii_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a Japanese name: an escape per character")
        << QStringLiteral("テスト書体") << QStringLiteral("\"\\30c6\\30b9\\30c8\\66f8\\4f53\"");
    QTest::newRow("a hex digit or a space after an escape: a space ends the escape")
        << QStringLiteral("Caf\u00e9 au \u00e9t\u00e9 1\u00e91")
        << QStringLiteral("\"Caf\\e9  au \\e9t\\e9  1\\e9 1\"");
    QTest::newRow("beyond the BMP: one escape, not two surrogates")
        << QString::fromUcs4(U"\U0001F600x", 2) << QStringLiteral("\"\\1f600x\"");
  }
  // In ASCII, a style sheet reads the same whatever encoding a page, a
  // server or a @charset rule gives it.
  void css_strings_are_ascii() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(css_string(text), expected);
    QCOMPARE(css_unescaped(expected.mid(1).chopped(1)), text);
  }

  // Linked from a page in windows-1252 or Shift_JIS, a style sheet in UTF-8
  // would be read in the page's encoding: the kit's is ASCII and says
  // @charset first; its family, read back, is the one asked for, and a
  // "*/" in it does not end the comment that names it.
  void kit_css_is_ascii_with_its_charset_first() {
    QTemporaryDir dir;
    const QString family = QStringLiteral("テスト書体 */ Für");
    const Run made =
        run_kit({kOpenSans, QStringLiteral("--family=") + family,
                 QStringLiteral("--unicodes=41-5A"), QStringLiteral("--slicing=none"),
                 QStringLiteral("--output-dir=") + dir.path(), QStringLiteral("--quiet")});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QFile file(kit_css_path(dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray css = file.readAll();
    QVERIFY2(css.startsWith("@charset \"UTF-8\";\n"), css.left(80).constData());
    const auto non_ascii = std::find_if(css.begin(), css.end(), [](char c) { return c & 0x80; });
    QVERIFY2(non_ascii == css.end(), qPrintable(css.mid(non_ascii - css.begin() - 20, 40)));
    static const QRegularExpression kFamily(
        QStringLiteral("font-family: \"((?:[^\"\\\\]|\\\\.)*)\";"));
    QCOMPARE(css_unescaped(kFamily.match(QString::fromLatin1(css)).captured(1)), family);
    const QString header = QString::fromLatin1(css).section(QStringLiteral("*/"), 0, 0);
    QVERIFY2(header.contains(QStringLiteral("web font kit")), qPrintable(header));
  }

  // The manifest is a file in a folder anyone may write to: a cleanup
  // removes only names the kit itself writes.
  void earlier_manifest_lists_only_kit_names() {
    const QByteArray manifest = R"({"generator": "glyphkiln-kit", "version": 1, "css": "open-sans.css",
        "files": ["open-sans.css", "open-sans-preview.html", "preview.html", "open-sans.preload.json",
        "fonts/OpenSans-00-1a2b3c4d.woff2", "fonts/OpenSans-00-1a2b3c4d.woff", "../outside.css",
        "/etc/passwd", "fonts/../../x.woff2", "fonts/sub/x.woff2", "notes.txt", "x.glyphkiln-kit.json", 7]})";
    const KitManifestClaims claims = read_kit_manifest(manifest);
    QVERIFY(claims.ours);
    QCOMPARE(claims.version, 1);
    QCOMPARE(claims.css, QStringLiteral("open-sans.css"));
    QCOMPARE(claims.files,
             (QStringList{"open-sans.css", "open-sans-preview.html", "preview.html", "open-sans.preload.json",
                          "fonts/OpenSans-00-1a2b3c4d.woff2", "fonts/OpenSans-00-1a2b3c4d.woff"}));
    QVERIFY(!read_kit_manifest("not json").ours);
    QVERIFY(!read_kit_manifest(R"({"files": ["open-sans.css"]})").ours);
    QCOMPARE(read_kit_manifest(R"({"generator": "glyphkiln-kit", "css": "../x.css"})").css, QString());
    QCOMPARE(kit_manifest_name(QStringLiteral("open-sans.css")), QStringLiteral("open-sans.glyphkiln-kit.json"));
    QCOMPARE(kit_preview_name(QStringLiteral("open-sans.css")), QStringLiteral("open-sans-preview.html"));
  }

  // Two faces of a family in one CSS; every file passes OTS; each slice's
  // own cmap is its unicode-range (plus the spaces the engine keeps in
  // every slice), and the slices of a face together map what the source
  // maps.
  void kit_is_read_back_by_independent_readers() {
    QTemporaryDir dir;
    const Run made = run_kit({kDejaVuSans, kTrueType + QStringLiteral("dejavu/DejaVuSans-Bold.ttf"),
                              QStringLiteral("--output-dir=") + dir.path(), QStringLiteral("--slicing=script"),
                              QStringLiteral("--formats=woff2,woff"), QStringLiteral("--quiet")});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    for (const QByteArray& line : made.err.trimmed().split('\n'))  // none of the WOFF2 library's
      QVERIFY2(line.startsWith("glyphkiln-kit: "), line.constData());
    const QJsonObject manifest = manifest_of(dir.path());
    QCOMPARE(manifest.value("css").toString(), QStringLiteral("dejavu-sans.css"));
    const QString css = read_text(dir.filePath("dejavu-sans.css"));
    QVERIFY(css.count(QStringLiteral("font-weight: 700;")) > 0);

    const Run facts_run = run_program(QStringLiteral("/usr/bin/python3"), {kKitFacts, dir.path(), kDejaVuSans});
    QVERIFY2(facts_run.exit_code == 0, facts_run.err.constData());
    const QJsonObject facts = QJsonDocument::fromJson(facts_run.out).object();
    const std::set<qint64> source = code_point_set(facts.value("source").toArray());
    const QJsonObject files = facts.value("files").toObject();

    const QJsonObject regular = manifest.value("faces").toArray().at(0).toObject();
    QCOMPARE(regular.value("slicing").toString(), QStringLiteral("script"));
    std::set<qint64> served;
    for (const QJsonValue& slice_value : regular.value("slices").toArray()) {
      const QJsonObject slice = slice_value.toObject();
      const std::set<qint64> declared = code_point_set(slice.value("code_points").toArray());
      served.insert(declared.begin(), declared.end());
      QVERIFY(css.contains(QStringLiteral("unicode-range: ") + slice.value("unicode_range").toString() + ";"));
      for (const QJsonValue& file_value : slice.value("files").toArray()) {
        const QString path = file_value.toObject().value("path").toString();
        const Run ots = run_program(QStringLiteral("ots-sanitize"), {dir.filePath(path)});
        QVERIFY2(ots.exit_code == 0, qPrintable(path + ": " + ots.out + ots.err));
        std::set<qint64> mapped = code_point_set(files.value(path).toArray());
        mapped.erase(0x20);
        mapped.erase(0xA0);
        std::set<qint64> expected = declared;
        for (const QJsonValue& c : slice.value("hinting").toArray()) expected.insert(c.toInteger());
        expected.erase(0x20);
        expected.erase(0xA0);
        QVERIFY2(mapped == expected, qPrintable(path));
      }
    }
    QVERIFY(served == source);
    VERIFY_CSS_NAMES_ONLY_PRESENT_FILES(dir.path());
  }

  // The same slices get the same names, and a run replaces its own preload
  // map; a run with other options removes what the earlier run wrote and
  // its CSS no longer names, and nothing else.
  void second_run_removes_only_its_own_files() {
    QTemporaryDir dir;
    QFile page(dir.filePath("page.html"));
    QVERIFY(page.open(QIODevice::WriteOnly) && page.write("<p>Moss and peat</p>") > 0);
    page.close();
    const QStringList script{kOpenSans, QStringLiteral("--output-dir=") + dir.path(), QStringLiteral("--quiet"),
                             QStringLiteral("--pages=") + page.fileName()};
    QCOMPARE(run_kit(script).exit_code, 0);
    const QStringList first = QDir(dir.filePath("fonts")).entryList(QDir::Files);
    QCOMPARE(run_kit(script).exit_code, 0);
    QCOMPARE(QDir(dir.filePath("fonts")).entryList(QDir::Files), first);

    QFile(dir.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("fonts/mine.woff2")).open(QIODevice::WriteOnly);
    QCOMPARE(run_kit(script + QStringList{QStringLiteral("--slicing=none")}).exit_code, 0);
    const QStringList second = QDir(dir.filePath("fonts")).entryList(QDir::Files);
    QCOMPARE(second.size(), 2);  // the one slice, and the user's own file
    QVERIFY(second.contains(QStringLiteral("mine.woff2")));
    QVERIFY(QFileInfo::exists(dir.filePath("notes.txt")));
    VERIFY_CSS_NAMES_ONLY_PRESENT_FILES(dir.path());
  }

  // Two families into one folder, as a site's fonts/ folder holds them,
  // beside a user's own pages: each kit keeps its files, and neither run
  // touches a file it did not write.
  void kits_of_two_families_share_a_folder() {
    QTemporaryDir dir;
    write_text_file(dir.filePath("preview.html"), "<p>the user's own page</p>");
    write_text_file(dir.filePath("fonts.css"), "body { color: #333 }");
    const QMap<QString, QByteArray> users = folder_contents(dir.path());
    QCOMPARE(run_kit({kOpenSans, "--output-dir=" + dir.path(), "--quiet"}).exit_code, 0);
    QMap<QString, QByteArray> first = folder_contents(dir.path());
    QVERIFY(first.contains("open-sans.css") && first.contains("open-sans-preview.html") &&
            first.contains("open-sans.glyphkiln-kit.json"));
    const Run second = run_kit({kDejaVuSans, "--output-dir=" + dir.path(), "--quiet"});
    QVERIFY2(second.exit_code == 0, second.err.constData());
    const QMap<QString, QByteArray> after = folder_contents(dir.path());
    for (auto file = first.cbegin(); file != first.cend(); ++file)
      QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key() + " changed or went"));
    for (auto file = users.cbegin(); file != users.cend(); ++file)
      QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
    QVERIFY(after.contains("dejavu-sans.css") && after.contains("dejavu-sans.glyphkiln-kit.json"));
    VERIFY_CSS_NAMES_ONLY_PRESENT_FILES(dir.path());
  }

  // A file the kit would write that no manifest of ours lists is never
  // replaced: the run stops before making any slice, with exit code 4.
  void file_in_the_way_is_refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("in_the_way");
    QTest::addColumn<QByteArray>("legacy_manifest");  // glyphkiln-kit.json of before, if any
    QTest::newRow("a user's style sheet of the family's CSS name")
        << QStringList{kOpenSans} << "open-sans.css" << QByteArray();
    QTest::newRow("a user's page of the preview's name")
        << QStringList{kOpenSans} << "open-sans-preview.html" << QByteArray();
    QTest::newRow("a file not ours at the manifest's name")
        << QStringList{kOpenSans} << "open-sans.glyphkiln-kit.json" << QByteArray();
    QTest::newRow("fonts.css, the name of a family with nothing to transliterate")
        << QStringList{kOpenSans, "--family=★"} << "fonts.css" << QByteArray();
    QTest::newRow("a CSS that a folder's earlier manifest, of another kit, does not list")
        << QStringList{kOpenSans} << "open-sans.css"
        << QByteArray(R"({"generator": "glyphkiln-kit", "css": "lato.css", "files": ["lato.css"]})");
  }
  void file_in_the_way_is_refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, in_the_way);
    QFETCH(QByteArray, legacy_manifest);
    QTemporaryDir dir;
    write_text_file(dir.filePath(in_the_way), "the user's own");
    if (!legacy_manifest.isEmpty()) write_text_file(dir.filePath("glyphkiln-kit.json"), legacy_manifest);
    const QMap<QString, QByteArray> before = folder_contents(dir.path());
    const Run made = run_kit(arguments + QStringList{"--output-dir=" + dir.path()});
    QCOMPARE(made.exit_code, 4);
    QVERIFY2(made.err.startsWith("glyphkiln-kit: " + QDir::toNativeSeparators(dir.filePath(in_the_way)).toUtf8() +
                                 " is not a file of this kit"),
             made.err.constData());
    QCOMPARE(folder_contents(dir.path()), before);
    QVERIFY(!QFileInfo::exists(dir.filePath("fonts")));
  }

  // The folder's one manifest of before is this kit's when it was written
  // with this CSS: its files are cleaned up and it gives way to the new one.
  // Another family's is left alone with everything it lists.
  void legacy_manifest_is_adopted_only_for_its_own_css() {
    QTemporaryDir dir;
    const QByteArray ours = R"({"generator": "glyphkiln-kit", "css": "open-sans.css",
        "files": ["fonts/OpenSans-00-0badf00d.woff2", "open-sans.css", "preview.html"]})";
    write_text_file(dir.filePath("glyphkiln-kit.json"), ours);
    for (const char* name : {"fonts/OpenSans-00-0badf00d.woff2", "open-sans.css", "preview.html"})
      write_text_file(dir.filePath(name), "old");
    QCOMPARE(run_kit({kOpenSans, "--output-dir=" + dir.path(), "--quiet"}).exit_code, 0);
    for (const char* gone : {"fonts/OpenSans-00-0badf00d.woff2", "preview.html", "glyphkiln-kit.json"})
      QVERIFY2(!QFileInfo::exists(dir.filePath(gone)), gone);
    QCOMPARE(manifest_of(dir.path()).value("version").toInt(), kKitManifestVersion);

    QTemporaryDir other;
    const QByteArray theirs = R"({"generator": "glyphkiln-kit", "css": "dejavu-sans.css",
        "files": ["fonts/DejaVuSans-00-0badf00d.woff2", "dejavu-sans.css", "preview.html"]})";
    write_text_file(other.filePath("glyphkiln-kit.json"), theirs);
    for (const char* name : {"fonts/DejaVuSans-00-0badf00d.woff2", "dejavu-sans.css", "preview.html"})
      write_text_file(other.filePath(name), "theirs");
    const QMap<QString, QByteArray> before = folder_contents(other.path());
    QCOMPARE(run_kit({kOpenSans, "--output-dir=" + other.path(), "--quiet"}).exit_code, 0);
    const QMap<QString, QByteArray> after = folder_contents(other.path());
    for (auto file = before.cbegin(); file != before.cend(); ++file)
      QVERIFY2(after.value(file.key()) == file.value(), qPrintable(file.key()));
  }

  // The manifest is what the next run's cleanup trusts, so failing to
  // write it fails the run: no CSS, and no font of this run left behind.
  // A disk with room for the fonts folder and one slice but for no further
  // file makes exactly that write fail.
  void failed_manifest_write_fails_the_run() {
    test::SmallDisk disk(4096, 3);
    if (!disk.mounted()) QSKIP("mounting a small disk needs root");
    const Run made = run_kit({kOpenSans, "--slicing=none", "--text=Wax", "--output-dir=" + disk.path(), "--quiet"});
    QCOMPARE(made.exit_code, 1);
    QVERIFY2(made.err.contains("cannot write") && made.err.contains(".glyphkiln-kit.json"), made.err.constData());
    QCOMPARE(folder_contents(disk.path()), (QMap<QString, QByteArray>{}));
  }

  // A font whose names are all in another script, without a PostScript
  // name: its files are named after its family, transliterated.
  void font_names_in_other_scripts_give_ascii_file_names() {
    test::FontSpec spec = test::simple_font({{U'A', "A"}, {U'B', "B"}});
    spec.names = {{3, 1, 0x409, 1, "思源黑体", std::nullopt}, {3, 1, 0x409, 2, "Regular", std::nullopt}};
    QTemporaryDir dir;
    const QString font = dir.filePath("unnamed.ttf");
    QVERIFY(write_file(font, test::build_font(spec)).ok());
    const Run made = run_kit({font, "--output-dir=" + dir.filePath("kit"), "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QVERIFY(QFileInfo::exists(dir.filePath("kit/si-yuan-hei-ti.css")));
    const QStringList fonts = QDir(dir.filePath("kit/fonts")).entryList(QDir::Files);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(fonts.front().startsWith("si_yuan_hei_ti-00-"), qPrintable(fonts.front()));
  }

  void cancel_leaves_no_new_file() {
    QTemporaryDir dir;
    KitOptions options;
    options.plan.slicing = Slicing::Script;
    int calls = 0;
    Result<KitResult> made = make_web_kit({{kDejaVuSans, std::nullopt}}, options, dir.path(),
                                          [&](const KitProgress&) { return ++calls < 3; });
    QVERIFY2(made.ok(), made.reason().c_str());
    QVERIFY(made->cancelled);
    QCOMPARE(QDir(dir.filePath("fonts")).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.css")}, QDir::Files), QStringList());
  }

  // Standard error while the kit is made: a child process starts the
  // filter, has the WOFF2 library encode a font, writes its last words and
  // ends as the row says. Its standard error, a pipe, is read here to its
  // end, which comes when the filter, too, has ended.
  void standard_error_keeps_all_but_the_library_lines_data() {
    QTest::addColumn<QByteArray>("last_words");
    QTest::addColumn<int>("ending");  // the signal the child ends by; 0: the filter's end, then exit
    QTest::newRow("a line written as the process aborts reaches the caller")
        << QByteArray("terminate called after throwing an instance of 'std::bad_alloc'\n") << SIGABRT;
    QTest::newRow("a line written as the process is killed reaches the caller")
        << QByteArray("==1==ERROR: AddressSanitizer: heap-use-after-free\n") << SIGKILL;
    QTest::newRow("the start of a line like the library's, cut short, reaches the caller")
        << QByteArray("Compressed 12") << SIGABRT;
    QTest::newRow("the filter's lines come before the ones written after it ends")
        << QByteArray("glyphkiln-kit: warning: last\n") << 0;
  }
  void standard_error_keeps_all_but_the_library_lines() {
    QFETCH(QByteArray, last_words);
    QFETCH(int, ending);
    const Result<ByteBuffer> font = read_file(kDejaVuSans);
    QVERIFY(font.ok());
    int ends[2];
    QVERIFY(pipe(ends) == 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      dup2(ends[1], STDERR_FILENO);
      close(ends[0]);
      close(ends[1]);
      std::signal(ending, SIG_DFL);  // not QtTest's handler, which would write of its own
      {
        const kit::StandardErrorFilter filter;
        if (!encode_woff2(*font, 1).ok()) write_to(STDERR_FILENO, "the font was not encoded\n");
        write_to(STDERR_FILENO, last_words);
        if (ending != 0) raise(ending);
      }
      write_to(STDERR_FILENO, "after the filter\n");
      _exit(0);
    }
    close(ends[1]);
    const QByteArray err = read_to_end(ends[0]);
    close(ends[0]);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), ending);
    QCOMPARE(err, last_words + (ending == 0 ? QByteArray("after the filter\n") : QByteArray()));
  }

  // SIGINT and SIGTERM once the first slice is made: exit 3, and the folder
  // as it was, with the kit of the same family made there before.
  void interrupted_kit_leaves_the_folder_as_it_was_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
  }
  void interrupted_kit_leaves_the_folder_as_it_was() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QStringList cjk{kNotoCjk, QStringLiteral("--face-index=2"), "--output-dir=" + dir.path()};
    const QStringList earlier{QStringLiteral("--text=汉字"), QStringLiteral("--quiet")};
    QCOMPARE(run_kit(cjk + earlier).exit_code, 0);
    const QMap<QString, QByteArray> before = folder_contents(dir.path());

    // The whole face: 73 slices, seconds of work after the first.
    QProcess kit;
    kit.setReadChannel(QProcess::StandardError);
    kit.start(kKitTool, cjk + QStringList{QStringLiteral("--progress")});
    QVERIFY(kit.waitForStarted());
    QByteArray err;
    while (!err.contains("glyphkiln-kit: progress ") && kit.waitForReadyRead(120'000))
      err += kit.readAllStandardError();
    QVERIFY2(err.contains("glyphkiln-kit: progress "), err.constData());
    QCOMPARE(::kill(static_cast<pid_t>(kit.processId()), signal), 0);
    QVERIFY(kit.waitForFinished(120'000));
    err += kit.readAllStandardError();

    QCOMPARE(kit.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kit.exitCode(), 3);
    QVERIFY2(err.contains("glyphkiln-kit: interrupted"), err.constData());
    for (const QByteArray& line : err.trimmed().split('\n'))
      QVERIFY2(line.startsWith("glyphkiln-kit: "), line.constData());
    const QMap<QString, QByteArray> after = folder_contents(dir.path());
    QCOMPARE(after.keys(), before.keys());
    QVERIFY(after == before);
  }

  // The Web tab's command line: a font whose file name starts with '-' is
  // a font, also given relative to the kit's working folder.
  void font_named_like_an_option_is_a_font_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("-x.ttf") << QStringLiteral("-x.ttf");
    QTest::newRow("--x.ttf, like an unknown option") << QStringLiteral("--x.ttf");
    QTest::newRow("--quiet, like an option of the kit") << QStringLiteral("--quiet");
  }
  void font_named_like_an_option_is_a_font() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QFile::copy(kDejaVuSans, dir.filePath(name)));
    WebKitRequest request;
    request.fonts = {name};
    request.slicing = QStringLiteral("none");
    request.display = QStringLiteral("swap");
    request.output_dir = dir.filePath("kit");
    QProcess kit;
    kit.setWorkingDirectory(dir.path());
    kit.start(kKitTool, kit_arguments(request));
    QVERIFY(kit.waitForFinished(300'000));
    QVERIFY2(kit.exitCode() == 0, kit.readAllStandardError().constData());
    QCOMPARE(QDir(request.output_dir).entryList({QStringLiteral("*.css")}, QDir::Files).size(), 1);
  }

  void bad_input_gets_a_sentence_and_no_css_data() {
    QTest::addColumn<QStringList>("arguments");  // "@" is the output folder
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("message");
    const QString not_a_font = QStringLiteral(GLYPHKILN_SOURCE_DIR "/README.md");
    QTest::newRow("a file that is no font")
        << QStringList{not_a_font, "--output-dir=@"} << 1 << "README.md: the file is not a font";
    QTest::newRow("a missing font") << QStringList{"/no/such/font.ttf", "--output-dir=@"} << 1
                                    << "/no/such/font.ttf: ";
    QTest::newRow("a collection without a face")
        << QStringList{kNotoCjk, "--output-dir=@"} << 1 << "choose one with --face-index";
    QTest::newRow("no character asked for is in the font")
        << QStringList{kOpenSans, "--text=☃", "--output-dir=@"} << 1 << "OpenSans-Regular.ttf: ";
    QTest::newRow("fonts of two families, no --family")
        << QStringList{kOpenSans, kDejaVuSans, "--output-dir=@"} << 1 << "--family";
    QTest::newRow("an output folder that is a file")
        << QStringList{kOpenSans, "--output-dir=@/file"} << 1 << "cannot create the folder";
    QTest::newRow("an unknown option") << QStringList{kOpenSans, "--output-dir=@", "--verbose"} << 2
                                       << "unexpected argument '--verbose'";
    QTest::newRow("no output folder") << QStringList{kOpenSans} << 2 << "--output-dir=DIR is needed";
    QTest::newRow("two character sources")
        << QStringList{kOpenSans, "--output-dir=@", "--text=a", "--unicodes=41"} << 2 << "only one of";
    QTest::newRow("a bad code point list")
        << QStringList{kOpenSans, "--output-dir=@", "--unicodes=41-zz"} << 2 << "--unicodes";
  }
  void bad_input_gets_a_sentence_and_no_css() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    arguments.replaceInStrings(QStringLiteral("@"), dir.path());
    const Run made = run_kit(arguments);
    QCOMPARE(made.exit_code, exit_code);
    QVERIFY2(QString::fromUtf8(made.err).contains(message), made.err.constData());
    QVERIFY(QString::fromUtf8(made.err).startsWith(QStringLiteral("glyphkiln-kit: ")));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.css")}, QDir::Files), QStringList());
  }

  void code_point_list_and_text_file_limit_the_kit() {
    QTemporaryDir dir;
    QFile text(dir.filePath("text.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Wax");
    text.close();
    for (const QString& limit : {QStringLiteral("--unicodes=U+57, 61 78"), "--text-file=" + text.fileName()}) {
      const QString out = dir.filePath("kit");
      QCOMPARE(run_kit({kOpenSans, "--output-dir=" + out, limit, "--quiet"}).exit_code, 0);
      const QJsonArray slices =
          manifest_of(out).value("faces").toArray().at(0).toObject().value("slices").toArray();
      std::set<qint64> served;
      for (const QJsonValue& slice : slices) {
        const std::set<qint64> part = code_point_set(slice.toObject().value("code_points").toArray());
        served.insert(part.begin(), part.end());
      }
      QCOMPARE(served, (std::set<qint64>{0x57, 0x61, 0x78}));
    }
  }

  // HarfBuzz 6.0 breaks this font's variations, so the engine writes its
  // default instance; the CSS then must not promise weights 100 to 900.
  void pinned_variable_font_is_described_as_its_default_instance() {
    QTemporaryDir dir;
    const QString font = dir.filePath("odd-gvar.ttf");
    const Run built = run_program(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/valid_font_faults.py"),
                           QStringLiteral("odd-gvar"), font});
    QVERIFY2(built.exit_code == 0, built.err.constData());
    const QString out = dir.filePath("kit");
    const Run made = run_kit({font, "--output-dir=" + out, "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QVERIFY2(made.err.contains("default instance"), made.err.constData());
    const QString css = read_text(out + QStringLiteral("/fault.css"));
    QVERIFY2(css.contains(QStringLiteral("font-weight: 400;")), qPrintable(css));
    QVERIFY(!css.contains(QStringLiteral("100 900")));
  }

  // A symbol font maps U+F020-F0FF, where a browser looks up a page's
  // U+0020-00FF: the slice declares both, and keeps the (3,0) cmap subtable
  // through which the browser maps them (fontTools reads it).
  void symbol_font_declares_what_a_browser_looks_up() {
    QTemporaryDir dir;
    const QString font = built_font(dir.path(), QStringLiteral("symbol"));
    QVERIFY(!font.isEmpty());
    const QString out = dir.filePath("kit");
    const Run made = run_kit({font, "--output-dir=" + out, "--slicing=none", "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    const QJsonObject manifest = manifest_of(out);
    const QJsonObject slice = manifest["faces"][0]["slices"][0].toObject();
    const QString declared = QStringLiteral("U+20, U+41-42, U+F020, U+F041-F042");
    QCOMPARE(slice["unicode_range"].toString(), declared);
    QVERIFY(read_text(kit_css_path(out)).contains("unicode-range: " + declared + ";"));
    const QString slice_file = out + QLatin1Char('/') + slice["files"][0]["path"].toString();
    const Run cmap =
        run_program(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\n"
                                    "for t in TTFont(sys.argv[1])['cmap'].tables:\n"
                                    "    print(t.platformID, t.platEncID, sorted(t.cmap))"),
                     slice_file});
    QCOMPARE(cmap.out, QByteArray("3 0 [61472, 61505, 61506]\n"));
  }

  // A slice keeps what browsers read and nothing else, as fontTools reads
  // it: no legacy 'kern' where GPOS kerns (DejaVu Sans), and where only
  // 'kern' does (Open Sans) its pairs as GPOS; 'name' records of the IDs
  // browsers and licences need, and every one a variable font's fvar and
  // STAT name (Inter); no glyph names. HarfBuzz sets text with the slice
  // as with the subset tool's subset, which keeps all of it.
  // The figures of each fallback rule against fontTools' reading of the
  // two fonts' tables with the same text: the one sum the kit and this
  // check share is the definition of size-adjust.
  void fallback_rules_are_the_fonts_own_figures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("generic");
    QTest::addColumn<QString>("measured");  // the rule checked
    QTest::addColumn<QString>("local_file");
    QTest::addColumn<QString>("text_file");
    const QString liberation = kTrueType + QStringLiteral("liberation2/Liberation");
    const QString gpl = QStringLiteral("/usr/share/common-licenses/GPL-3");
    QTest::newRow("Open Sans: hhea, sans") << QStringList{kOpenSans} << "sans-serif" << "Liberation Sans"
                                           << liberation + "Sans-Regular.ttf" << gpl;
    QTest::newRow("Lato: USE_TYPO_METRICS")
        << QStringList{kTrueType + "lato/Lato-Regular.ttf"} << "sans-serif" << "Liberation Sans"
        << liberation + "Sans-Regular.ttf" << gpl;
    QTest::newRow("DejaVu Serif: serif, by PANOSE")
        << QStringList{kTrueType + "dejavu/DejaVuSerif.ttf"} << "serif" << "Liberation Serif"
        << liberation + "Serif-Regular.ttf" << gpl;
    QTest::newRow("Noto Sans Mono: monospace, by isFixedPitch")
        << QStringList{kTrueType + "noto/NotoSansMono-Regular.ttf"} << "monospace" << "Liberation Mono"
        << liberation + "Mono-Regular.ttf" << gpl;
    QTest::newRow("Open Sans Bold: the bold faces") << QStringList{kOpenSansBold} << "sans-serif"
                                                    << "Liberation Sans Bold" << liberation + "Sans-Bold.ttf" << gpl;
    // --text-file weighs the widths with the kit's own text.
    QTest::newRow("the kit's text") << QStringList{kOpenSans, "--text-file=" GLYPHKILN_SOURCE_DIR "/README.md"}
                                    << "sans-serif" << "Liberation Sans" << liberation + "Sans-Regular.ttf"
                                    << QStringLiteral(GLYPHKILN_SOURCE_DIR "/README.md");
    QTest::newRow("a font file of the user's")
        << QStringList{kOpenSans, "--fallback=" + kTrueType + "dejavu/DejaVuSansMono.ttf"} << "sans-serif"
        << "DejaVu Sans Mono" << kTrueType + "dejavu/DejaVuSansMono.ttf" << gpl;
  }

  void fallback_rules_are_the_fonts_own_figures() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, generic);
    QFETCH(QString, measured);
    QFETCH(QString, local_file);
    QFETCH(QString, text_file);
    QTemporaryDir dir;
    const Run made = run_kit(arguments + QStringList{"--output-dir=" + dir.path(), "--slicing=none", "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    const QJsonObject face = manifest_of(dir.path())["faces"][0].toObject();
    const QJsonObject fallback = face["fallback"].toObject();
    QCOMPARE(fallback["generic"].toString(), generic);
    const QString family = manifest_of(dir.path())["family"].toString();
    QCOMPARE(face["font_family"].toString(),
             QStringLiteral("\"%1\", \"%1 Fallback\", %2").arg(family, generic));
    QJsonObject rule;
    for (const QJsonValue value : fallback["rules"].toArray())
      if (value["measured"].toString() == measured) rule = value.toObject();
    QVERIFY2(!rule.isEmpty(), qPrintable(measured + " has no rule"));
    const Run facts = run_program(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/fallback_facts.py"),
                                   arguments.front(), "0", local_file, "0", text_file});
    QVERIFY2(facts.exit_code == 0, facts.err.constData());
    const QJsonObject expected = QJsonDocument::fromJson(facts.out).object();
    for (const QString& key : {QStringLiteral("size_adjust"), QStringLiteral("ascent_override"),
                               QStringLiteral("descent_override"), QStringLiteral("line_gap_override")}) {
      // The manifest rounds to a hundredth of a percent.
      QVERIFY2(std::abs(rule[key].toDouble() - expected[key].toDouble()) <= 0.006,
               qPrintable(QStringLiteral("%1: %2, fontTools %3").arg(key).arg(rule[key].toDouble()).arg(expected[key].toDouble())));
    }
    // The CSS says what the manifest does, in a rule of the fallback family.
    QFile css(dir.filePath(manifest_of(dir.path())["css"].toString()));
    QVERIFY(css.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(css.readAll());
    QVERIFY(sheet.contains(QStringLiteral("size-adjust: %1%;").arg(rule["size_adjust"].toDouble(), 0, 'f', 2)));
    QVERIFY(sheet.contains(QStringLiteral("font-family: \"%1 Fallback\";").arg(family)));
  }

  // Which local fonts a kit names, and when none: never the web font's own
  // family, CJK fonts for a CJK face with Latin fonts for its Latin
  // letters, nothing for an icon font or when asked for none.
  void fallback_faces_name_the_right_fonts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QStringList>("measured");  // every rule's, in order; empty: no fallback face
    QTest::addColumn<QStringList>("ranges");    // the rules' unicode-range, "" for all
    QTest::newRow("DejaVu Serif: not itself")
        << QStringList{kTrueType + "dejavu/DejaVuSerif.ttf"}
        << "\"DejaVu Serif\", \"DejaVu Serif Fallback\", serif"
        << QStringList{"Noto Serif Regular", "Liberation Serif"} << QStringList{"", ""};
    QTest::newRow("--fallback=serif on a sans")
        << QStringList{kOpenSans, "--fallback=serif"} << "\"Open Sans\", \"Open Sans Fallback\", serif"
        << QStringList{"Noto Serif Regular", "DejaVu Serif", "Liberation Serif"} << QStringList{"", "", ""};
    QTest::newRow("--fallback=none") << QStringList{kOpenSans, "--fallback=none"}
                                     << "\"Open Sans\", sans-serif" << QStringList{} << QStringList{};
    QTest::newRow("an icon font")
        << QStringList{kTrueType + "font-awesome/fontawesome-webfont.ttf"} << "\"FontAwesome\", sans-serif"
        << QStringList{} << QStringList{};
    // Bold text of a variable face is set in the face whose range holds its
    // weight, never made bold: the regular local fonts up to 599, the bold
    // ones from 600.
    QTest::newRow("Inter, variable: the weight range split at 600")
        << QStringList{kTrueType + "inter-vf/Inter-roman.var.ttf", "--slicing=none"}
        << "\"Inter\", \"Inter Fallback\", sans-serif"
        << QStringList{"Noto Sans Regular", "DejaVu Sans", "Liberation Sans", "Noto Sans Bold", "DejaVu Sans Bold",
                       "Liberation Sans Bold"}
        << QStringList{"", "", "", "", "", ""};
    QTest::newRow("Noto Sans CJK SC: Droid for CJK, Latin fonts for Latin")
        << QStringList{kNotoCjk, "--face-index=2", "--unicodes=20-7E,4E00-4E2F"}
        << "\"Noto Sans CJK SC\", \"Noto Sans CJK SC Fallback\", sans-serif"
        << QStringList{"Droid Sans Fallback", "Noto Sans Regular", "DejaVu Sans", "Liberation Sans"}
        << QStringList{"", "U+0-24F", "U+0-24F", "U+0-24F"};
  }

  void fallback_faces_name_the_right_fonts() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, stack);
    QFETCH(QStringList, measured);
    QFETCH(QStringList, ranges);
    QTemporaryDir dir;
    const Run made = run_kit(arguments + QStringList{"--output-dir=" + dir.path(), "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    const QJsonObject manifest = manifest_of(dir.path());
    const QJsonObject face = manifest["faces"][0].toObject();
    QCOMPARE(face["font_family"].toString(), stack);
    QStringList rules, rule_ranges;
    for (const QJsonValue rule : face["fallback"]["rules"].toArray()) {
      rules << rule["measured"].toString();
      const bool bold = rule["measured"].toString().contains(QStringLiteral("Bold"));
      if (face["font_weight"].toString() == QStringLiteral("100 900"))
        QCOMPARE(rule["font_weight"].toString(), bold ? QStringLiteral("600 900") : QStringLiteral("100 599"));
      rule_ranges << rule["unicode_range"].toString();
      for (const QJsonValue name : rule["local"].toArray())
        QVERIFY2(!name.toString().startsWith(manifest["family"].toString()), qPrintable(name.toString()));
    }
    QCOMPARE(rules, measured);
    QCOMPARE(rule_ranges, ranges);
    QFile css(dir.filePath(manifest["css"].toString()));
    QVERIFY(css.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(css.readAll());
    QCOMPARE(sheet.count(QStringLiteral(" Fallback\";")), measured.size());
    QVERIFY(sheet.contains(QStringLiteral("Use: font-family: ") + stack + QLatin1Char(';')));
  }

  // Windows lays a font out by usWinAscent/usWinDescent; where they give
  // other lines than 'hhea' (which the fallback rules reproduce), the kit's
  // own rules carry the overrides, so that every platform agrees.
  void kit_rules_carry_the_heights_where_windows_reads_others() {
    QTemporaryDir dir;
    const QString tall = dir.filePath(QStringLiteral("tall.ttf"));
    const Run built = run_program(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                        "f['OS/2'].usWinAscent += 300\nf.save(sys.argv[2])\n"),
         kOpenSans, tall});
    QVERIFY2(built.exit_code == 0, built.err.constData());
    for (const auto& [font, expected] : {std::pair{kOpenSans, false}, std::pair{tall, true}}) {
      const QString out = dir.filePath(QFileInfo(font).baseName());
      const Run made = run_kit({font, "--output-dir=" + out, "--slicing=none", "--quiet"});
      QVERIFY2(made.exit_code == 0, made.err.constData());
      QFile css(out + QStringLiteral("/open-sans.css"));
      QVERIFY(css.open(QIODevice::ReadOnly));
      const QString sheet = QString::fromUtf8(css.readAll());
      const QString own_rule = sheet.section(QStringLiteral("@font-face"), 1, 1);
      QVERIFY(own_rule.contains(QStringLiteral("url(")));
      // Open Sans's hhea: 2189 and 600 of 2048 units, no line gap.
      QCOMPARE(own_rule.contains(QStringLiteral("ascent-override: 106.88%;\n  descent-override: 29.30%;\n  "
                                                "line-gap-override: 0.00%;")),
               expected);
      QVERIFY(!own_rule.contains(QStringLiteral("size-adjust")));
    }
  }

  // --text-from: a site's pages limit the kit to what their readers see,
  // and each page's characters the font lacks are told, page by page.
  void text_from_reads_pages_and_tells_what_the_font_lacks() {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("site/docs")));
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    write(QStringLiteral("site/index.html"),
          "<!doctype html><meta charset=utf-8><title>Caf\xc3\xa9</title><p>Ab &amp; <img alt=z></p>"
          "<script>var q = 'XYZ';</script><style>p { color: red }</style>");
    write(QStringLiteral("site/docs/snow.md"), "Snow \xe2\x98\x83");
    const Run made = run_kit({kOpenSans, "--text-from=" + dir.filePath(QStringLiteral("site")),
                              "--output-dir=" + dir.filePath(QStringLiteral("kit")), "--slicing=none"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QVERIFY2(made.err.contains("snow.md: 1 characters the font lacks: \xe2\x98\x83"), made.err.constData());
    QVERIFY2(!made.err.contains("index.html:"), made.err.constData());
    const QJsonArray lacking = manifest_of(dir.filePath(QStringLiteral("kit")))["faces"][0]["lacking"].toArray();
    QCOMPARE(lacking.size(), 1);
    QVERIFY(lacking[0]["page"].toString().endsWith(QLatin1String("site/docs/snow.md")));
    QCOMPARE(lacking[0]["code_points"].toArray(), QJsonArray{0x2603});
    QString declared;
    for (const QJsonValue c : manifest_of(dir.filePath(QStringLiteral("kit")))["faces"][0]["slices"][0]["code_points"].toArray())
      declared += QChar(static_cast<char16_t>(c.toInt()));
    // The page's title, text and alt text, the Markdown's text; not the
    // script's or the style's letters.
    for (const QString& c : QStringList{"C", "a", "f", "\u00e9", "A", "b", "&", "z", "S", "n", "o", "w"})
      QVERIFY2(declared.contains(c), qPrintable(c + " missing from " + declared));
    for (const QString& c : QStringList{"X", "Y", "Z", "r", "d"}) QVERIFY2(!declared.contains(c), qPrintable(c + " in " + declared));
  }

  // A site of three pages in two folders: the kit's site slices hold their
  // characters, and each page's preload lines name the files that draw its
  // text (read back with fontTools) at the address the CSS asks for.
  void site_pages_get_the_preload_lines_of_their_slices_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("index_prefix");  // of index.html's addresses
    QTest::addColumn<QString>("nested_prefix");  // of docs/ru.html's
    QTest::newRow("served at a path") << "/static/kit/" << "/static/kit/" << "/static/kit/";
    QTest::newRow("served on a host") << "https://cdn.example.com/kit" << "https://cdn.example.com/kit/"
                                      << "https://cdn.example.com/kit/";
    QTest::newRow("no base: as on disk") << "" << "kit/" << "../kit/";
  }

  void site_pages_get_the_preload_lines_of_their_slices() {
    QFETCH(QString, base);
    QFETCH(QString, index_prefix);
    QFETCH(QString, nested_prefix);
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    QDir().mkpath(site + QStringLiteral("/docs"));
    const auto write = [&site](const QString& name, const QByteArray& bytes) {
      QFile file(site + QLatin1Char('/') + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    write(QStringLiteral("index.html"), "<!doctype html><meta charset=utf-8><p>Caf\xc3\xa9 &amp; cr\xc3\xa8me");
    write(QStringLiteral("docs/ru.html"),
          "<!doctype html><meta charset=utf-8><p>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x98\x83");
    write(QStringLiteral("notes.md"), "Markdown is read for the characters, but is no page");
    QStringList arguments{kNotoSans, "--site=" + site, "--pages=" + site, "--output-dir=" + site + "/kit"};
    if (!base.isEmpty()) arguments << "--base-url=" + base;
    const Run made = run_kit(arguments);
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QVERIFY2(made.out.contains("preload lines for 2 pages in noto-sans.preload.json"), made.out.constData());
    QVERIFY2(made.err.contains("ru.html: 1 characters the font lacks: \xe2\x98\x83"), made.err.constData());
    const QJsonObject manifest = manifest_of(site + "/kit");
    QVERIFY(manifest["files"].toArray().contains(QStringLiteral("noto-sans.preload.json")));
    QFile file(site + QStringLiteral("/kit/noto-sans.preload.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(map["base_url"].toString(), base);
    QCOMPARE(map["face"].toString(), QStringLiteral("NotoSans-Regular"));
    const QJsonArray pages = map["pages"].toArray();
    QCOMPARE(pages.size(), 2);
    std::map<std::string, QString> file_of;
    for (const QJsonValue slice : manifest["faces"][0]["slices"].toArray())
      file_of[slice["label"].toString().toStdString()] = slice["files"][0]["path"].toString();
    for (const QJsonValue page : pages) {
      const bool nested = page["page"].toString().endsWith(QLatin1String("docs/ru.html"));
      QVERIFY(nested || page["page"].toString().endsWith(QLatin1String("site/index.html")));
      const QJsonArray slices = page["slices"].toArray(), links = page["links"].toArray();
      QVERIFY(!slices.isEmpty() && slices.size() <= 3);
      QCOMPARE(links.size(), slices.size());
      QStringList files;
      for (qsizetype k = 0; k < slices.size(); ++k) {
        QVERIFY2(slices[k].toString().startsWith(QLatin1String("site-")), qPrintable(slices[k].toString()));
        const QString path = file_of[slices[k].toString().toStdString()];
        QCOMPARE(links[k].toString(),
                 QStringLiteral("<link rel=\"preload\" as=\"font\" type=\"font/woff2\" crossorigin href=\"%1%2\">")
                     .arg(nested ? nested_prefix : index_prefix, path));
        files << site + "/kit/" + path;
      }
      // The preloaded files draw every character of the page the font has.
      const QString text = nested ? QStringLiteral("Привет") : QStringLiteral("Café & crème");
      const Run covered = run_program(
          QStringLiteral("/usr/bin/python3"),
          QStringList{QStringLiteral("-c"),
                      QStringLiteral("import sys\nfrom fontTools.ttLib import TTFont\n"
                                     "have = set()\n"
                                     "for f in sys.argv[2:]: have |= set(TTFont(f).getBestCmap())\n"
                                     "print(''.join(c for c in sys.argv[1] if ord(c) not in have))"),
                      text} +
              files);
      QVERIFY2(covered.exit_code == 0, covered.err.constData());
      QCOMPARE(covered.out.trimmed(), QByteArray());
    }
    // Run again: the kit's folder lies in the site, and its preview is no
    // page of it.
    const Run again = run_kit(arguments);
    QVERIFY2(again.exit_code == 0, again.err.constData());
    QFile second(site + QStringLiteral("/kit/noto-sans.preload.json"));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(second.readAll()).object(), map);
  }

  void base_url_that_cannot_hold_a_kit_is_refused() {
    QTemporaryDir dir;
    for (const char* base : {"ftp://example.com/kit/", "/kit/?v=2", "https:///kit/"}) {
      const Run made = run_kit({kNotoSans, "--pages=" + dir.path(), QStringLiteral("--base-url=") + base,
                                "--output-dir=" + dir.path()});
      QCOMPARE(made.exit_code, 2);
      QVERIFY2(made.err.contains("--base-url: "), made.err.constData());
    }
  }

  void fallback_file_that_is_no_font_fails() {
    QTemporaryDir dir;
    const Run made = run_kit({kOpenSans, "--fallback=" GLYPHKILN_SOURCE_DIR "/README.md", "--output-dir=" + dir.path()});
    QCOMPARE(made.exit_code, 1);
    QVERIFY2(made.err.contains("--fallback: "), made.err.constData());
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  }

  void slices_keep_what_browsers_read_data() {
    QTest::addColumn<QString>("font");
    QTest::newRow("DejaVu Sans: kern in GPOS and in 'kern', glyph names") << kDejaVuSans;
    QTest::newRow("Open Sans: kern only in 'kern'") << kOpenSans;
    QTest::newRow("Inter: fvar and STAT name records")
        << QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
  }

  void slices_keep_what_browsers_read() {
    QFETCH(QString, font);
    QTemporaryDir dir;
    const Run made = run_kit({font, "--output-dir=" + dir.path(), "--slicing=none", "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    const QString slice = dir.filePath(manifest_of(dir.path())["faces"][0]["slices"][0]["files"][0]["path"].toString());
    const QString whole = dir.filePath("whole.ttf");
    const Run subset = run_program(QStringLiteral(GLYPHKILN_SUBSET_TOOL),
                                   {font, QStringLiteral("--unicodes=20-7E"), "--output-file=" + whole});
    QVERIFY2(subset.exit_code == 0, subset.err.constData());
    // kern, post format, name IDs kept, name IDs fvar and STAT use.
    const QString facts = QStringLiteral(
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "for path in sys.argv[1:]:\n"
        "    f = TTFont(path)\n"
        "    used = set()\n"
        "    if 'fvar' in f:\n"
        "        used |= {a.axisNameID for a in f['fvar'].axes}\n"
        "        used |= {i.subfamilyNameID for i in f['fvar'].instances}\n"
        "        used |= {i.postscriptNameID for i in f['fvar'].instances} - {0xFFFF}\n"
        "    if 'STAT' in f:\n"
        "        s = f['STAT'].table\n"
        "        used |= {a.AxisNameID for a in s.DesignAxisRecord.Axis}\n"
        "        used |= {v.ValueNameID for v in (s.AxisValueArray.AxisValue if s.AxisValueArray else [])}\n"
        "        used.add(s.ElidedFallbackNameID)\n"
        "    ids = {n.nameID for n in f['name'].names}\n"
        "    print('kern' in f, f['post'].formatType, sorted(ids), sorted(used - ids))\n");
    const Run read = run_program(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), facts, slice, whole, font});
    QVERIFY2(read.exit_code == 0, read.err.constData());
    const QList<QByteArray> lines = read.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    const auto parts = [](const QByteArray& line) { return QString::fromUtf8(line).split(QStringLiteral(" [")); };
    const QStringList kit_facts = parts(lines[0]), subset_facts = parts(lines[1]), source_facts = parts(lines[2]);
    QCOMPARE(kit_facts[0], QStringLiteral("False 3.0"));
    QCOMPARE(kit_facts[2], QStringLiteral("]"));  // every name ID fvar and STAT use is there
    for (const QString& id : QString(kit_facts[1]).remove(u']').split(QStringLiteral(", "))) {
      const int number = id.toInt();
      QVERIFY2(number <= 6 || number == 13 || number == 14 || number == 16 || number == 17 || number > 255,
               qPrintable(id));
    }
    // The subset tool keeps what the source has.
    QCOMPARE(subset_facts[0], source_facts[0]);
    QCOMPARE(subset_facts[1], source_facts[1]);
    // Where each glyph's outline goes, and the line's width.
    const auto placed = [](const QString& path) {
      const Run shaped = run_program(QStringLiteral("hb-shape"),
                                     {QStringLiteral("--output-format=json"), QStringLiteral("--no-glyph-names"),
                                      path, QStringLiteral("AVATAR Type, WAVE yo. Tj L'Yacht P.J. Fyodor")});
      QList<int> x;
      int pen = 0;
      for (const QJsonValue& glyph : QJsonDocument::fromJson(shaped.out).array()) {
        x << pen + glyph[QStringLiteral("dx")].toInt();
        pen += glyph[QStringLiteral("ax")].toInt();
      }
      return x << pen;
    };
    // HarfBuzz reads no WOFF2: woff2_decompress writes the slice's sfnt
    // beside a copy of it.
    QVERIFY(QFile::copy(slice, dir.filePath("slice.woff2")));
    const Run plain = run_program(QStringLiteral("woff2_decompress"), {dir.filePath("slice.woff2")});
    QVERIFY2(plain.exit_code == 0, plain.err.constData());
    const QList<int> kit_line = placed(dir.filePath("slice.ttf"));
    QVERIFY(kit_line.size() > 40);
    QCOMPARE(kit_line, placed(whole));
  }

  // A font's names that CSS cannot use, or lack of them, and --family.
  void family_comes_from_the_font_or_the_option_data() {
    QTest::addColumn<QString>("kind");      // of valid_font_faults.py
    QTest::addColumn<QString>("family");    // given with --family when not empty
    QTest::addColumn<QString>("expected");  // in the CSS; empty: the run fails
    QTest::addColumn<QString>("message");   // a pattern of standard error
    QTest::newRow("no name at all: --family names it") << "no-names"
                                                       << "Named"
                                                       << R"(font-family: "Named";)" << QString();
    QTest::newRow("only a full name: --family wins over it")
        << "full-name-only"
        << "Named"
        << R"(font-family: "Named";)" << QString();
    QTest::newRow("only a full name: the family is that name")
        << "full-name-only" << QString() << R"(font-family: "Fault Full";)" << QString();
    QTest::newRow("no name at all, no --family: a sentence that says --family")
        << "no-names" << QString() << QString() << "name the kit's family with --family";
    QTest::newRow("an ital axis from upright to italic: a warning, as CSS cannot say it")
        << "ital-upright" << QString() << "font-style: normal;"
        << R"(glyphkiln-kit: warning: \S+/ital-upright\.ttf: the 'ital' axis runs from upright to italic)";
  }
  void family_comes_from_the_font_or_the_option() {
    QFETCH(QString, kind);
    QFETCH(QString, family);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString font = built_font(dir.path(), kind);
    QVERIFY(!font.isEmpty());
    const QString out = dir.filePath("kit");
    QStringList arguments{font, "--output-dir=" + out, "--slicing=none", "--quiet"};
    if (!family.isEmpty()) arguments << "--family=" + family;
    const Run made = run_kit(arguments);
    QCOMPARE(made.exit_code, expected.isEmpty() ? 1 : 0);
    QVERIFY2(QString::fromUtf8(made.err).contains(QRegularExpression(message)),
             made.err.constData());
    if (!expected.isEmpty())
      QVERIFY2(read_text(kit_css_path(out)).contains(expected), made.err.constData());
  }

  // --face-index picks the face of each collection among the fonts; a
  // single font beside them is itself.
  void face_index_leaves_a_single_font_as_it_is() {
    QTemporaryDir dir;
    const Run made = run_kit({kOpenSans, "--face-index=2", "--slicing=none",
                              "--output-dir=" + dir.path(), "--quiet"});
    QVERIFY2(made.exit_code == 0, made.err.constData());
    const QJsonObject face = manifest_of(dir.path()).value("faces").toArray().at(0).toObject();
    QVERIFY(face.value("face_index").isNull());
  }

  void full_disk_fails_without_a_css() {
    test::SmallDisk disk(48);
    if (!disk.mounted()) QSKIP("mounting a small disk needs root");
    const Run made = run_kit({kDejaVuSans, "--output-dir=" + disk.path(), "--quiet"});
    QCOMPARE(made.exit_code, 1);
    QVERIFY2(made.err.contains("cannot write"), made.err.constData());
    QCOMPARE(QDir(disk.path()).entryList({QStringLiteral("*.css")}, QDir::Files), QStringList());
  }
};

QTEST_GUILESS_MAIN(TestWebKit)
#include "tst_web_kit.moc"
