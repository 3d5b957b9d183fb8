// The web font kit in a real browser. For each font, glyphkiln-kit makes a
// kit, and headless Chromium opens two pages of the same text, served from
// 127.0.0.1: one set with the kit's CSS, one with a single @font-face rule
// for the whole source font. The kit's page must
// - look the same, pixel for pixel (a kerning pair or a ligature split
//   across two slices, or a feature a slice lost, shows as pixels);
// - have loaded, by document.fonts, every slice the text needs and no other,
//   with unicode-ranges that, as the browser read them, are the manifest's;
// - have fetched exactly the files of those slices, by the server's log.
// Which slices the text needs is computed from the manifest's code points
// by the kit's own model of Chromium's choice (page_slices.h), which rows
// of sharing slices hold to what Chromium does.
// A second table makes kits of one face whose CSS a browser could read
// otherwise than meant (pages in windows-1252 and Shift_JIS, descriptors at
// the edges of what CSS says, a symbol font) and checks what document.fonts
// reads of each face as well as the pixels.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <algorithm>
#include <set>
#include <vector>

#include "child_process.h"
#include "debian_fonts.h"
#include "sample_text.h"
#include "page_slices.h"

using namespace glyphkiln::test;

namespace {

const QString kKitTool = QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR "/glyphkiln-kit");
const QString kReference =
    QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/browser_reference.py");
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kValidFontFaults =
    QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/valid_font_faults.py");

constexpr DebianFont kOpenSans{"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
                               "fonts-open-sans"};
constexpr DebianFont kNotoCjk{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                              "fonts-noto-cjk"};
constexpr int kNotoSansCjkSc = 2;  // the face of the collection named "Noto Sans CJK SC"
constexpr int kNotoSansCjkJp = 0;  // "Noto Sans CJK JP"
constexpr DebianFont kNotoDevanagari{
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", "fonts-noto-core"};
constexpr DebianFont kNotoColorEmoji{"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                                      "fonts-noto-color-emoji"};
constexpr DebianFont kStixMath{"/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf",
                               "fonts-stix"};
// Variable (wght 100-900, slnt -10-0); the pages set it at its default
// instance, weight 400 upright, which the whole font's rule gives too.
constexpr DebianFont kInter{"/usr/share/fonts/truetype/inter-vf/Inter.var.ttf",
                            "fonts-inter-variable"};

// Both pages name this family, so that neither can fall back to an
// installed font of the source's own family name.
const QString kFamily = QStringLiteral("Kit Under Test");

using glyphkiln::test::kChromium;
using glyphkiln::test::Run;
using glyphkiln::test::run_program;

using CodePoints = std::vector<char32_t>;  // ascending

// A unicode-range as CSS writes it ("U+20-7E, U+A0, U+4??") as code points.
CodePoints parse_unicode_range(const QString& ranges) {
  std::set<char32_t> out;
  for (QString range : ranges.split(u',', Qt::SkipEmptyParts)) {
    range = range.trimmed().mid(2);  // past "U+"
    QString first = range.section(u'-', 0, 0);
    QString last = range.contains(u'-') ? range.section(u'-', 1, 1) : first;
    if (first.contains(u'?')) {
      last = QString(first).replace(u'?', u'F');
      first.replace(u'?', u'0');
    }
    for (uint c = first.toUInt(nullptr, 16); c <= last.toUInt(nullptr, 16); ++c) out.insert(c);
  }
  return {out.begin(), out.end()};
}

// What the test reads from the kit's manifest.
struct Slice {
  int face = 0;  // the face's place in the manifest
  QString label;
  CodePoints code_points;
  QStringList files;  // relative to the kit's folder
};

struct Kit {
  QString css;
  std::vector<Slice> slices;
  // The local fonts' family the CSS also declares: its faces are no
  // slices, and the pages here never set text in it.
  QString fallback_family;
};

std::optional<Kit> read_manifest(const QString& folder) {
  // The folder's one kit, whose manifest is named after its CSS.
  const QStringList manifests =
      QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}, QDir::Files);
  if (manifests.size() != 1) return std::nullopt;
  QFile file(folder + QLatin1Char('/') + manifests.front());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
  Kit kit{manifest[QStringLiteral("css")].toString(), {},
          manifest[QStringLiteral("faces")][0][QStringLiteral("fallback")][QStringLiteral("family")].toString()};
  int face_index = 0;
  for (const QJsonValue face : manifest[QStringLiteral("faces")].toArray()) {
    for (const QJsonValue slice : face[QStringLiteral("slices")].toArray()) {
      Slice s{face_index, slice[QStringLiteral("label")].toString(), {}, {}};
      for (const QJsonValue c : slice[QStringLiteral("code_points")].toArray())
        s.code_points.push_back(static_cast<char32_t>(c.toInteger()));
      std::sort(s.code_points.begin(), s.code_points.end());
      for (const QJsonValue f : slice[QStringLiteral("files")].toArray())
        s.files << f[QStringLiteral("path")].toString();
      kit.slices.push_back(std::move(s));
    }
    ++face_index;
  }
  return kit;
}

// python3's http.server on 127.0.0.1 and a port the system chose, serving
// one folder; its log says which files a page fetched.
class LocalServer {
 public:
  explicit LocalServer(const QString& root) {
    process_.setWorkingDirectory(root);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(kPython,
                   {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                    QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("0")});
    // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
    static const QRegularExpression serving(QStringLiteral("port (\\d+)"));
    const QDeadlineTimer deadline(20'000);
    while (port_ == 0 && process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      log_ += process_.readAll();
      const QRegularExpressionMatch match = serving.match(QString::fromUtf8(log_));
      if (match.hasMatch()) port_ = match.captured(1).toInt();
    }
    log_.clear();
  }
  ~LocalServer() {
    process_.kill();
    process_.waitForFinished(5'000);
  }
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  bool serving() const { return port_ != 0; }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path);
  }

  // The requests logged since the last call, as "path status", the path
  // relative to the served folder. A request is logged before its answer
  // is sent, so once the browser has exited its lines are in the pipe.
  QStringList take_requests() {
    while (process_.waitForReadyRead(200)) log_ += process_.readAll();
    log_ += process_.readAll();
    static const QRegularExpression request(QStringLiteral("\"GET /(\\S*) HTTP/[\\d.]+\" (\\d+)"));
    QStringList requests;
    for (const QRegularExpressionMatch& m : request.globalMatch(QString::fromUtf8(log_)))
      requests << QUrl::fromPercentEncoding(m.captured(1).toUtf8()) + u' ' + m.captured(2);
    log_.clear();
    return requests;
  }

