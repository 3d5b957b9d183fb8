// The web font kit: the CSS descriptors read from real fonts, the
// unicode-range text, and kits made by glyphkiln-kit read back by
// independent readers (ots-sanitize, fontTools), a second run into the same
// folder, cancelling and interrupting, every failure leaving no CSS behind,
// and the kit's standard error without the WOFF2 library's lines.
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
const QString kDejaVuSans = kTrueType + QStringLiteral("dejavu/DejaVuSans.ttf");
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");

using glyphkiln::test::Run;
using glyphkiln::test::run_program;

Run run_kit(const QStringList& arguments) { return run_program(kKitTool, arguments); }

QJsonObject manifest_of(const QString& folder) {
  QFile file(folder + QStringLiteral("/glyphkiln-kit.json"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object();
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

// Every file under `folder` with its bytes.
QMap<QString, QByteArray> folder_contents(const QString& folder) {
  QMap<QString, QByteArray> contents;
  QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    contents.insert(QDir(folder).relativeFilePath(file.fileName()),
                    file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
  }
  return contents;
}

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
    QTest::addColumn<QString>("font");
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
  }
  void descriptors_come_from_the_font() {
    QFETCH(QString, font);
    QFETCH(QStringList, expected);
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
    QCOMPARE(css_file_name(QStringLiteral("思源黑体")), QStringLiteral("fonts.css"));
    KitContents kit;
    kit.family = QStringLiteral("Evil */ } body { color: red } /*");
    kit.css_name = css_file_name(kit.family);
    kit.faces.push_back({QStringLiteral("x.ttf"), {}, {kit.family, QStringLiteral("X"), "400", "normal", "100%"},
                         Slicing::None, {{"all", U"AB", {}}}});
    const QString css = kit_css(kit);
    // The comment that names the family stays one comment; in a CSS string
    // the same text is only text.
    QVERIFY(css.startsWith(QStringLiteral("/* Evil * / } body { color: red } /*: web font kit")));
    QVERIFY(css.contains(QStringLiteral("font-family: \"Evil */ } body { color: red } /*\";")));
    QVERIFY(!kit_preview(kit).contains(QStringLiteral("<script")));
  }

  // The manifest is a file in a folder anyone may write to: a cleanup
  // removes only names the kit itself writes.
  void earlier_manifest_lists_only_kit_names() {
    const QByteArray manifest = R"({"files": ["open-sans.css", "preview.html",
        "fonts/OpenSans-00-1a2b3c4d.woff2", "fonts/OpenSans-00-1a2b3c4d.woff", "../outside.css",
        "/etc/passwd", "fonts/../../x.woff2", "fonts/sub/x.woff2", "notes.txt", 7]})";
    QCOMPARE(kit_manifest_files(manifest),
             (QStringList{"open-sans.css", "preview.html", "fonts/OpenSans-00-1a2b3c4d.woff2",
                          "fonts/OpenSans-00-1a2b3c4d.woff"}));
    QVERIFY(kit_manifest_files("not json").isEmpty());
  }

  // Two faces of a family in one CSS; every file passes OTS; each slice's
  // own cmap is its unicode-range (plus the spaces the engine keeps in
  // every slice), and the slices of a face together map what the source
  // maps, each code point once.
  void kit_is_read_back_by_independent_readers() {
    QTemporaryDir dir;
    const Run made = run_kit({kDejaVuSans, kTrueType + QStringLiteral("dejavu/DejaVuSans-Bold.ttf"),
                              QStringLiteral("--output-dir=") + dir.path(),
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
      for (qint64 c : declared) QVERIFY2(served.insert(c).second, "a code point in two slices");
      QVERIFY(css.contains(QStringLiteral("unicode-range: ") + slice.value("unicode_range").toString() + ";"));
      for (const QJsonValue& file_value : slice.value("files").toArray()) {
        const QString path = file_value.toObject().value("path").toString();
        const Run ots = run_program(QStringLiteral("ots-sanitize"), {dir.filePath(path)});
        QVERIFY2(ots.exit_code == 0, qPrintable(path + ": " + ots.out + ots.err));
        std::set<qint64> mapped = code_point_set(files.value(path).toArray());
        mapped.erase(0x20);
        mapped.erase(0xA0);
        std::set<qint64> expected = declared;
        expected.erase(0x20);
        expected.erase(0xA0);
        QVERIFY2(mapped == expected, qPrintable(path));
      }
    }
    QVERIFY(served == source);
    VERIFY_CSS_NAMES_ONLY_PRESENT_FILES(dir.path());
  }

  // The same slices get the same names; a run with other options removes
  // what the earlier run wrote and its CSS no longer names, and nothing else.
  void second_run_removes_only_its_own_files() {
    QTemporaryDir dir;
    const QStringList script{kOpenSans, QStringLiteral("--output-dir=") + dir.path(), QStringLiteral("--quiet")};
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
