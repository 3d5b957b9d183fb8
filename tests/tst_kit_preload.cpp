// A kit's preload lines in a real browser. A small site of pages in English,
// Russian, Vietnamese, several scripts at once and Chinese gets two kits
// from glyphkiln-kit with --pages: one of Noto Sans for the alphabetic
// pages, its addresses under --base-url, and one of the Noto Sans CJK SC
// face whose characters for the Chinese page lead (--site), its addresses
// relative to the page, which lies in a folder of its own. The test puts
// each page's lines into its <head> before the style sheet, as a site's
// author would, serves the site on 127.0.0.1 with the style sheets answered
// a second late, and opens each page, and a copy of it without the lines,
// in headless Chromium in real time (tests/support/preload_probe.py).
// For every page
// - each preloaded slice was asked for before the style sheet had arrived;
// - the page fetches the very slices its copy without preload lines
//   fetches (what its text needs, as Chromium finds it): no preload is
//   left unused or fetched under a second address, and Chromium's console
//   says nothing;
// - the kit preloads as many of those slices as it may (all, up to three);
// - no file is fetched twice, by resource timing and by the server's log.
// Pages whose lines were spoiled afterwards (no crossorigin, another form
// of the address, a slice the text does not need) show that the checks
// catch what a wrong line does.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <map>
#include <set>

#include "child_process.h"
#include "debian_fonts.h"
#include "sample_text.h"

using namespace glyphkiln::test;