 private:
  QProcess process_;
  QByteArray log_;
  int port_ = 0;
};

Run chromium(const QStringList& what, const QString& url) {
  return glyphkiln::test::headless_chromium(what, url);
}

// How a page names its font and in which encoding it is written.
struct PageFont {
  QString family = kFamily;
  QString encoding = QStringLiteral("utf-8");
};

// The sample text in the family, and (hidden, in the default font) what
// document.fonts says of every face once the fonts are ready.
QString page_html(const QString& css, const QString& lang, int font_px, const QStringList& lines,
                  const PageFont& font = {}) {
  QString paragraphs;
  for (const QString& line : lines) paragraphs += QStringLiteral("<p>%1</p>\n").arg(line);
  return QStringLiteral(
             "<!doctype html>\n<html lang=\"%1\"><head><meta charset=\"%6\">\n"
             "<link rel=\"stylesheet\" href=\"%2\">\n"
             "<style>html, body { margin: 0; background: #fff; color: #000; }\n"
             "p { font-family: \"%3\"; font-size: %4px; line-height: 1.4; margin: 6px 12px; }\n"
             // Browsers give a formula the family "math" unless told.
             "math { font-family: \"%3\"; }"
             "</style>\n</head><body>\n%5<pre id=\"faces\" hidden></pre>\n<script>\n"
             "addEventListener('load', () => {\n"
             "  document.body.offsetWidth;\n"
             "  document.fonts.ready.then(() => {\n"
             "    const faces = [];\n"
             "    document.fonts.forEach(f => faces.push({range: f.unicodeRange, status: "
             "f.status, family: f.family, style: f.style, weight: f.weight}));\n"
             "    document.getElementById('faces').textContent = JSON.stringify(faces);\n"
             "  });\n"
             "});\n</script>\n</body></html>\n")
      .arg(lang, css, font.family, QString::number(font_px), paragraphs, font.encoding);
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// document.fonts as the page wrote it into its DOM, as --dump-dom writes
// it (in UTF-8 whatever the page's encoding), but for the faces of the
// kit's fallback family.
QJsonArray face_objects_in_dom(const QByteArray& dom, const Kit& kit) {
  static const QRegularExpression pre(QStringLiteral("<pre id=\"faces\" hidden=\"\">(.*)</pre>"));
  QString json = pre.match(QString::fromUtf8(dom)).captured(1);
  json.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  QJsonArray faces;
  for (const QJsonValue face : QJsonDocument::fromJson(json.toUtf8()).array())
    if (kit.fallback_family.isEmpty() || face[QStringLiteral("family")].toString() != kit.fallback_family)
      faces.append(face);
  return faces;
}

// One (range, status) per face.
std::vector<std::pair<CodePoints, QString>> faces_in_dom(const QByteArray& dom, const Kit& kit) {
  std::vector<std::pair<CodePoints, QString>> faces;
  for (const QJsonValue face : face_objects_in_dom(dom, kit))
    faces.emplace_back(parse_unicode_range(face[QStringLiteral("range")].toString()),
                       face[QStringLiteral("status")].toString());
  return faces;
}

struct PixelDiff {
  qsizetype count = 0;
  QRect box;
};

PixelDiff compare(const QImage& a, const QImage& b) {
  PixelDiff diff;
  for (int y = 0; y < a.height(); ++y) {
    const auto* row_a = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* row_b = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (row_a[x] == row_b[x]) continue;
      ++diff.count;
      diff.box |= QRect(x, y, 1, 1);
    }
  }
  return diff;
}

qsizetype inked_pixels(const QImage& image) {
  qsizetype inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) inked += qGray(row[x]) < 128 ? 1 : 0;
  }
  return inked;
}

// The kana and the first 470 kanji of JIS X 0208 (rows 4 and 5, rows 16 to
// 20, of level 1, the common ones), through the toolkit's EUC-JP decoder.
QString jis_kana_and_kanji() {
  QByteArray codes;
  for (const int row : {4, 5, 16, 17, 18, 19, 20})
    for (int cell = 1; cell <= 94; ++cell)
      codes.append(static_cast<char>(0xA0 + row)).append(static_cast<char>(0xA0 + cell));
  QStringDecoder decoder("EUC-JP");
  QString text = decoder.decode(codes);
  text.remove(QChar::ReplacementCharacter);  // rows 4 and 5 end before cell 94
  return text;
}

// Written for these pages: a few lines of everyday Chinese with its
// punctuation (whose spacing the browser trims through the font's features)
// and a Latin word.
QStringList chinese_prose() {
  return {QStringLiteral("今天早上下了一场小雨，空气很清新。我们在公园里散步，"
                         "看见几个孩子在放风筝。"),
          QStringLiteral("他说：“这本书很有意思，你一定要读一读！”我点点头，把书放进了包里。"),
          QStringLiteral("下午三点，我们用 Python 写了一个小程序（只有二十行），然后去喝咖啡。")};
}

// Russian next to Latin's punctuation. Inter kerns its Cyrillic capitals
// with some (Г., «Т) and sets others in their forms for capitals next to
// them ((РИА), ОТВЕТ:), but not next to small letters.
QStringList russian_punctuated() {
  return {QStringLiteral("По умолчанию (в скобках), «ёлка» — да."),
          QStringLiteral("Ответ: «Нет!»; цена 5 ₽."),
          QStringLiteral("Г. Тверь. «ТАСС»: ОТВЕТ — НЕТ (РИА).")};
}

