// How far a kit's text moves when its slices arrive. With font-display: swap
// a page first paints in a local font; the kit's fallback faces scale that
// font and give it the web font's heights, so that the swap moves nothing.
// For each font, glyphkiln-kit makes a kit of the characters of real prose
// (by --unicodes, so that the fallback's widths are weighed by the kit's own
// English or Chinese figures, not by this text), and headless Chromium opens
// two pages of that prose, served with the fonts held back 1.5 s
// (tests/support/shift_probe.py): one set in the manifest's font_family stack
// with the fallback faces, one in just the family and its generic family.
// Chromium sees every font installed here but the font under test itself, so
// each is measured against fallback fonts other than itself. With fallback
// faces the page's cumulative layout shift must stay small, and well below
// the page without them, at a phone's, a tablet's and a desktop's width, and
// no paragraph may gain or lose more than one line. Rows that also hide the
// Liberation fonts check the fallback rules a machine without them uses.
// A second case shows how Chromium chooses among several rules of one family
// on local fonts, which the order of the fallback rules relies on.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "child_process.h"
#include "debian_fonts.h"

using namespace glyphkiln::test;

namespace {

const QString kKitTool = QStringLiteral(GLYPHKILN_KIT_TOOL);
const QString kProbe = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/shift_probe.py");
const QString kPython = QStringLiteral("/usr/bin/python3");

constexpr DebianFont kOpenSans{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
                               "fonts-open-sans"};
constexpr DebianFont kLato{"/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "fonts-lato"};
constexpr DebianFont kDejaVuSerif{"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "fonts-dejavu-core"};
constexpr DebianFont kNotoSansMono{"/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
                                   "fonts-noto-mono"};
constexpr DebianFont kNotoCjk{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                              "fonts-noto-cjk"};
constexpr DebianFont kLiberationSans{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "fonts-liberation2"};
// English prose other than the GPL (whose letters weigh the kit's English
// widths): seven paragraphs of the Apache License from its section 2 on.
constexpr DebianFont kApacheLicense{"/usr/share/common-licenses/Apache-2.0", "base-files"};
// Chinese prose: a zh_CN manual page, one of the few of mostly Han running
// text (few option names).
constexpr DebianFont kChineseManual{"/usr/share/man/zh_CN/man1/bzip2.1.gz", "manpages-zh"};

const QString kWidths = QStringLiteral("360,768,1280");

// The goal: what moves with fallback faces is at most this, and at most a
// fifth of what moves without them where that is more than noise.
constexpr double kMostShift = 0.02;
constexpr double kLeastShiftCompared = 0.005;

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Blocks of the license between blank lines, white space made single,
// from its section 2 on.
QStringList english_paragraphs() {
  QFile file(kApacheLicense.path());
  if (!file.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression blank(QStringLiteral("\\n\\s*\\n"));
  QStringList paragraphs;
  for (const QString& block : QString::fromUtf8(file.readAll()).split(blank)) {
    const QString paragraph = block.simplified();
    if (paragraphs.isEmpty() && !paragraph.startsWith(QLatin1String("2. Grant"))) continue;
    paragraphs << paragraph;
    if (paragraphs.size() == 7) break;
  }
  return paragraphs;
}

// A manual page's source as running text, paragraph by paragraph. The font
// macros (.B, .IR, ...) are text in their fonts; the requests that break a
// paragraph (.PP, .TP, .SH, ...) and blank lines end one; other requests and
// macro definitions are left out, and so are escapes. Lines are joined with
// a space only between Latin words, as Chinese prose runs on without one.
QStringList manual_paragraphs(const QByteArray& source) {
  static const QRegularExpression font_change(QStringLiteral(R"(\\f(\[[^\]]*\]|\(..|.))"));
  static const QRegularExpression string_or_number(QStringLiteral(R"(\\[*n](\(..|\[[^\]]*\]|.))"));
  static const QRegularExpression special(QStringLiteral(R"(\\\(..)"));
  static const QRegularExpression other_escape(QStringLiteral(R"(\\[&|^%:c0d u])"));
  static const QRegularExpression comment(QStringLiteral(R"(\\".*$)"));
  static const QRegularExpression request(QStringLiteral(R"(^[.'](\S*)\s*(.*)$)"));
  static const QStringList fonts{"B", "I", "SM", "SB"};
  static const QStringList alternating{"BR", "RB", "IR", "RI", "BI", "IB"};
  static const QStringList breaks{"PP", "LP", "P", "TP", "IP", "HP", "SH", "SS", "br", "sp"};
  QStringList paragraphs{QString()};
  bool in_definition = false;
  for (QString line : QString::fromUtf8(source).split(u'\n')) {
    line.remove(comment);
    if (in_definition) {
      in_definition = line != QLatin1String("..");
      continue;
    }
    const QRegularExpressionMatch macro = request.match(line);
    if (macro.hasMatch()) {
      const QString name = macro.captured(1);
      in_definition = name == QLatin1String("de");
      QString arguments = macro.captured(2);
      if (fonts.contains(name)) {
        line = arguments.remove(u'"');
      } else if (alternating.contains(name)) {
        line = arguments.remove(u'"').remove(u' ');
      } else {
        if (breaks.contains(name) && !paragraphs.back().isEmpty()) paragraphs << QString();
        continue;
      }
    }
    if (line.trimmed().isEmpty()) {
      if (!paragraphs.back().isEmpty()) paragraphs << QString();
      continue;
    }
    line.replace(font_change, QString())
        .replace(string_or_number, QString())
        .replace(QStringLiteral("\\(lq"), QStringLiteral("“"))
        .replace(QStringLiteral("\\(rq"), QStringLiteral("”"))
        .replace(QStringLiteral("\\(em"), QStringLiteral("—"))
        .replace(special, QString())
        .replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\."), QStringLiteral("."))
        .replace(QStringLiteral("\\e"), QStringLiteral("\\"))
        .replace(other_escape, QString());
    line = line.trimmed();
    QString& paragraph = paragraphs.back();
    const bool latin_seam = !paragraph.isEmpty() && !line.isEmpty() &&
                            paragraph.back().unicode() < 0x80 && line.front().unicode() < 0x80;
    paragraph += (latin_seam ? QStringLiteral(" ") : QString()) + line;
  }
  return paragraphs;
}

// The first paragraphs of prose of the manual page: those of 80 characters
// and more, a third of them Han ideographs or more (not the option lists
// and tables).
QStringList chinese_paragraphs() {
  const Run gunzip =
      run_program(QStringLiteral("gzip"), {QStringLiteral("-dc"), kChineseManual.path()});
  if (gunzip.exit_code != 0) return {};
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  QStringList prose;
  for (const QString& paragraph : manual_paragraphs(gunzip.out)) {
    if (paragraph.size() < 80 || 3 * paragraph.count(han) < paragraph.size()) continue;
    prose << paragraph;
    if (prose.size() == 6) break;
  }
  return prose;
}

// The paragraphs' code points and the space, as --unicodes takes them.
QString unicodes_of(const QStringList& paragraphs) {
  std::set<char32_t> points{U' '};
  for (const QString& paragraph : paragraphs)
    for (const char32_t c : paragraph.toUcs4()) points.insert(c);
  QStringList hex;
  for (const char32_t c : points) hex << QString::number(c, 16);
  return hex.join(u',');
}

// The face of a collection whose family name (typographic, else legacy) is
// `family`, as fontTools reads the names; -1 when none is.
int face_named(const QString& collection, const QString& family) {
  const Run run =
      run_program(kPython,
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys\n"
                                  "from fontTools.ttLib import TTCollection\n"
                                  "for i, f in enumerate(TTCollection(sys.argv[1]).fonts):\n"
                                  "    n = f['name']\n"
                                  "    print(i, n.getDebugName(16) or n.getDebugName(1))\n"),
                   collection},
                  60'000);
  for (const QString& line : QString::fromUtf8(run.out).split(u'\n')) {
    if (line.section(u' ', 1) == family) return line.section(u' ', 0, 0).toInt();
  }
  return -1;
}

// A fontconfig setup that is the system's with the files matching `hidden`
// taken out: Chromium then neither falls back to the font under test nor
// finds it by a local() name. The WOFF and WOFF2 copies of DejaVu that
// fonts-dejavu-web puts among the system's fonts (the subsetting tests read
// them) go too: beside them Chromium matched no local("DejaVu Sans Mono")
// (without them it did), and a visitor's machine has the TrueType files only.
QString write_fontconfig(const QString& path, const QStringList& hidden) {
  QString globs =
      QStringLiteral("<glob>/usr/share/fonts/woff/*</glob><glob>/usr/share/fonts/woff2/*</glob>");
  for (const QString& glob : hidden) globs += QStringLiteral("<glob>%1</glob>").arg(glob);
  const QString config =
      QStringLiteral(
          "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
          "<fontconfig>\n<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
          "<selectfont><rejectfont>%1</rejectfont></selectfont>\n</fontconfig>\n")
          .arg(globs);
  return write_file(path, config.toUtf8()) ? QString() : QStringLiteral("cannot write ") + path;
}

// The page: paragraphs (id "text") in `stack` after the style sheet `css`.
QString page_html(const QString& css, const QString& lang, const QString& stack,
                  const QStringList& paragraphs) {
  QString body;
  for (const QString& p : paragraphs) body += QStringLiteral("<p>%1</p>\n").arg(p.toHtmlEscaped());
  // line-height stays normal: the fallback's heights are what is checked.
  return QStringLiteral(
             "<!doctype html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">\n"
             "<link rel=\"stylesheet\" href=\"%2\">\n"
             "<style>html, body { margin: 0; background: #fff; color: #000; }\n"
             "#text p { font-family: %3; font-size: 16px; margin: 0 16px 1em; }</style>\n"
             "</head><body><div id=\"text\">\n%4</div></body></html>\n")
      .arg(lang, css, stack, body);
}

// What shift_probe.py measured of one page at one width.
struct Layout {
  double text_height = 0;
  std::vector<int> lines;
  QJsonObject fonts;  // family name: glyphs drawn
  QList<double> widths;
};

struct PageRun {
  Layout before, after;
  bool pending_before = false;
  double cls = 0;
};

Layout layout_of(const QJsonObject& measure, const QJsonObject& fonts) {
  Layout layout{measure[QStringLiteral("text_height")].toDouble(), {}, fonts, {}};
  for (const QJsonValue p : measure[QStringLiteral("paragraphs")].toArray())
    layout.lines.push_back(p[QStringLiteral("lines")].toInt());
  for (const QJsonValue w : measure[QStringLiteral("widths")].toArray())
    layout.widths << w.toDouble();
  return layout;
}

using Runs = std::map<std::pair<QString, int>, PageRun>;  // (page, width)

// shift_probe.py on `pages` of `root` at `widths`, with fontconfig set up
// by `fontconfig`; an empty map and `error` set when it failed.
Runs probe(const QString& root, const QStringList& pages, const QString& widths,
           const QString& fontconfig, QString* error) {
  QStringList arguments{kProbe, root, QStringLiteral("--widths=") + widths};
  for (const QString& page : pages) arguments << QStringLiteral("--page=") + page;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  if (!fontconfig.isEmpty()) environment.insert(QStringLiteral("FONTCONFIG_FILE"), fontconfig);
  process.setProcessEnvironment(environment);
  process.start(kPython, arguments);
  // Each page takes about three seconds at a width; the probe bounds each
  // step itself, this only guards against a hang of the probe.
  if (!process.waitForFinished(180'000)) {
    process.kill();
    process.waitForFinished(5'000);
    *error = QStringLiteral("shift_probe.py did not finish in time");
    return {};
  }
  const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  if (!answer.contains(QStringLiteral("pages"))) {
    *error = QStringLiteral("shift_probe.py: ") + answer[QStringLiteral("error")].toString() +
             QString::fromUtf8(process.readAllStandardError());
    return {};
  }
  Runs runs;
  const QJsonObject by_page = answer[QStringLiteral("pages")].toObject();
  for (auto page = by_page.begin(); page != by_page.end(); ++page) {
    const QJsonObject by_width = page.value().toObject();
    for (auto width = by_width.begin(); width != by_width.end(); ++width) {
      const QJsonObject r = width.value().toObject();
      runs[{page.key(), width.key().toInt()}] = PageRun{
          layout_of(r[QStringLiteral("before")].toObject(),
                    r[QStringLiteral("fonts_before")].toObject()),
          layout_of(r[QStringLiteral("after")].toObject(),
                    r[QStringLiteral("fonts_after")].toObject()),
          r[QStringLiteral("pending_before")].toBool(), r[QStringLiteral("cls")].toDouble()};
    }
  }
  return runs;
}

// What the kit's manifest says a page should name.
struct KitFamily {
  QString css;                 // the style sheet, relative to the kit's folder
  QString family;              // "Open Sans"
  QString font_family;         // the stack with the fallback family, or empty
  QString generic;             // of the fallback face, or empty
  QStringList fallback_fonts;  // each rule's: "Liberation Sans (Arial, ArialMT, ...)"
};

std::optional<KitFamily> read_manifest(const QString& folder) {
  const QStringList manifests =
      QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}, QDir::Files);
  if (manifests.size() != 1) return std::nullopt;
  QFile file(folder + u'/' + manifests.front());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonObject face = manifest[QStringLiteral("faces")].toArray().first().toObject();
  const QJsonObject fallback = face[QStringLiteral("fallback")].toObject();
  KitFamily kit{manifest[QStringLiteral("css")].toString(),
                manifest[QStringLiteral("family")].toString(),
                face[QStringLiteral("font_family")].toString(),
                fallback[QStringLiteral("generic")].toString(),
                {}};
  for (const QJsonValue rule : fallback[QStringLiteral("rules")].toArray()) {
    QStringList locals;
    for (const QJsonValue local : rule[QStringLiteral("local")].toArray())
      locals << local.toString();
    kit.fallback_fonts << QStringLiteral("%1 (%2)").arg(rule[QStringLiteral("measured")].toString(),
                                                        locals.join(QStringLiteral(", ")));
  }
  return kit;
}

// "Liberation Sans 2890" for the fonts a page drew with, most glyphs first.
QString fonts_text(const QJsonObject& fonts) {
  QStringList names = fonts.keys();
  std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
    return fonts[a].toInt() > fonts[b].toInt();
  });
  QStringList out;
  for (const QString& name : names)
    out << QStringLiteral("%1 %2").arg(name).arg(fonts[name].toInt());
  return out.join(QStringLiteral(", "));
}

QString main_font(const QJsonObject& fonts) {
  QString most;
  for (auto font = fonts.begin(); font != fonts.end(); ++font)
    if (most.isEmpty() || font.value().toInt() > fonts[most].toInt()) most = font.key();
  return most;
}

// "p3 +1, p7 -2": the paragraphs whose number of lines the swap changed.
QString lines_changed(const PageRun& run, int* most) {
  QStringList changed;
  *most = 0;
  for (std::size_t i = 0; i < run.before.lines.size() && i < run.after.lines.size(); ++i) {
    const int change = run.after.lines[i] - run.before.lines[i];
    if (change == 0) continue;
    changed << QStringLiteral("p%1 %2%3").arg(i + 1).arg(change > 0 ? "+" : "").arg(change);
    *most = std::max(*most, std::abs(change));
  }
  return changed.isEmpty() ? QStringLiteral("none") : changed.join(QStringLiteral(", "));
}

}  // namespace

class TestKitShift : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void fallback_faces_keep_text_in_place_data();
  void fallback_faces_keep_text_in_place();
  void chromium_picks_among_local_rules();
  void cleanup();
  void cleanupTestCase();