namespace {

const QString kKitTool = QStringLiteral(GLYPHKILN_KIT_TOOL);
const QString kProbe = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/preload_probe.py");
const QString kPython = QStringLiteral("/usr/bin/python3");

constexpr DebianFont kNotoSans{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                               "fonts-noto-core"};
constexpr DebianFont kNotoCjk{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                              "fonts-noto-cjk"};
constexpr int kNotoSansCjkSc = 2;  // the face of the collection named "Noto Sans CJK SC"

// Families of their own, so that no page can be drawn by an installed Noto
// font of the same name while a slice is on its way.
const QString kSans = QStringLiteral("Preload Sans");
const QString kHei = QStringLiteral("Preload Hei");
const QString kSansCss = QStringLiteral("preload-sans.css");
const QString kHeiCss = QStringLiteral("preload-hei.css");
const QString kSansBase = QStringLiteral("/kit/");

// The kit preloads at most this many of a page's slices.
constexpr int kMostPreloads = 3;

struct SitePage {
  QString file;  // under the site's root
  QString lang;
  QString family;
  QString css;  // the style sheet's address, as the page writes it
  QStringList paragraphs;
};

// Written for these pages: the news of a small press, in each language.
std::vector<SitePage> site_pages() {
  return {
      {QStringLiteral("en.html"),
       QStringLiteral("en"),
       kSans,
       kSansBase + kSansCss,
       {QStringLiteral("Our little press prints two books a year, set by hand and sewn at the "
                       "kitchen table."),
        QStringLiteral(
            "This spring\u2019s title is a field guide to the mosses of the valley \u2014 "
            "forty-two species, each one drawn from life.")}},
      {QStringLiteral("ru.html"),
       QStringLiteral("ru"),
       kSans,
       kSansBase + kSansCss,
       {QStringLiteral("Наше маленькое издательство печатает две книги в год: набираем вручную, "
                       "сшиваем за кухонным столом."),
        QStringLiteral("Весной выходит определитель мхов нашей долины \u2014 сорок два вида, "
                       "каждый нарисован с натуры.")}},
      {QStringLiteral("vi.html"),
       QStringLiteral("vi"),
       kSans,
       kSansBase + kSansCss,
       {QStringLiteral("Nhà in nhỏ của chúng tôi mỗi năm in hai cuốn sách, sắp chữ bằng tay và "
                       "khâu gáy ngay trên bàn bếp."),
        QStringLiteral("Mùa xuân này có cuốn cẩm nang về rêu trong thung lũng: bốn mươi hai loài, "
                       "loài nào cũng được vẽ từ mẫu thật.")}},
      // More scripts than the kit preloads: the rest arrive by the CSS.
      {QStringLiteral("glossary.html"),
       QStringLiteral("en"),
       kSans,
       kSansBase + kSansCss,
       {QStringLiteral("Moss in the languages of our readers:"),
        QStringLiteral("мох (Russian), βρύο (Greek), rêu (Vietnamese), mech (Polish, as in "
                       "\u201Cźdźbło mchu\u201D)."),
        QStringLiteral("Peat moss: сфагнум, σφάγνο, rêu than bùn, torfowiec.")}},
      {QStringLiteral("zh/index.html"),
       QStringLiteral("zh-CN"),
       kHei,
       QStringLiteral("../kit/") + kHeiCss,
       {QStringLiteral("我们的小印刷社每年只印两本书，全部手工排版，在厨房的桌子上装订。"),
        QStringLiteral("今年春天的新书是一本山谷苔藓图鉴：四十二种苔藓，每一种都照实物画成"
                       "（共 128 页）。")}},
  };
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page with its style sheet from the kit's address and no favicon
// (whose 404 would be a console message of its own).
QString page_html(const SitePage& page) {
  QString body;
  for (const QString& p : page.paragraphs)
    body += QStringLiteral("<p>%1</p>\n").arg(p.toHtmlEscaped());
  return QStringLiteral(
             "<!doctype html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">\n"
             "<title>Moss</title>\n<link rel=\"icon\" href=\"data:,\">\n"
             "<link rel=\"stylesheet\" href=\"%2\">\n"
             "<style>p { font-family: \"%3\"; font-size: 18px; }</style>\n"
             "</head><body>\n%4</body></html>\n")
      .arg(page.lang, page.css, page.family, body);
}

// Rows 16 to 25 of GB 2312's level-1 hanzi (940 characters, in pinyin
// order), through the toolkit's GB 2312 decoder, as "4e00,..." for
// --unicodes: a kit with more than the site's characters, so that what
// leads is chosen from among many.
QString gb2312_rows_unicodes() {
  QStringList hex;
  for (const char32_t c : gb2312_hanzi(16, 25).toUcs4()) hex << QString::number(c, 16);
  return hex.join(u',');
}

// The hrefs of a page's <link rel="preload"> lines, in order.
QStringList preload_hrefs(const QString& html) {
  static const QRegularExpression line(
      QStringLiteral("<link rel=\"preload\"[^>]* href=\"([^\"]+)\""));
  QStringList hrefs;
  for (const QRegularExpressionMatch& m : line.globalMatch(html)) hrefs << m.captured(1);
  return hrefs;
}

// Puts `lines` into the page's head before its style sheet.
bool insert_preloads(const QString& path, const QStringList& lines) {
  QString html = QString::fromUtf8(read_file(path));
  const qsizetype at = html.indexOf(QLatin1String("<link rel=\"stylesheet\""));
  if (at < 0) return false;
  html.insert(at, lines.join(u'\n') + u'\n');
  return write_file(path, html.toUtf8());
}

QString path_of(const QString& url) {
  return QUrl(url).path();
}

// The copy of a page without preload lines.
QString plain_of(const QString& file) {
  const qsizetype slash = file.lastIndexOf(u'/') + 1;
  return file.left(slash) + QStringLiteral("plain-") + file.mid(slash);
}

// The paths on the server of the files a page at `file` (under the site's
// root) preloads: what resource timing shows of them.
QStringList preloaded_paths(const QString& file, const QString& html) {
  const QUrl page(QStringLiteral("http://127.0.0.1/") + file);
  QStringList paths;
  for (const QString& href : preload_hrefs(html)) paths << page.resolved(QUrl(href)).path();
  return paths;
}

struct Fetch {
  QString path;               // as asked for
  double start = 0, end = 0;  // ms from the page's start
};

// What the checks found on one page: the faults, as sentences, and the
// figures worth a line of the log.
struct Verdict {
  QStringList faults;
  QStringList figures;
};

std::vector<Fetch> fetches_of(const QJsonObject& seen) {
  std::vector<Fetch> fetches;
  for (const QJsonValue r : seen[QStringLiteral("resources")].toArray())
    fetches.push_back({path_of(r[QStringLiteral("name")].toString()),
                       r[QStringLiteral("start")].toDouble(), r[QStringLiteral("end")].toDouble()});
  return fetches;
}

std::set<QString> font_paths(const std::vector<Fetch>& fetches) {
  std::set<QString> paths;
  for (const Fetch& f : fetches)
    if (f.path.endsWith(QLatin1String(".woff2"))) paths.insert(f.path);
  return paths;
}

double style_sheet_end(const std::vector<Fetch>& fetches) {
  for (const Fetch& f : fetches)
    if (f.path.endsWith(QLatin1String(".css"))) return f.end;
  return -1;
}

// The checks named at the top of this file, on what preload_probe.py saw
// of a page whose head preloads `preloaded` (`seen`) and of the same page
// without preload lines (`plain`), whose fonts are the slices its text
// needs as Chromium finds them.
Verdict check_page(const QJsonObject& seen, const QJsonObject& plain,
                   const QStringList& preloaded) {
  Verdict verdict;
  const std::vector<Fetch> fetches = fetches_of(seen);
  const double css_end = style_sheet_end(fetches);
  const std::set<QString> needed = font_paths(fetches_of(plain));
  if (css_end < 0 || needed.empty())
    return {{QStringLiteral("the style sheet or the fonts of the page were not fetched")}, {}};

  for (const QString& href : preloaded) {
    const auto first = std::find_if(fetches.begin(), fetches.end(),
                                    [&](const Fetch& f) { return f.path == href; });
    if (!needed.count(href))
      verdict.faults << QStringLiteral(
                            "preloaded %1, which the page without preload lines does "
                            "not fetch (left unused)")
                            .arg(href);
    if (first == fetches.end()) {
      verdict.faults << QStringLiteral("preloaded %1 was not fetched").arg(href);
    } else if (first->start >= css_end) {
      verdict.faults << QStringLiteral(
                            "preloaded %1 was asked for at %2 ms, after the style "
                            "sheet had arrived at %3 ms")
                            .arg(href)
                            .arg(first->start, 0, 'f', 1)
                            .arg(css_end, 0, 'f', 1);
    }
  }
  const qsizetype expected = std::min<qsizetype>(kMostPreloads, qsizetype(needed.size()));
  if (preloaded.size() != expected)
    verdict.faults << QStringLiteral(
                          "the text needs %1 slices, of which the page preloads %2, "
                          "not %3")
                          .arg(needed.size())
                          .arg(preloaded.size())
                          .arg(expected);
  // Preloading changes when the fonts come, never which.
  for (const QString& path : font_paths(fetches))
    if (!needed.count(path))
      verdict.faults << QStringLiteral(
                            "%1 was fetched, but the page without preload lines does "
                            "not fetch it")
                            .arg(path);

  std::map<QString, int> times;
  for (const Fetch& f : fetches)
    if (++times[f.path] == 2)
      verdict.faults << QStringLiteral("%1 was fetched twice (resource timing)").arg(f.path);
  // The server's log, each path as the file system reads it: another
  // spelling of one address still sends the same file again.
  std::map<QString, int> asked;
  for (const QJsonValue request : seen[QStringLiteral("requests")].toArray()) {
    const QString path = QDir::cleanPath(path_of(request.toString()));
    if (++asked[path] == 2) verdict.faults << QStringLiteral("the server sent %1 twice").arg(path);
  }
  for (const QJsonValue message : seen[QStringLiteral("console")].toArray())
    verdict.faults << QStringLiteral("Chromium said: ") + message.toString();

  verdict.figures << QStringLiteral("style sheet arrived at %1 ms").arg(css_end, 0, 'f', 1);
  for (const Fetch& f : fetches)
    if (f.path.endsWith(QLatin1String(".woff2")))
      verdict.figures << QStringLiteral("%1 %2: asked for at %3 ms, arrived at %4 ms")
                             .arg(preloaded.contains(f.path) ? QStringLiteral("preloaded")
                                                             : QStringLiteral("by the CSS"),
                                  f.path.section(u'/', -1))
                             .arg(f.start, 0, 'f', 1)
                             .arg(f.end, 0, 'f', 1);
  return verdict;
}

// When the page's last font arrived: with its preload lines, and without.
QString last_font_figure(const QJsonObject& seen, const QJsonObject& plain) {
  const auto last_end = [](const QJsonObject& page) {
    double end = 0;
    for (const Fetch& f : fetches_of(page))
      if (f.path.endsWith(QLatin1String(".woff2"))) end = std::max(end, f.end);
    return end;
  };
  return QStringLiteral(
             "last font arrived at %1 ms; without preload lines at %2 ms "
             "(style sheet at %3 ms)")
      .arg(last_end(seen), 0, 'f', 1)
      .arg(last_end(plain), 0, 'f', 1)
      .arg(style_sheet_end(fetches_of(plain)), 0, 'f', 1);
}

}  // namespace

class TestKitPreload : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void pages_preload_what_they_use_data();
  void pages_preload_what_they_use();
  void spoiled_lines_are_caught_data();
  void spoiled_lines_are_caught();
  void cleanup();
  void cleanupTestCase();