QImage shot(const QString& path) {
  return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Each helper below gives an empty text when all went well, otherwise the
// sentence for the failure.

QString make_kit(const QString& folder, const QString& font, int face,
                 const QStringList& kit_arguments, const QString& family = kFamily) {
  QStringList arguments{font, QStringLiteral("--output-dir=") + folder,
                        QStringLiteral("--family=") + family, QStringLiteral("--quiet")};
  if (face >= 0) arguments << QStringLiteral("--face-index=%1").arg(face);
  const Run made = run_program(kKitTool, arguments + kit_arguments, 600'000);
  return made.exit_code == 0 ? QString() : QString::fromUtf8(made.err);
}

// The page in the encoding it names; nothing when the encoding cannot hold it.
std::optional<QByteArray> encoded(const QString& html, const QString& encoding) {
  QStringEncoder encoder(qPrintable(encoding));
  const QByteArray bytes = encoder.encode(html);
  if (!encoder.isValid() || encoder.hasError()) return std::nullopt;
  return bytes;
}

// kit.html with the kit's CSS; whole.html with one rule for the whole font,
// with `descriptors` (the font's own, as the test knows them) in that rule,
// or, given `whole_css`, with that style sheet (of a kit in one file).
QString write_pages(const QString& folder, const QString& font, int face, const QString& kit_css,
                    const QString& lang, int font_px, const QStringList& lines,
                    const PageFont& page_font = {}, const QString& descriptors = {},
                    const QString& whole_css = {}) {
  if (whole_css.isEmpty()) {
    const Run reference = run_program(kPython,
                                      {kReference, font, QString::number(std::max(face, 0)),
                                       folder + QStringLiteral("/whole-font")},
                                      120'000);
    if (reference.exit_code != 0) return QString::fromUtf8(reference.err);
    // In UTF-8, which @charset makes it whatever the page's encoding.
    const QString rule = QStringLiteral(
                             "@charset \"UTF-8\";\n@font-face { font-family: \"%1\"; "
                             "src: url(\"whole-font\"); font-display: block; %2}\n")
                             .arg(page_font.family, descriptors);
    if (!write_file(folder + QStringLiteral("/whole.css"), rule.toUtf8()))
      return QStringLiteral("cannot write the pages into ") + folder;
  }
  const auto kit_page =
      encoded(page_html(kit_css, lang, font_px, lines, page_font), page_font.encoding);
  const auto whole_page =
      encoded(page_html(whole_css.isEmpty() ? QStringLiteral("whole.css") : whole_css, lang, font_px,
                        lines, page_font),
              page_font.encoding);
  if (!kit_page || !whole_page)
    return QStringLiteral("the page cannot be written in ") + page_font.encoding;
  const bool written = write_file(folder + QStringLiteral("/kit.html"), *kit_page) &&
                       write_file(folder + QStringLiteral("/whole.html"), *whole_page);
  return written ? QString() : QStringLiteral("cannot write the pages into ") + folder;
}

// The characters a page's lines show: their markup dropped, one line
// apart from the next (a line break ends a cluster, so the lines' clusters
// stay as the browser forms them).
std::u32string page_text(const QStringList& lines) {
  static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
  QString text;
  for (const QString& line : lines) text += QString(line).remove(tag) + u'\n';
  const QList<uint> ucs4 = text.toUcs4();
  return {ucs4.begin(), ucs4.end()};
}

// Which slices `text` makes the browser download, their labels and their
// WOFF2 files as the server logs them when they are fetched ("path 200"),
// sorted.
//
// Chromium also asks a family for the face of U+0020, its first available
// font, for the line's metrics. Should it ask before any face of the family
// is loading, it fetches that face even for text without a space; which
// comes first depends on the machine's load (seen once in eight runs under
// load: a page of two stressed Russian words fetched latin, which holds
// none of their characters). That face, when the text does not need it, is
// `metrics_only`: fetched or not, both are right.
struct Needed {
  std::vector<bool> slices;
  std::vector<bool> metrics_only;
  QStringList labels;  // in the manifest's order
  QStringList files;
  QStringList metrics_only_files;
  QStringList unserved;  // clusters no slice declares whole, but white space
};

Needed needed_by(const Kit& kit, const std::u32string& text) {
  Needed needed;
  needed.slices.assign(kit.slices.size(), false);
  needed.metrics_only.assign(kit.slices.size(), false);
  // Each face's slices are one family's rules in the manifest's order, the
  // CSS's; page_slices walks them as Chromium does.
  for (std::size_t first = 0; first < kit.slices.size();) {
    std::size_t end = first;
    std::vector<std::u32string> declared;
    while (end < kit.slices.size() && kit.slices[end].face == kit.slices[first].face) {
      const CodePoints& points = kit.slices[end++].code_points;
      declared.emplace_back(points.begin(), points.end());
    }
    const std::vector<std::u32string_view> views(declared.begin(), declared.end());
    const glyphkiln::PageSlices page = glyphkiln::page_slices(views, text);
    for (std::size_t k = 0; k < page.loaded.size(); ++k) needed.slices[first + k] = page.loaded[k];
    for (const std::u32string& cluster : page.unserved) {
      const QString shown = QString::fromUcs4(cluster.data(), static_cast<qsizetype>(cluster.size()));
      if (!shown.trimmed().isEmpty()) needed.unserved << shown;
    }
    // The face of U+0020 is the last rule that declares it, as for any
    // character.
    for (std::size_t k = end; k-- > first;) {
      const CodePoints& points = kit.slices[k].code_points;
      if (!std::binary_search(points.begin(), points.end(), U' ')) continue;
      needed.metrics_only[k] = !needed.slices[k];
      break;
    }
    first = end;
  }
  for (std::size_t i = 0; i < kit.slices.size(); ++i) {
    if (!needed.slices[i] && !needed.metrics_only[i]) continue;
    if (needed.slices[i]) needed.labels << kit.slices[i].label;
    QStringList& files = needed.slices[i] ? needed.files : needed.metrics_only_files;
    for (const QString& file : kit.slices[i].files)
      if (file.endsWith(QLatin1String(".woff2"))) files << file + QStringLiteral(" 200");
  }
  needed.files.sort();
  return needed;
}

// Every slice has its face in document.fonts, with the slice's code points
// as the browser read its unicode-range: loaded when the text needs it,
// unloaded otherwise (either, for the face fetched for metrics only).
QString check_faces(const QByteArray& dom, const Kit& kit, const Needed& needed) {
  const auto faces = faces_in_dom(dom, kit);
  if (faces.size() != kit.slices.size())
    return QStringLiteral("document.fonts has %1 faces for %2 slices")
        .arg(faces.size())
        .arg(kit.slices.size());
  for (std::size_t i = 0; i < kit.slices.size(); ++i) {
    const Slice& slice = kit.slices[i];
    const auto face = std::find_if(faces.begin(), faces.end(),
                                   [&](const auto& f) { return f.first == slice.code_points; });
    if (face == faces.end())
      return QStringLiteral("no face in document.fonts has the code points of slice ") +
             slice.label;
    const QString expected =
        needed.slices[i] ? QStringLiteral("loaded") : QStringLiteral("unloaded");
    if (needed.metrics_only[i] && face->second == QLatin1String("loaded")) continue;
    if (face->second != expected)
      return QStringLiteral("slice %1 is %2, not %3").arg(slice.label, face->second, expected);
  }
  return {};
}

QString compare_shots(const QString& kit_png, const QString& whole_png) {
  const QImage kit_image = shot(kit_png);
  const QImage whole_image = shot(whole_png);
  if (kit_image.isNull() || kit_image.size() != whole_image.size())
    return QStringLiteral("the screenshots are missing or of different sizes");
  if (inked_pixels(whole_image) < 1000) return QStringLiteral("the reference page shows no text");
  const PixelDiff diff = compare(kit_image, whole_image);
  if (diff.count == 0) return {};
  return QStringLiteral("%1 pixels differ, within x %2-%3, y %4-%5: see %6 and %7")
      .arg(diff.count)
      .arg(diff.box.left())
      .arg(diff.box.right())
      .arg(diff.box.top())
      .arg(diff.box.bottom())
      .arg(kit_png, whole_png);
}

}  // namespace

class TestKitBrowser : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void kit_page_looks_and_loads_as_whole_font_data();
  void kit_page_looks_and_loads_as_whole_font();
  void page_picks_its_slices_of_a_whole_cjk_face();
  void emoji_page_picks_its_slices_by_use();
  void default_kit_names_the_pairs_it_gives_up();
  void css_is_read_as_meant_data();
  void css_is_read_as_meant();
  void cleanup();
  void cleanupTestCase();

 private:
  // How the page the kit's page is compared with gets its font.
  enum class Reference {
    Source,     // the source font (through browser_reference.py)
    OwnSubset,  // the kit's one-file subset of the font, --slicing=none
  };
  void check_kit_page(const QString& font, int face, const QStringList& kit_arguments,
                      const QString& lang, int font_px, const QStringList& lines,
                      const QStringList& fetched = {}, Reference reference = Reference::Source);

  QTemporaryDir dir_;
  QString folder_;  // the current row's kit, pages and screenshots
  bool keep_ = false;
};

void TestKitBrowser::initTestCase() {
  QVERIFY(dir_.isValid());
  REQUIRE_DEBIAN_FONTS(kOpenSans, kDejaVuSans, kNotoCjk, kNotoDevanagari, kStixMath, kInter, kNotoColorEmoji);
  QVERIFY2(QFile::exists(kChromium), "chromium is missing: run scripts/install-deps");
  QVERIFY2(QFile::exists(kKitTool), qPrintable(kKitTool + " is not built"));
}

void TestKitBrowser::cleanup() {
  // A failed row's folder is kept for a look at its screenshots; a passed
  // one's (up to 30 MB with the CJK face) goes at once.
  if (QTest::currentTestFailed())
    keep_ = true;
  else if (!folder_.isEmpty())
    QDir(folder_).removeRecursively();
  folder_.clear();
}

void TestKitBrowser::cleanupTestCase() {
  if (!keep_) return;
  dir_.setAutoRemove(false);
  qWarning("the pages, kits and screenshots are kept in %s", qPrintable(dir_.path()));
}

void TestKitBrowser::kit_page_looks_and_loads_as_whole_font_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");  // -1: not a collection
  QTest::addColumn<QStringList>("kit_arguments");
  QTest::addColumn<QString>("lang");
  QTest::addColumn<int>("font_px");
  QTest::addColumn<QStringList>("lines");
  // The labels of the slices the page downloads; none: as page_slices says.
  QTest::addColumn<QStringList>("fetched");

  // Open Sans kerns only through 'kern' (whose pairs the reference keeps,
  // see browser_reference.py).
  const QStringList script{QStringLiteral("--slicing=script")};
  QTest::newRow("Open Sans by script: kerned Latin (AVATAR, To, Wa), quotes and dashes")
      << kOpenSans.path() << -1 << script << QStringLiteral("en") << 32
      << QStringList{QStringLiteral("AVATAR To Wa Yo, LTA Vo. Tête-à-tête."),
                     QStringLiteral("“Quoted” — ‘single’ – (0123456789)")}
      << QStringList();
  // Latin as the web cuts it: English, French and German pages fetch the
  // basic slice alone, though the extended and Vietnamese ones declare its
  // letters or marks too, and look as with the whole font.
  QTest::newRow("DejaVu Sans, auto: English, French and German fetch the basic Latin slice alone")
      << kDejaVuSans.path() << -1 << QStringList{QStringLiteral("--slicing=auto")} << QStringLiteral("en") << 28
      << QStringList{QStringLiteral("“AVATAR” — it’s Tom’s café, 5 € or £4™."),
                     QStringLiteral("Où ça ? « Déjà vu », cœur naïf ; Größe, Straße.")}
      << QStringList{QStringLiteral("latin")};
  // Letters of the Latin and Latin extended slices side by side, as in
  // every Czech or Polish word. Seen failing with the kit of 2026-12-15
  // (2,342 pixels): the browser shapes each slice's run on its own, so the
  // pair ř+á (Latin extended beside Latin) loses its kerning and "ák."
  // moves; and Ł and ź are drawn up to a pixel off, because Chromium on
  // Linux hints web fonts lightly, which for TrueType is FreeType's
  // autohinter, and the autohinter measures its blue zones on a script's
  // reference letters (T H E Z O C Q S, x z r o e s c, ...), which the
  // Latin extended slice lacks. Keeping those letters' glyphs in that slice
  // (outside its unicode-range) makes Ł and ź match. The kit without
  // --strict gives the pair up, as the web's Latin cut does, and says so
  // (default_kit_names_the_pairs_it_gives_up); strict, it is kept.
  QTest::newRow("Open Sans by script, strict: Łódź and Dvořák, Latin beside Latin extended")
      << kOpenSans.path() << -1
      << QStringList{QStringLiteral("--slicing=script"), QStringLiteral("--strict")} << QStringLiteral("pl")
      << 32 << QStringList{QStringLiteral("Łódź, Dvořák, Žluťoučký kůň.")} << QStringList();
  QTest::newRow("DejaVu Sans by script: Latin, Cyrillic, Greek and guillemets")
      << kDejaVuSans.path() << -1 << script << QStringLiteral("ru") << 26
      << QStringList{QStringLiteral("«Привет, мир!» — сказал он «Wa»."),
                     QStringLiteral("Η «γρήγορη» αλεπού πηδά: ΑΥΤΟ, Τα."),
                     QStringLiteral("Съешь ещё «AVATAR» и «Το»: ЁЖ, Гд, ТУ.")}
      << QStringList();
  // The kit of the page's characters and the 3,755 most used hanzi: a few
  // slices in seconds, of which the page needs some.
  QTest::newRow("Noto Sans CJK SC, the page and GB 2312 level 1: prose, punctuation, a Latin word")
      << kNotoCjk.path() << kNotoSansCjkSc
      << QStringList{QStringLiteral("--slicing=frequency"),
                     QStringLiteral("--text=") + chinese_prose().join(QString()) + gb2312_hanzi(16, 55)}
      << QStringLiteral("zh-CN") << 24 << chinese_prose() << QStringList();
  // U+0301 has no precomposed form on Cyrillic vowels, so the stress mark
  // stays a mark of its letter's cluster. Latin declares it as well (for
  // decomposed Latin text), but Chromium tries a family's faces from the
  // last rule back and takes the first that declares the whole cluster:
  // cyrillic, whose rule comes after latin's. Latin's face is fetched for
  // the space and the punctuation, not for the mark. Seen failing with the
  // kit whose cyrillic slice did not declare U+0301: no face declared a
  // stressed cluster whole, so the system font drew it (5,098 pixels; 967
  // for the two words, which also fetched latin for the mark).
  // Seen failing next, by a pixel's shade at the acutes only (53 pixels
  // for the two words; HarfBuzz places them alike in the slice and the
  // whole font): Chromium hints web fonts lightly, with FreeType's
  // autohinter for TrueType, which counts U+0301 as Latin and measures
  // Latin's blue zones on letters (T H E O C S, x o e s c, ...) that the
  // cyrillic slice did not map. The slice now maps them, undeclared.
  QTest::newRow("DejaVu Sans by script: Russian with stress marks, set by the cyrillic slice")
      << kDejaVuSans.path() << -1 << script << QStringLiteral("ru") << 32
      << QStringList{QStringLiteral("Ка\u0301ша, моло\u0301ко и хлеб."),
                     QStringLiteral("Мы говори\u0301м по-ру\u0301сски.")}
      << QStringList{QStringLiteral("latin"), QStringLiteral("cyrillic")};
  QTest::newRow("DejaVu Sans by script: stressed words alone fetch cyrillic, not latin's U+0301")
      << kDejaVuSans.path() << -1 << script << QStringLiteral("ru") << 32
      << QStringList{QStringLiteral("Ка\u0301ша"), QStringLiteral("моло\u0301ко")}
      << QStringList{QStringLiteral("cyrillic")};
  // A vowel sign with no consonant before it is a broken cluster: the
  // shaper puts it on a dotted circle, U+25CC, which Chromium draws only
  // when the face shaping the cluster declares it (it never downloads a
  // face for it). Seen failing with the kit whose devanagari slice did not
  // declare U+25CC: no circle, 50 pixels.
  QTest::newRow("Noto Sans Devanagari by script: a lone vowel sign on its dotted circle, Hindi")
      << kNotoDevanagari.path() << -1 << script << QStringLiteral("hi") << 32
      << QStringList{QStringLiteral("\u093F"), QStringLiteral("हिन्दी में लिखा")}
      << QStringList{QStringLiteral("devanagari")};
  // ー kerns with the kana around it; か with U+309A (a nasal ka) is a
  // cluster the font composes; 葛 with U+E0100 is an ideographic variation
  // sequence of the font's cmap format 14, drawn with another glyph than
  // 葛 alone. Seen failing with the kit that had ー in a slice of CJK
  // symbols only: ー lost its kerning with プ (226 pixels). That kit had
  // U+309A there too, so the system font drew か゚, but that font is this
  // same Noto Sans CJK JP on Debian, and the pixels cannot show it.
  // Seen failing next on what it fetched: each han slice with a sequence
  // of its own declared U+E0100, and Chromium downloads every face it
  // tries for the cluster 葛+U+E0100 whose range holds a character of it,
  // the selector included: all four slices where two draw the page. The
  // selectors are now in no unicode-range; Chromium still draws the
  // variant glyph from the sequences the slice keeps.
  const QStringList japanese{QStringLiteral("グループ"), QStringLiteral("か\u309A"),
                             QStringLiteral("葛\U000E0100城市と葛飾区")};
  QTest::newRow("Noto Sans CJK JP, the page and common kana and kanji: ー, か゚, an IVS of 葛")
      << kNotoCjk.path() << kNotoSansCjkJp
      << QStringList{QStringLiteral("--slicing=frequency"),
                     QStringLiteral("--text=") + japanese.join(QString()) + jis_kana_and_kanji()}
      << QStringLiteral("ja") << 32 << japanese << QStringList();
  // A MATH table's radicals and large operators are glyphs no character
  // maps to: the kit keeps such a font in one file. Seen failing when it
  // sliced STIX Math by script: three of its slices fetched, 5,272 pixels.
  const QStringList formulas{
      QStringLiteral("<math display=\"block\"><munderover><mo>∑</mo><mrow><mi>n</mi><mo>=</mo>"
                     "<mn>1</mn></mrow><mi>∞</mi></munderover><mfrac><mn>1</mn><msup><mi>n</mi>"
                     "<mn>2</mn></msup></mfrac><mo>=</mo><mfrac><msup><mi>π</mi><mn>2</mn>"
                     "</msup><mn>6</mn></mfrac></math>"),
      QStringLiteral("<math display=\"block\"><msubsup><mo>∫</mo><mn>0</mn><mn>1</mn></msubsup>"
                     "<msqrt><mi>x</mi></msqrt><mi>d</mi><mi>x</mi><mo>=</mo><mfrac><mn>2</mn>"
                     "<mn>3</mn></mfrac></math>")};
  QTest::newRow("STIX Math, sliced automatically: a formula with a root, an integral and a sum")
      << kStixMath.path() << -1 << QStringList{QStringLiteral("--slicing=auto")}
      << QStringLiteral("en") << 32 << formulas << QStringList{QStringLiteral("all")};
  // With --strict, slices merge wherever the font kerns or joins one
  // slice's letters with another slice's characters: DejaVu Sans kerns
  // across its three Latin slices, so strict they are one, "latin", which
  // holds all four languages' letters and punctuation and sets them as the
  // whole font does.
  const QStringList strict{QStringLiteral("--slicing=script"), QStringLiteral("--strict")};
  const std::pair<const char*, QString> strict_latin[] = {
      {"cs", QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.")},
      {"pl", QStringLiteral("Zażółć gęślą jaźń — «Łódź».")},
      {"vi", QStringLiteral("Tiếng Việt có dấu: Mỹ, Ở, Ừ, Đặng.")},
      {"tr", QStringLiteral("İstanbul'da ığdır, şoför çiğ.")}};
  for (const auto& [language, line] : strict_latin)
    QTest::newRow(qPrintable(QStringLiteral("DejaVu Sans by script, strict: a sentence in ") +
                             QLatin1String(language)))
        << kDejaVuSans.path() << -1 << strict << QString::fromLatin1(language) << 32
        << QStringList{line} << QStringList{QStringLiteral("latin")};
  // By script alone, the page's cyrillic and latin runs are shaped apart
  // and lose the pairs of capitals and punctuation: seen failing without
  // --strict, 5,478 pixels, all in the third line. Strict, one slice holds
  // them all.
  QTest::newRow("Inter by script, strict: Russian with punctuation, guillemets and a dash")
      << kInter.path() << -1 << strict << QStringLiteral("ru") << 32 << russian_punctuated()
      << QStringList{QStringLiteral("latin")};
}

void TestKitBrowser::kit_page_looks_and_loads_as_whole_font() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(QStringList, kit_arguments);
  QFETCH(QString, lang);
  QFETCH(int, font_px);
  QFETCH(QStringList, lines);
  QFETCH(QStringList, fetched);
  check_kit_page(font, face, kit_arguments, lang, font_px, lines, fetched);
}