 private:
  QTemporaryDir dir_;
  QString folder_;  // the current row's kit and pages
  bool keep_ = false;
};

void TestKitShift::initTestCase() {
  QVERIFY(dir_.isValid());
  REQUIRE_DEBIAN_FONTS(kOpenSans, kLato, kDejaVuSerif, kNotoSansMono, kNotoCjk, kLiberationSans,
                       kApacheLicense, kChineseManual);
  QVERIFY2(QFile::exists(kChromium), "chromium is missing: run scripts/install-deps");
  QVERIFY2(QFile::exists(kKitTool), qPrintable(kKitTool + " is not built"));
  const Run websocket =
      run_program(kPython, {QStringLiteral("-c"), QStringLiteral("import websocket")}, 30'000);
  QVERIFY2(websocket.exit_code == 0, "python3-websocket is missing: run scripts/install-deps");
}

void TestKitShift::cleanup() {
  // A failed row's kit and pages are kept for a look in a browser.
  if (QTest::currentTestFailed())
    keep_ = true;
  else if (!folder_.isEmpty())
    QDir(folder_).removeRecursively();
  folder_.clear();
}

void TestKitShift::cleanupTestCase() {
  if (!keep_) return;
  dir_.setAutoRemove(false);
  qWarning("the kits and pages are kept in %s", qPrintable(dir_.path()));
}

void TestKitShift::fallback_faces_keep_text_in_place_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<QString>("collection_face");  // the family of the face of a collection
  QTest::addColumn<QString>("lang");
  QTest::addColumn<QString>("generic");     // the row's, where the kit gives none
  QTest::addColumn<QStringList>("hidden");  // files Chromium must not see
  QTest::addColumn<QString>("drawn_in");    // the local font the fallback rules should pick

  const QString open_sans = QStringLiteral("/usr/share/fonts/truetype/open-sans/*");
  const QString lato = QStringLiteral("/usr/share/fonts/truetype/lato/*");
  const QString dejavu_serif = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif*");
  const QString noto_sans_mono = QStringLiteral("/usr/share/fonts/truetype/noto/NotoSansMono*");
  QTest::newRow("Open Sans") << kOpenSans.path() << QString() << "en"
                             << "sans-serif" << QStringList{open_sans} << "Liberation Sans";
  QTest::newRow("Lato") << kLato.path() << QString() << "en"
                        << "sans-serif" << QStringList{lato} << "Liberation Sans";
  QTest::newRow("DejaVu Serif") << kDejaVuSerif.path() << QString() << "en"
                                << "serif" << QStringList{dejavu_serif} << "Liberation Serif";
  QTest::newRow("Noto Sans Mono") << kNotoSansMono.path() << QString() << "en"
                                  << "monospace" << QStringList{noto_sans_mono}
                                  << "Liberation Mono";
  QTest::newRow("Noto Sans CJK SC")
      << kNotoCjk.path() << "Noto Sans CJK SC"
      << "zh-CN"
      << "sans-serif" << QStringList{"/usr/share/fonts/opentype/noto/NotoSansCJK*"}
      << "Droid Sans Fallback";
  // Where the Liberation fonts are missing, an earlier rule of the fallback
  // face draws: each of those is checked here too.
  const QString liberation = QStringLiteral("/usr/share/fonts/truetype/liberation*/Liberation");
  const QString dejavu_sans = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans");
  QTest::newRow("Open Sans on DejaVu Sans")
      << kOpenSans.path() << QString() << "en"
      << "sans-serif" << QStringList{open_sans, liberation + "Sans-*"} << "DejaVu Sans";
  QTest::newRow("Lato on Noto Sans")
      << kLato.path() << QString() << "en"
      << "sans-serif"
      << QStringList{lato, liberation + "Sans-*", dejavu_sans + ".ttf", dejavu_sans + "-*"}
      << "Noto Sans";
  QTest::newRow("DejaVu Serif on Noto Serif")
      << kDejaVuSerif.path() << QString() << "en"
      << "serif" << QStringList{dejavu_serif, liberation + "Serif-*"} << "Noto Serif";
  QTest::newRow("Noto Sans Mono on DejaVu Sans Mono")
      << kNotoSansMono.path() << QString() << "en"
      << "monospace" << QStringList{noto_sans_mono, liberation + "Mono-*"} << "DejaVu Sans Mono";
}