 private:
  void make_site();
  void make_kits();
  void add_spoiled_pages();
  QString page_path(const QString& file) const { return dir_.path() + u'/' + file; }

  const std::vector<SitePage> pages_ = site_pages();
  QTemporaryDir dir_;
  bool keep_ = false;
  std::map<QString, QStringList>
      preload_labels_;                  // page file: the slices' labels, as the kit listed them
  std::map<QString, QString> spoiled_;  // page file: the page it was made from
  QJsonObject seen_;                    // page file: what the probe saw
};

void TestKitPreload::initTestCase() {
  QVERIFY(dir_.isValid());
  REQUIRE_DEBIAN_FONTS(kNotoSans, kNotoCjk);
  QVERIFY2(QFile::exists(kChromium), "chromium is missing: run scripts/install-deps");
  QVERIFY2(QFile::exists(kKitTool), qPrintable(kKitTool + " is not built"));
  make_site();
  make_kits();
  add_spoiled_pages();
  if (QTest::currentTestFailed()) return;

  QStringList arguments{kProbe, dir_.path()};
  for (const SitePage& page : pages_)
    arguments << QStringLiteral("--page=") + page.file
              << QStringLiteral("--page=") + plain_of(page.file);
  for (const auto& [file, from] : spoiled_) arguments << QStringLiteral("--page=") + file;
  // About five seconds a page with preload lines: a second for the style
  // sheet, then four after the load event, in whose first three Chromium
  // warns of an unused preload; under two seconds a plain one. The probe bounds
  // each step itself; this guards against a hang.
  const Run probed = run_program(kPython, arguments, 150'000);
  const QJsonObject answer = QJsonDocument::fromJson(probed.out).object();
  QVERIFY2(probed.exit_code == 0 && answer.contains(QStringLiteral("pages")),
           qPrintable(QStringLiteral("preload_probe.py: ") +
                      answer[QStringLiteral("error")].toString() + QString::fromUtf8(probed.err)));
  seen_ = answer[QStringLiteral("pages")].toObject();
}

// Each page twice: one to get the kit's lines, one left as it is, which
// shows what the page's text fetches without them.
void TestKitPreload::make_site() {
  for (const SitePage& page : pages_) {
    const QByteArray html = page_html(page).toUtf8();
    QVERIFY(QDir().mkpath(QFileInfo(page_path(page.file)).path()));
    QVERIFY(write_file(page_path(page.file), html));
    QVERIFY(write_file(page_path(plain_of(page.file)), html));
  }
}

// Both kits into the site's kit/ folder, each told its own pages, then
// each page's lines into its head.
void TestKitPreload::make_kits() {
  const QString kit = dir_.path() + QStringLiteral("/kit");
  struct KitRun {
    QString family, css, base;  // base: --base-url's, or none for addresses relative to each page
    QStringList arguments;
  };
  const QString han = gb2312_rows_unicodes();
  const std::vector<KitRun> runs{
      {kSans, kSansCss, kSansBase, {kNotoSans.path()}},
      {kHei,
       kHeiCss,
       QString(),
       {kNotoCjk.path(), QStringLiteral("--face-index=%1").arg(kNotoSansCjkSc),
        QStringLiteral("--unicodes=20-7e,3000-303f,ff00-ffef,") + han,
        QStringLiteral("--site=") + page_path(QStringLiteral("zh/index.html"))}},
  };
  for (const KitRun& run : runs) {
    QStringList arguments = run.arguments;
    arguments << QStringLiteral("--family=") + run.family << QStringLiteral("--output-dir=") + kit
              << QStringLiteral("--quiet");
    if (!run.base.isEmpty()) arguments << QStringLiteral("--base-url=") + run.base;
    for (const SitePage& page : pages_)
      if (page.family == run.family) arguments << QStringLiteral("--pages=") + page_path(page.file);
    const Run made = run_program(kKitTool, arguments, 120'000);
    QVERIFY2(made.exit_code == 0, made.err.constData());
    QVERIFY2(QFile::exists(kit + u'/' + run.css), qPrintable(run.css + " was not written"));

    const QString map_path =
        kit + u'/' +
        QString(run.css).replace(QLatin1String(".css"), QLatin1String(".preload.json"));
    const QJsonObject map = QJsonDocument::fromJson(read_file(map_path)).object();
    QCOMPARE(map[QStringLiteral("base_url")].toString(), run.base);
    qsizetype pages = 0;
    for (const QJsonValue entry : map[QStringLiteral("pages")].toArray()) {
      const QString file =
          QDir(dir_.path()).relativeFilePath(entry[QStringLiteral("page")].toString());
      QStringList lines, labels;
      for (const QJsonValue line : entry[QStringLiteral("links")].toArray())
        lines << line.toString();
      for (const QJsonValue label : entry[QStringLiteral("slices")].toArray())
        labels << label.toString();
      QVERIFY2(insert_preloads(page_path(file), lines), qPrintable(file));
      preload_labels_[file] = labels;
      ++pages;
    }
    QCOMPARE(pages, qsizetype(std::count_if(pages_.begin(), pages_.end(), [&](const SitePage& p) {
               return p.family == run.family;
             })));
  }
}

// Copies of pages whose preload lines were then spoiled as a hand can
// spoil them.
void TestKitPreload::add_spoiled_pages() {
  const QString en = QString::fromUtf8(read_file(page_path(QStringLiteral("en.html"))));
  const QString ru = QString::fromUtf8(read_file(page_path(QStringLiteral("ru.html"))));
  // Fetched without credentials, a font cannot answer the style sheet's
  // request, which is made with them: Chromium fetches it again.
  QString no_crossorigin = ru;
  no_crossorigin.replace(QLatin1String(" crossorigin"), QString());
  // The same file at another address is another resource.
  QString double_slash = en;
  double_slash.replace(QLatin1String("/kit/fonts/"), QLatin1String("/kit//fonts/"));
  // The Russian page's Cyrillic slice, which the English text never uses.
  QString extra = en;
  const QStringList en_hrefs = preload_hrefs(en);
  for (const QString& href : preload_hrefs(ru)) {
    if (en_hrefs.contains(href)) continue;
    extra.replace(
        QLatin1String("<link rel=\"stylesheet\""),
        QStringLiteral("<link rel=\"preload\" as=\"font\" type=\"font/woff2\" crossorigin "
                       "href=\"%1\">\n<link rel=\"stylesheet\"")
            .arg(href));
    break;
  }
  struct Spoiled {
    QString file, from, html;
  };
  const Spoiled spoiled[]{
      {QStringLiteral("spoiled-no-crossorigin.html"), QStringLiteral("ru.html"), no_crossorigin},
      {QStringLiteral("spoiled-double-slash.html"), QStringLiteral("en.html"), double_slash},
      {QStringLiteral("spoiled-extra-slice.html"), QStringLiteral("en.html"), extra}};
  for (const Spoiled& page : spoiled) {
    QVERIFY2(page.html != en && page.html != ru,
             qPrintable(page.file + " is no different from its page"));
    QVERIFY(write_file(page_path(page.file), page.html.toUtf8()));
    spoiled_[page.file] = page.from;
  }
}

void TestKitPreload::pages_preload_what_they_use_data() {
  QTest::addColumn<QString>("file");
  for (const SitePage& page : pages_)
    QTest::newRow(qPrintable(page.file + QStringLiteral(" (") + page.family + u')')) << page.file;
}

void TestKitPreload::pages_preload_what_they_use() {
  QFETCH(QString, file);
  const QStringList preloaded =
      preloaded_paths(file, QString::fromUtf8(read_file(page_path(file))));
  QVERIFY2(!preloaded.isEmpty(), qPrintable(file + " has no preload lines"));
  const QJsonObject seen = seen_[file].toObject();
  const QJsonObject plain = seen_[plain_of(file)].toObject();
  const Verdict verdict = check_page(seen, plain, preloaded);
  qInfo("%s preloads %s", qPrintable(file),
        qPrintable(preload_labels_[file].join(QStringLiteral(", "))));
  for (const QString& figure : verdict.figures) qInfo("  %s", qPrintable(figure));
  qInfo("  %s", qPrintable(last_font_figure(seen, plain)));
  QVERIFY2(verdict.faults.isEmpty(), qPrintable(verdict.faults.join(u'\n')));
}

void TestKitPreload::spoiled_lines_are_caught_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("caught");  // a part of the fault's sentence
  // A preload fetched without credentials cannot answer the font's own
  // request, made with them: Chromium asks again (from its HTTP cache
  // here, so that only resource timing sees the second fetch).
  QTest::newRow("no crossorigin: the slice is fetched twice")
      << QStringLiteral("spoiled-no-crossorigin.html")
      << QStringLiteral("fetched twice (resource timing)");
  QTest::newRow("no crossorigin: Chromium warns of the credentials")
      << QStringLiteral("spoiled-no-crossorigin.html")
      << QStringLiteral("Chromium said: A preload for");
  // Another spelling of the address is another resource to the browser,
  // and the same file to the server.
  QTest::newRow("address /kit//fonts/: the preloaded copy is left unused")
      << QStringLiteral("spoiled-double-slash.html") << QStringLiteral("(left unused)");
  QTest::newRow("address /kit//fonts/: the server sends the file twice")
      << QStringLiteral("spoiled-double-slash.html") << QStringLiteral("the server sent");
  QTest::newRow("address /kit//fonts/: Chromium warns of a preload not used")
      << QStringLiteral("spoiled-double-slash.html")
      << QStringLiteral("was preloaded using link preload but not used");
  // Chromium says nothing here: the style sheet's rule for the slice takes
  // the preloaded file when it is read, used by the text or not. Only the
  // page without the line shows that the text never needed it.
  QTest::newRow("a slice the text does not need: left unused")
      << QStringLiteral("spoiled-extra-slice.html") << QStringLiteral("(left unused)");
  QTest::newRow("a slice the text does not need: one line too many")
      << QStringLiteral("spoiled-extra-slice.html")
      << QStringLiteral("of which the page preloads 2");
}

void TestKitPreload::spoiled_lines_are_caught() {
  QFETCH(QString, file);
  QFETCH(QString, caught);
  const Verdict verdict =
      check_page(seen_[file].toObject(), seen_[plain_of(spoiled_[file])].toObject(),
                 preloaded_paths(file, QString::fromUtf8(read_file(page_path(file)))));
  const bool found = std::any_of(verdict.faults.begin(), verdict.faults.end(),
                                 [&](const QString& fault) { return fault.contains(caught); });
  QVERIFY2(found, qPrintable(QStringLiteral("no fault with \"%1\" among:\n").arg(caught) +
                             verdict.faults.join(u'\n')));
}

void TestKitPreload::cleanup() {
  keep_ = keep_ || QTest::currentTestFailed();
}

void TestKitPreload::cleanupTestCase() {
  // A failed run's site stays for a look in a browser (and so does one
  // whose set-up stopped before the browser saw it).
  if (!keep_ && !seen_.isEmpty()) return;
  dir_.setAutoRemove(false);
  qWarning("the site and its kits are kept in %s", qPrintable(dir_.path()));
}

QTEST_GUILESS_MAIN(TestKitPreload)
#include "tst_kit_preload.moc"