// The kit of the whole face (about a minute on two idle cores, its own test
// function for QtTest's watchdog): the page's characters pick a few of its
// many slices.
void TestKitBrowser::page_picks_its_slices_of_a_whole_cjk_face() {
  check_kit_page(kNotoCjk.path(), kNotoSansCjkSc, {QStringLiteral("--slicing=frequency")},
                 QStringLiteral("zh-CN"), 24, chinese_prose());
}

// Noto Color Emoji, sliced by use (some 80 slices of colour bitmaps): a page
// of every twelfth of Unicode's fully-qualified emoji, some 300 from every
// group (faces, skin tones, ZWJ families and professions, flags, a keycap),
// looks as with the kit's own one-file subset of the font, and fetches
// exactly the slices page_slices names. The source itself is not the
// reference: it is the font the system draws emoji with anyway.
void TestKitBrowser::emoji_page_picks_its_slices_by_use() {
  QFile data(QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt"));
  QVERIFY2(data.open(QIODevice::ReadOnly), "emoji-test.txt is missing: run scripts/install-deps");
  QString sample;
  int fully_qualified = 0;
  for (const QByteArray& line : data.readAll().split('\n')) {
    if (line.startsWith('#') || !line.contains("; fully-qualified") || fully_qualified++ % 12 != 0) continue;
    for (const QByteArray& hex : line.left(line.indexOf(';')).simplified().split(' ')) {
      const char32_t c = hex.toUInt(nullptr, 16);
      sample += QString::fromUcs4(&c, 1);
    }
  }
  // 36 emoji a line, about 720 pixels wide at 16 pixels: nine lines fit
  // the browser's window.
  QStringList lines;
  const QList<uint> ucs4 = sample.toUcs4();
  const std::vector<std::u32string> clusters =
      glyphkiln::text_clusters(std::u32string(ucs4.begin(), ucs4.end()));
  QVERIFY(clusters.size() > 250);
  for (std::size_t k = 0; k < clusters.size(); ++k) {
    if (k % 36 == 0) lines << QString();
    lines.back() += QString::fromUcs4(clusters[k].data(), static_cast<qsizetype>(clusters[k].size()));
  }
  check_kit_page(kNotoColorEmoji.path(), -1, {QStringLiteral("--slicing=auto")}, QStringLiteral("en"), 16,
                 lines, {}, Reference::OwnSubset);
}

// Without --strict the kit slices by script and says what that costs: its
// summary and its manifest name the pairs of cyrillic letters and latin
// characters that the font kerns and no slice holds together. The strict
// row's page, set with this kit, shows them lost.
void TestKitBrowser::default_kit_names_the_pairs_it_gives_up() {
  const QString folder = folder_ = dir_.filePath(QStringLiteral("given-up"));
  const Run made =
      run_program(kKitTool,
                  {kInter.path(), QStringLiteral("--output-dir=") + folder,
                   QStringLiteral("--family=") + kFamily, QStringLiteral("--slicing=script")},
                  600'000);
  QVERIFY2(made.exit_code == 0, made.err.constData());
  static const QRegularExpression given_up(
      QStringLiteral("^glyphkiln-kit: given up: (.+): (\\d+) of (\\d+) pairs of cyrillic letters "
                     "and latin characters together \\((.+)\\)$"),
      QRegularExpression::MultilineOption);
  const QRegularExpressionMatch said = given_up.match(QString::fromUtf8(made.out));
  QVERIFY2(said.hasMatch(), made.out.constData());
  QCOMPARE(said.captured(1), kInter.path());

  const std::optional<Kit> kit = read_manifest(folder);
  QVERIFY2(kit && !kit->slices.empty(), "the kit has no manifest, or one with no slices");
  QFile file(folder + QLatin1Char('/') +
             QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}).value(0));
  QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
  const QJsonArray faces =
      QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("faces")].toArray();
  QCOMPARE(faces.size(), qsizetype{1});
  QJsonObject listed;
  for (const QJsonValue pair : faces[0][QStringLiteral("given_up")].toArray())
    if (pair[QStringLiteral("letters")] == QStringLiteral("cyrillic") &&
        pair[QStringLiteral("partners")] == QStringLiteral("latin"))
      listed = pair.toObject();
  QVERIFY2(!listed.isEmpty(), "the manifest gives up no pairs of cyrillic and latin");
  QCOMPARE(listed[QStringLiteral("pairs")].toInteger(), said.captured(2).toLongLong());
  QCOMPARE(listed[QStringLiteral("tested")].toInteger(), said.captured(3).toLongLong());
  QVERIFY(listed[QStringLiteral("pairs")].toInteger() > 0);
  // Each example is a cyrillic letter and a character of latin's slice.
  const auto slice = [&kit](const QString& label) {
    return std::find_if(kit->slices.begin(), kit->slices.end(),
                        [&label](const Slice& s) { return s.label == label; });
  };
  QVERIFY(slice(QStringLiteral("cyrillic")) != kit->slices.end());
  QVERIFY(slice(QStringLiteral("latin")) != kit->slices.end());
  QStringList examples;
  for (const QJsonValue example : listed[QStringLiteral("examples")].toArray()) {
    examples << example.toString();
    const QList<uint> pair = example.toString().toUcs4();
    QCOMPARE(pair.size(), qsizetype{2});
    const CodePoints& letters = slice(QStringLiteral("cyrillic"))->code_points;
    const CodePoints& partners = slice(QStringLiteral("latin"))->code_points;
    QVERIFY2(std::binary_search(letters.begin(), letters.end(), pair[0]) &&
                 std::binary_search(partners.begin(), partners.end(), pair[1]),
             qPrintable(example.toString()));
  }
  QVERIFY(!examples.isEmpty());
  QCOMPARE(said.captured(4), examples.join(QStringLiteral(", ")));

  // The strict row's page, set with this kit, downloads cyrillic, latin,
  // and latin-ext for ₽ (currency signs but € are in the extended cut), and
  // differs from the whole font's.
  const QStringList lines = russian_punctuated();
  QCOMPARE(needed_by(*kit, page_text(lines)).labels,
           (QStringList{QStringLiteral("latin-ext"), QStringLiteral("latin"), QStringLiteral("cyrillic")}));
  const QString written =
      write_pages(folder, kInter.path(), -1, kit->css, QStringLiteral("ru"), 32, lines);
  QVERIFY2(written.isEmpty(), qPrintable(written));
  LocalServer server(folder);
  QVERIFY2(server.serving(), "python3 -m http.server did not start");
  const QString kit_png = folder + QStringLiteral("/kit.png");
  const QString whole_png = folder + QStringLiteral("/whole.png");
  const Run kit_shot =
      chromium({QStringLiteral("--screenshot=") + kit_png}, server.url(QStringLiteral("kit.html")));
  QVERIFY2(kit_shot.exit_code == 0, kit_shot.err.right(2000).constData());
  const Run whole_shot = chromium({QStringLiteral("--screenshot=") + whole_png},
                                  server.url(QStringLiteral("whole.html")));
  QVERIFY2(whole_shot.exit_code == 0, whole_shot.err.right(2000).constData());
  const QImage kit_image = shot(kit_png);
  const QImage whole_image = shot(whole_png);
  QVERIFY(!kit_image.isNull() && kit_image.size() == whole_image.size());
  QVERIFY(inked_pixels(whole_image) >= 1000);
  const PixelDiff diff = compare(kit_image, whole_image);
  qInfo("the default kit's page differs from the whole font's in %lld pixels",
        static_cast<long long>(diff.count));
  QVERIFY(diff.count > 0);
}