void TestKitShift::fallback_faces_keep_text_in_place() {
  QFETCH(QString, font);
  QFETCH(QString, collection_face);
  QFETCH(QString, lang);
  QFETCH(QString, generic);
  QFETCH(QStringList, hidden);
  QFETCH(QString, drawn_in);

  const QString folder = folder_ = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(folder + QStringLiteral("/kit")));
  const QStringList paragraphs =
      lang == QLatin1String("en") ? english_paragraphs() : chinese_paragraphs();
  QVERIFY2(paragraphs.size() >= 5, "too few paragraphs of prose");

  QStringList kit_arguments{font, QStringLiteral("--output-dir=") + folder + QStringLiteral("/kit"),
                            QStringLiteral("--unicodes=") + unicodes_of(paragraphs),
                            QStringLiteral("--quiet")};
  if (!collection_face.isEmpty()) {
    const int face = face_named(font, collection_face);
    QVERIFY2(face >= 0, qPrintable(font + " has no face named " + collection_face));
    kit_arguments << QStringLiteral("--face-index=%1").arg(face);
  }
  const Run made = run_program(kKitTool, kit_arguments, 300'000);
  QVERIFY2(made.exit_code == 0, made.err.constData());
  const std::optional<KitFamily> kit = read_manifest(folder + QStringLiteral("/kit"));
  QVERIFY2(kit, "the kit has no readable manifest");
  if (!kit->generic.isEmpty()) generic = kit->generic;
  const QString bare = QStringLiteral("\"%1\", %2").arg(kit->family, generic);
  const QString css = QStringLiteral("kit/") + kit->css;
  QVERIFY(write_file(
      folder + QStringLiteral("/with.html"),
      page_html(css, lang, kit->font_family.isEmpty() ? bare : kit->font_family, paragraphs)
          .toUtf8()));
  QVERIFY(write_file(folder + QStringLiteral("/without.html"),
                     page_html(css, lang, bare, paragraphs).toUtf8()));
  const QString fontconfig = folder + QStringLiteral("/fonts.conf");
  QCOMPARE(write_fontconfig(fontconfig, hidden), QString());

  QString error;
  const Runs runs = probe(folder, {QStringLiteral("with.html"), QStringLiteral("without.html")},
                          kWidths, fontconfig, &error);
  QVERIFY2(!runs.empty(), qPrintable(error));

  qInfo("%s: font-family %s; fallback rules, in order: %s", QTest::currentDataTag(),
        qPrintable(kit->font_family.isEmpty() ? QStringLiteral("(none in the manifest)")
                                              : kit->font_family),
        qPrintable(kit->fallback_fonts.isEmpty() ? QStringLiteral("(none)")
                                                 : kit->fallback_fonts.join(QStringLiteral("; "))));
  QStringList failures;
  for (const QString& text_width : kWidths.split(u',')) {
    const int width = text_width.toInt();
    const PageRun& with = runs.at({QStringLiteral("with.html"), width});
    const PageRun& without = runs.at({QStringLiteral("without.html"), width});
    int most_with = 0;
    int most_without = 0;
    const QString changed_with = lines_changed(with, &most_with);
    const QString changed_without = lines_changed(without, &most_without);
    qInfo(
        "%s at %d px: CLS %.4f with fallback faces, %.4f without; text height %g -> %g px "
        "with, %g -> %g px without; lines changed: %s with, %s without; before the swap "
        "drawn in %s with, %s without",
        QTest::currentDataTag(), width, with.cls, without.cls, with.before.text_height,
        with.after.text_height, without.before.text_height, without.after.text_height,
        qPrintable(changed_with), qPrintable(changed_without),
        qPrintable(fonts_text(with.before.fonts)), qPrintable(fonts_text(without.before.fonts)));

    // Figures of the first paint only count if it was made before any font
    // arrived, in fonts other than the one under test.
    for (const PageRun* run : {&with, &without}) {
      QVERIFY2(run->pending_before,
               qPrintable(
                   QStringLiteral("at %1 px a font arrived before the first measure").arg(width)));
      QVERIFY2(!run->before.fonts.contains(kit->family),
               qPrintable(QStringLiteral("at %1 px the text was drawn in %2 before its slices came")
                              .arg(width)
                              .arg(kit->family)));
      QVERIFY2(run->after.fonts.keys() == QStringList{kit->family},
               qPrintable(QStringLiteral("at %1 px after the swap the text is drawn in %2")
                              .arg(width)
                              .arg(fonts_text(run->after.fonts))));
    }
    // The text's own font: the one that drew the most glyphs (Chinese
    // prose has Latin words, drawn in a Latin rule).
    QVERIFY2(main_font(with.before.fonts) == drawn_in,
             qPrintable(QStringLiteral("at %1 px the fallback text was drawn in %2, not %3")
                            .arg(width)
                            .arg(fonts_text(with.before.fonts), drawn_in)));
    if (with.cls > kMostShift || (without.cls > kLeastShiftCompared && with.cls > without.cls / 5))
      failures << QStringLiteral("at %1 px the text moves by %2 with fallback faces, %3 without")
                      .arg(width)
                      .arg(with.cls, 0, 'f', 4)
                      .arg(without.cls, 0, 'f', 4);
    if (most_with > 1)
      failures << QStringLiteral("at %1 px with fallback faces, lines changed: %2")
                      .arg(width)
                      .arg(changed_with);
  }
  QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
}