// A kit of one face whose CSS a browser might read otherwise than meant: its
// page must look as the whole font's with the descriptors the font has,
// and document.fonts must say of each of the kit's faces what `read` says.
void TestKitBrowser::css_is_read_as_meant_data() {
  QTest::addColumn<QString>("font");  // a path, or a kind of valid_font_faults.py
  QTest::addColumn<QStringList>("kit_arguments");
  QTest::addColumn<QString>("family");
  QTest::addColumn<QString>("encoding");     // the pages'
  QTest::addColumn<QString>("descriptors");  // in the whole font's rule
  QTest::addColumn<QString>("read");         // a JSON object
  QTest::addColumn<QStringList>("lines");
  const QStringList ascii{QStringLiteral("--slicing=none"), QStringLiteral("--unicodes=20-7E")};
  const QStringList none{QStringLiteral("--slicing=none")};
  const QStringList latin{QStringLiteral("AVATAR To Wa Yo, LTA Vo.")};
  const QStringList triangles{QStringLiteral("AB BA AB BA")};
  QTest::newRow("a windows-1252 page and a family with an umlaut")
      << kOpenSans.path() << ascii << QStringLiteral("Kit Für Test") << "windows-1252" << QString()
      << R"({"family": "Kit Für Test"})" << latin;
  QTest::newRow("a Shift_JIS page and a Japanese family")
      << kOpenSans.path() << ascii << QStringLiteral("テスト書体") << "shift_jis" << QString()
      << R"({"family": "テスト書体"})" << latin;
  QTest::newRow("a wght axis 0..1100 read as 1 1000, bold set with the axis")
      << "wght-0-1100" << none << kFamily << "utf-8"
      << "font-weight: 1 1000; "
      << R"({"weight": "1 1000"})" << QStringList{QStringLiteral("AB <b>BA AB</b> BA")};
  QTest::newRow("an italic font with a slnt axis read as italic, upright text and italic")
      << "italic-slnt" << none << kFamily << "utf-8"
      << "font-style: italic; "
      << R"({"style": "italic"})"
      << QStringList{triangles.front(), "<i>" + triangles.front() + "</i>"};
  QTest::newRow("a font without any name, its family given with --family")
      << "no-names" << none << kFamily << "utf-8" << QString()
      << R"({"family": "Kit Under Test"})" << triangles;
  QTest::newRow("a symbol font: text of U+0020-00FF set as with the whole font")
      << "symbol" << none << kFamily << "utf-8" << QString()
      << R"({"range": "U+20, U+41-42, U+F020, U+F041-F042"})" << triangles;
}

void TestKitBrowser::css_is_read_as_meant() {
  QFETCH(QString, font);
  QFETCH(QStringList, kit_arguments);
  QFETCH(QString, family);
  QFETCH(QString, encoding);
  QFETCH(QString, descriptors);
  QFETCH(QString, read);
  QFETCH(QStringList, lines);
  static int row = 0;
  const QString folder = folder_ = dir_.filePath(QStringLiteral("css%1").arg(++row));
  QVERIFY(QDir().mkpath(folder));
  if (!font.startsWith(QLatin1Char('/'))) {
    const QString built = folder + QStringLiteral("/source.ttf");
    const Run fixture = run_program(kPython, {kValidFontFaults, font, built});
    QVERIFY2(fixture.exit_code == 0, fixture.err.constData());
    font = built;
  }
  const QString made = make_kit(folder, font, -1, kit_arguments, family);
  QVERIFY2(made.isEmpty(), qPrintable(made));
  const std::optional<Kit> kit = read_manifest(folder);
  QVERIFY2(kit && !kit->slices.empty(), "the kit has no manifest, or one with no slices");
  const QString written = write_pages(folder, font, -1, kit->css, QStringLiteral("en"), 64, lines,
                                      {family, encoding}, descriptors);
  QVERIFY2(written.isEmpty(), qPrintable(written));

  LocalServer server(folder);
  QVERIFY2(server.serving(), "python3 -m http.server did not start");
  const QString kit_url = server.url(QStringLiteral("kit.html"));
  const Run dom = chromium({QStringLiteral("--dump-dom")}, kit_url);
  QVERIFY2(dom.exit_code == 0, dom.err.right(2000).constData());
  const QJsonArray faces = face_objects_in_dom(dom.out, *kit);
  QCOMPARE(faces.size(), static_cast<qsizetype>(kit->slices.size()));
  QJsonObject expected = QJsonDocument::fromJson(read.toUtf8()).object();
  expected.insert(QStringLiteral("status"), QStringLiteral("loaded"));
  for (const QJsonValue face : faces) {
    for (auto i = expected.begin(); i != expected.end(); ++i)
      QVERIFY2(face[i.key()] == i.value(),
               qPrintable(QString::fromUtf8(QJsonDocument(face.toObject()).toJson())));
  }

  const QString kit_png = folder + QStringLiteral("/kit.png");
  const QString whole_png = folder + QStringLiteral("/whole.png");
  const Run kit_shot = chromium({QStringLiteral("--screenshot=") + kit_png}, kit_url);
  QVERIFY2(kit_shot.exit_code == 0, kit_shot.err.right(2000).constData());
  const Run whole_shot = chromium({QStringLiteral("--screenshot=") + whole_png},
                                  server.url(QStringLiteral("whole.html")));
  QVERIFY2(whole_shot.exit_code == 0, whole_shot.err.right(2000).constData());
  const QString pixels = compare_shots(kit_png, whole_png);
  QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
}