// Several @font-face rules of one family without a unicode-range all cover
// every character; Chromium draws a character with the last rule whose font
// it has, so a rule on a font not installed is passed over and, of two
// installed ones, the later wins. The fallback rules are written in the
// order this relies on (the most widely installed fonts last). Each family
// below is a pair of rules that differ in size-adjust, on Liberation Sans or
// a font that is nowhere; their text's width tells which rule drew it.
void TestKitShift::chromium_picks_among_local_rules() {
  const QString folder = folder_ = dir_.filePath(QStringLiteral("local-rules"));
  QVERIFY(QDir().mkpath(folder));
  struct Family {
    const char* name;
    const char* first;  // local font and size-adjust of each rule, in order
    int first_adjust;
    const char* second;
    int second_adjust;
    int expected_adjust;  // of the rule that should win
  };
  const Family families[] = {
      {"Installed then missing", "Liberation Sans", 100, "No Such Font Anywhere", 200, 100},
      {"Missing then installed", "No Such Font Anywhere", 200, "Liberation Sans", 100, 100},
      {"Smaller then larger", "Liberation Sans", 100, "Liberation Sans", 150, 150},
      {"Larger then smaller", "Liberation Sans", 150, "Liberation Sans", 100, 100},
  };
  const QString sample = QStringLiteral("Sphinx of black quartz, judge my vow");
  QString css;
  QString spans =
      QStringLiteral("<span data-measure style=\"font-family: 'Liberation Sans'\">%1</span><br>\n")
          .arg(sample);
  for (const Family& f : families) {
    for (const auto& [local, adjust] :
         {std::pair{f.first, f.first_adjust}, {f.second, f.second_adjust}})
      css += QStringLiteral(
                 "@font-face { font-family: \"%1\"; src: local(\"%2\"); size-adjust: %3%; }\n")
                 .arg(QLatin1String(f.name), QLatin1String(local))
                 .arg(adjust);
    spans +=
        QStringLiteral("<span data-measure style=\"font-family: '%1', monospace\">%2</span><br>\n")
            .arg(QLatin1String(f.name), sample);
  }
  const QString page = QStringLiteral(
                           "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                           "<style>%1\nspan { font-size: 20px; white-space: nowrap; }</style>\n"
                           "</head><body>\n%2</body></html>\n")
                           .arg(css, spans);
  QVERIFY(write_file(folder + QStringLiteral("/rules.html"), page.toUtf8()));

  QString error;
  const Runs runs =
      probe(folder, {QStringLiteral("rules.html")}, QStringLiteral("800"), {}, &error);
  QVERIFY2(!runs.empty(), qPrintable(error));
  const QList<double> widths = runs.begin()->second.after.widths;
  QCOMPARE(widths.size(), qsizetype(std::size(families) + 1));
  const double plain = widths[0];
  QVERIFY(plain > 100);
  for (std::size_t i = 0; i < std::size(families); ++i) {
    const double adjust = 100 * widths[qsizetype(i) + 1] / plain;
    qInfo(
        "%s: local(\"%s\") size-adjust %d%%, then local(\"%s\") size-adjust %d%%: "
        "drawn at %.1f%% of Liberation Sans",
        families[i].name, families[i].first, families[i].first_adjust, families[i].second,
        families[i].second_adjust, adjust);
    QVERIFY2(std::abs(adjust - families[i].expected_adjust) < 2,
             qPrintable(QStringLiteral("%1: drawn at %2% of Liberation Sans, not %3%")
                            .arg(QLatin1String(families[i].name))
                            .arg(adjust, 0, 'f', 1)
                            .arg(families[i].expected_adjust)));
  }
}

QTEST_GUILESS_MAIN(TestKitShift)
#include "tst_kit_shift.moc"