// `fetched`, when given, is the labels of the slices the page must
// download, in the manifest's order: what page_slices says must be that.
void TestKitBrowser::check_kit_page(const QString& font, int face, const QStringList& kit_arguments,
                                    const QString& lang, int font_px, const QStringList& lines,
                                    const QStringList& fetched, Reference reference) {
  // The kit and the reference font, side by side in one served folder.
  static int row = 0;
  const QString folder = folder_ = dir_.filePath(QStringLiteral("row%1").arg(++row));
  const QString made = make_kit(folder, font, face, kit_arguments);
  QVERIFY2(made.isEmpty(), qPrintable(made));
  const std::optional<Kit> kit = read_manifest(folder);
  QVERIFY2(kit && !kit->slices.empty(), "the kit has no manifest, or one with no slices");
  QString whole_css;
  if (reference == Reference::OwnSubset) {
    const QString whole = folder + QStringLiteral("/whole");
    const QString whole_made = make_kit(whole, font, face, {QStringLiteral("--slicing=none")});
    QVERIFY2(whole_made.isEmpty(), qPrintable(whole_made));
    const std::optional<Kit> whole_kit = read_manifest(whole);
    QVERIFY2(whole_kit && whole_kit->slices.size() == 1, "the one-file kit has not one slice");
    whole_css = QStringLiteral("whole/") + whole_kit->css;
  }
  const QString written = write_pages(folder, font, face, kit->css, lang, font_px, lines, {}, {}, whole_css);
  QVERIFY2(written.isEmpty(), qPrintable(written));
  const Needed needed = needed_by(*kit, page_text(lines));
  // The reference's font is the same as the one the system falls back to
  // for what no slice declares (Noto Color Emoji): the pixels cannot show
  // such a cluster, so the kit's own model must find a slice for each.
  if (reference == Reference::OwnSubset)
    QVERIFY2(needed.unserved.isEmpty(), qPrintable(QStringLiteral("no slice declares ") +
                                                   needed.unserved.join(QStringLiteral(", "))));
  if (!fetched.isEmpty()) QCOMPARE(needed.labels, fetched);
  QVERIFY2(
      kit->slices.size() == 1 || std::count(needed.slices.begin(), needed.slices.end(), false) > 0,
      "the text needs every slice, so it cannot show that a page loads only some");

  LocalServer server(folder);
  QVERIFY2(server.serving(), "python3 -m http.server did not start");
  // Each file once: a second request for a file already fetched is the
  // browser's cache at work, not a slice more.
  const auto fetched_fonts = [&server] {
    QStringList fonts =
        server.take_requests().filter(QRegularExpression(QStringLiteral("^fonts/")));
    fonts.sort();
    fonts.removeDuplicates();
    return fonts;
  };
  // What the browser fetched since the last call, against page_slices.
  const auto fetch_difference = [&] {
    QStringList files = fetched_fonts();
    for (const QString& file : needed.metrics_only_files) files.removeOne(file);
    return files == needed.files ? QString()
                                 : QStringLiteral("fetched %1; page_slices says %2")
                                       .arg(files.join(QStringLiteral(", ")), needed.files.join(QStringLiteral(", ")));
  };
  const QString kit_url = server.url(QStringLiteral("kit.html"));

  const Run dom = chromium({QStringLiteral("--dump-dom")}, kit_url);
  QVERIFY2(dom.exit_code == 0, dom.err.right(2000).constData());
  const QString dom_fetch = fetch_difference();
  QVERIFY2(dom_fetch.isEmpty(), qPrintable(dom_fetch));
  const QString faces = check_faces(dom.out, *kit, needed);
  QVERIFY2(faces.isEmpty(), qPrintable(faces));

  const QString kit_png = folder + QStringLiteral("/kit.png");
  const QString whole_png = folder + QStringLiteral("/whole.png");
  const Run kit_shot = chromium({QStringLiteral("--screenshot=") + kit_png}, kit_url);
  QVERIFY2(kit_shot.exit_code == 0, kit_shot.err.right(2000).constData());
  const QString shot_fetch = fetch_difference();
  QVERIFY2(shot_fetch.isEmpty(), qPrintable(shot_fetch));
  const Run whole_shot = chromium({QStringLiteral("--screenshot=") + whole_png},
                                  server.url(QStringLiteral("whole.html")));
  QVERIFY2(whole_shot.exit_code == 0, whole_shot.err.right(2000).constData());
  const QString pixels = compare_shots(kit_png, whole_png);
  QVERIFY2(pixels.isEmpty(), qPrintable(pixels));
}

QTEST_GUILESS_MAIN(TestKitBrowser)
#include "tst_kit_browser.moc"
