// The web font kit beside woff2_compress of the whole font, one JSON line
// per font:
//   bench_kit [--runs N] [--jobs N] [--slice-size B] [--kit PROGRAM] [--prose FILE] [FONT=SLICING...]
// FONT=SLICING defaults to the Noto Sans CJK SC face and
// DroidSansFallbackFull in $BENCHFONTS (default /tmp/benchfonts, made by
// bench/peers/prepare_fonts.py) by frequency, then Open Sans, DejaVu Sans,
// Noto Sans, Lato, Linux Libertine O and Noto Color Emoji by auto.
//
// Each round runs glyphkiln-kit (PROGRAM; default: the one built beside
// glyphkiln-subset) into an empty folder, then woff2_compress on a link to
// the same font, each a process of its own measured through wait4, so the
// shared machine's drift treats both alike. The line gives their medians
// and ratio, the kit's slices and bytes beside the whole font's WOFF2, and
// for fonts sliced by frequency what a page of everyday Chinese prose
// loads: the WOFF2 slices whose code points its characters touch, by the
// kit's manifest. The prose is ~1,000 characters of a zh_CN manual page of
// Debian's manpages-zh (--prose: a text file instead), read at run time.
//
// Fonts sliced by script or auto also give what a page of English prose
// (the first ~3,000 characters of the GPL in base-files) loads, beside the
// web's English cut of the same font made by hb-subset (every layout
// feature) and woff2_compress, and beside what the strict kit loads for it.
// For a colour emoji font (Noto Color Emoji, sliced by use) the page is 20
// everyday emoji instead: faces, hearts, hands and people's gestures, two
// with a skin tone and one with a gender; the goal is that it loads at most
// 15% of the whole font's WOFF2.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "page_slices.h"

using glyphkiln::bench::ChildRun;
using glyphkiln::bench::run_child;

namespace {

namespace bench = glyphkiln::bench;
using Clock = std::chrono::steady_clock;

const char kManualPage[] = "/usr/share/man/zh_CN/man1/dig.1.gz";
const char kEnglishProse[] = "/usr/share/common-licenses/GPL-3";
const qsizetype kEnglishCharacters = 3000;
// The web's cut for English and Western European pages, which the kit's
// "latin" slice follows.
const char kEnglishCut[] =
    "U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+2000-206F,U+2074,"
    "U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD";
const char kEmojiFont[] = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
// Twenty emoji of the kind that fill everyday messages.
const char32_t kEmojiPage[] =
    U"😂 🤣 😍 😊 😭 🥰 😘 😅 🥺 🤔 ❤️ 💕 💔 👍 🙏 👏🏽 👌 🤦🏽 🤷 🙋‍♀️";
const qsizetype kProseCharacters = 1000;

std::string bench_fonts() {
  const char* dir = std::getenv("BENCHFONTS");
  return dir != nullptr ? dir : "/tmp/benchfonts";
}


// ---------------------------------------------------------------------------
// The prose

// The running text of a manual page's source: requests and macros (lines
// that start with '.' or '\'') dropped, escapes taken out, quotes kept.
QString manual_page_text(const QByteArray& source) {
  static const QRegularExpression font_change(QStringLiteral(R"(\\f(\[[^\]]*\]|\(..|.))"));
  static const QRegularExpression string_or_number(QStringLiteral(R"(\\[*n](\(..|\[[^\]]*\]|.))"));
  static const QRegularExpression other_escape(QStringLiteral(R"(\\[&|^%:c0d u])"));
  QString text;
  for (QString line : QString::fromUtf8(source).split(u'\n')) {
    if (line.startsWith(u'.') || line.startsWith(u'\'')) continue;
    line.replace(font_change, QString())
        .replace(string_or_number, QString())
        .replace(QStringLiteral("\\(lq"), QStringLiteral("“"))
        .replace(QStringLiteral("\\(rq"), QStringLiteral("”"))
        .replace(QStringLiteral("\\-"), QStringLiteral("-"))
        .replace(QStringLiteral("\\e"), QStringLiteral("\\"))
        .replace(other_escape, QString());
    text += line + u'\n';
  }
  return text;
}

// The first lines of the page that hold Han characters, up to about
// `count` characters other than white space: the prose, not the option
// lists between.
QString prose_of(const QString& text, qsizetype count) {
  static const QRegularExpression han(QStringLiteral("\\p{Han}"));
  QString prose;
  qsizetype characters = 0;
  for (const QString& line : text.split(u'\n')) {
    if (characters >= count) break;
    if (!line.contains(han)) continue;
    prose += line + u'\n';
    characters += std::count_if(line.begin(), line.end(), [](QChar c) { return !c.isSpace(); });
  }
  return prose;
}

QString read_prose(const QString& prose_file) {
  if (!prose_file.isEmpty()) {
    QFile file(prose_file);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  QProcess gunzip;
  gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QLatin1String(kManualPage)});
  if (!gunzip.waitForFinished(30'000) || gunzip.exitCode() != 0) return {};
  return prose_of(manual_page_text(gunzip.readAllStandardOutput()), kProseCharacters);
}

// ---------------------------------------------------------------------------
// The kit's figures, from its manifest

struct KitFigures {
  bool ok = false;
  qsizetype slices = 0;
  qint64 bytes = 0;  // every WOFF2 slice
  qsizetype page_slices = 0;
  qint64 page_bytes = 0;  // the WOFF2 slices the prose touches
  bool emoji = false;     // sliced by use as an emoji font
};

// What a page of `page` loads is asked of the kit's own model of Chromium
// (page_slices), face by face, its slices in the order of the CSS rules.
KitFigures kit_figures(const QString& folder, const std::u32string& page) {
  // The folder holds one kit, whose manifest is named after its CSS.
  const QStringList manifests =
      QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}, QDir::Files);
  if (manifests.size() != 1) return {};
  QFile file(folder + QLatin1Char('/') + manifests.front());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
  KitFigures figures;
  for (const QJsonValue face : manifest[QStringLiteral("faces")].toArray()) {
    std::vector<std::u32string> declared;
    std::vector<qint64> bytes;
    for (const QJsonValue slice : face[QStringLiteral("slices")].toArray()) {
      figures.emoji |= slice[QStringLiteral("label")].toString().startsWith(QLatin1String("emoji-"));
      bytes.push_back(0);
      for (const QJsonValue f : slice[QStringLiteral("files")].toArray())
        if (f[QStringLiteral("path")].toString().endsWith(QLatin1String(".woff2")))
          bytes.back() += f[QStringLiteral("bytes")].toInteger();
      std::u32string points;
      for (const QJsonValue c : slice[QStringLiteral("code_points")].toArray())
        points += static_cast<char32_t>(c.toInteger());
      std::sort(points.begin(), points.end());
      declared.push_back(std::move(points));
    }
    const std::vector<std::u32string_view> views(declared.begin(), declared.end());
    const glyphkiln::PageSlices loaded = glyphkiln::page_slices(views, page);
    for (std::size_t k = 0; k < declared.size(); ++k) {
      ++figures.slices;
      figures.bytes += bytes[k];
      figures.page_slices += loaded.loaded[k] ? 1 : 0;
      figures.page_bytes += loaded.loaded[k] ? bytes[k] : 0;
    }
  }
  figures.ok = figures.slices > 0;
  return figures;
}

// ---------------------------------------------------------------------------

struct Case {
  std::string font;
  std::string slicing;
};

struct Options {
  int runs = 3;
  int jobs = 0;  // 0: the kit's own default, one per core
  long slice_size = 0;  // 0: the kit's own default
  std::string kit = GLYPHKILN_KIT_TOOL;
  QString prose_file;
  std::vector<Case> cases;
};

std::vector<double> seconds_of(const std::vector<ChildRun>& runs,
                               double ChildRun::*field = &ChildRun::seconds) {
  std::vector<double> values;
  for (const ChildRun& run : runs) values.push_back(run.*field);
  return values;
}

double peak_of(const std::vector<ChildRun>& runs) {
  double peak = 0;
  for (const ChildRun& run : runs) peak = std::max(peak, run.peak_rss_mb);
  return peak;
}

bool all_ok(const std::vector<ChildRun>& runs) {
  return std::all_of(runs.begin(), runs.end(), [](const ChildRun& run) { return run.ok; });
}

std::string field(const char* name, double value) {
  return std::string(", \"") + name + "\": " + bench::number(value);
}

std::string field(const char* name, qint64 value) {
  return std::string(", \"") + name + "\": " + std::to_string(value);
}

std::string last_line(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
  return lines.last().toStdString();
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

std::u32string english_page() {
  QFile file(QString::fromLatin1(kEnglishProse));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QList<uint> ucs4 = QString::fromUtf8(file.read(kEnglishCharacters)).toUcs4();
  return std::u32string(ucs4.begin(), ucs4.end());
}

// The English cut of `font` by hb-subset, every layout feature kept, then
// woff2_compress: its WOFF2 size, 0 when either fails.
qint64 english_cut_bytes(const std::string& font, const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const std::string cut = (folder + QStringLiteral("/cut.") + QFileInfo(QString::fromStdString(font)).suffix()).toStdString();
  const ChildRun subset = run_child({"hb-subset", std::string("--unicodes=") + kEnglishCut,
                                     "--layout-features=*", "--output-file=" + cut, font});
  if (!subset.ok) return 0;
  const ChildRun compress = run_child({"woff2_compress", cut});
  const QString woff2 = QString::fromStdString(cut.substr(0, cut.rfind('.')) + ".woff2");
  return compress.ok ? QFileInfo(woff2).size() : 0;
}

// What the English page loads with the kit in `out`, and with the strict kit.
std::string english_fields(const Case& c, const Options& options, const QString& out, const QString& scratch) {
  const std::u32string english = english_page();
  if (english.empty()) return {};
  const KitFigures kit = kit_figures(out, english);
  const QString strict_out = scratch + QStringLiteral("/strict");
  QDir(strict_out).removeRecursively();
  const ChildRun strict = run_child({options.kit, c.font, "--output-dir=" + strict_out.toStdString(),
                                     "--slicing=" + c.slicing, "--strict", "--quiet"});
  const KitFigures strict_kit = strict.ok ? kit_figures(strict_out, english) : KitFigures{};
  const qint64 peer = english_cut_bytes(c.font, scratch + QStringLiteral("/hb-subset"));
  const auto ratio = [&](qint64 bytes) { return peer > 0 ? static_cast<double>(bytes) / static_cast<double>(peer) : 0; };
  std::string extra = field("english_page_slices", static_cast<qint64>(kit.page_slices));
  extra += field("english_page_bytes", kit.page_bytes);
  extra += field("english_cut_bytes", peer);
  extra += field("english_ratio", ratio(kit.page_bytes));
  extra += field("strict_english_page_slices", static_cast<qint64>(strict_kit.page_slices));
  extra += field("strict_english_page_bytes", strict_kit.page_bytes);
  extra += field("strict_english_ratio", ratio(strict_kit.page_bytes));
  return extra;
}

void bench_case(const Case& c, const Options& options, const std::u32string& page,
                const QString& scratch) {
  const QString out = scratch + QStringLiteral("/kit");
  const QString peer = scratch + QStringLiteral("/woff2_compress");
  const QString ext = QFileInfo(QString::fromStdString(c.font)).suffix();
  QDir(peer).removeRecursively();
  QDir().mkpath(peer);
  const QString link = peer + QStringLiteral("/in.") + ext;
  QFile::link(QString::fromStdString(c.font), link);

  std::vector<std::string> kit_argv{options.kit, c.font, "--output-dir=" + out.toStdString(),
                                    "--slicing=" + c.slicing, "--quiet"};
  if (options.jobs > 0) kit_argv.push_back("--jobs=" + std::to_string(options.jobs));
  if (options.slice_size > 0) kit_argv.push_back("--slice-size=" + std::to_string(options.slice_size));
  std::vector<ChildRun> kit_runs, peer_runs;
  for (int round = 0; round < options.runs; ++round) {
    QDir(out).removeRecursively();
    kit_runs.push_back(
        run_child(kit_argv, {}, {.errors = (scratch + QStringLiteral("/kit.err")).toStdString()}));
    QFile::remove(peer + QStringLiteral("/in.woff2"));
    peer_runs.push_back(
        run_child({"woff2_compress", ("in." + ext).toStdString()}, peer.toStdString()));
  }
  const double kit_seconds = bench::median(seconds_of(kit_runs));
  const double peer_seconds = bench::median(seconds_of(peer_runs));
  const qint64 whole = QFileInfo(peer + QStringLiteral("/in.woff2")).size();
  KitFigures kit = kit_figures(out, page);
  if (kit.emoji) kit = kit_figures(out, kEmojiPage);

  std::string extra =
      field("cpu_seconds", bench::median(seconds_of(kit_runs, &ChildRun::cpu_seconds)));
  extra += field("woff2_compress_seconds", peer_seconds);
  extra += field("woff2_compress_cpu_seconds",
                 bench::median(seconds_of(peer_runs, &ChildRun::cpu_seconds)));
  extra += field("woff2_compress_peak_rss_mb", peak_of(peer_runs));
  extra += field("time_ratio", peer_seconds > 0 ? kit_seconds / peer_seconds : 0);
  extra += field("slices", static_cast<qint64>(kit.slices));
  extra += field("slice_bytes", kit.bytes);
  extra += field("woff2_bytes", whole);
  extra += field("bytes_ratio",
                 whole > 0 ? static_cast<double>(kit.bytes) / static_cast<double>(whole) : 0);
  if (c.slicing == "frequency" || kit.emoji) {
    if (kit.emoji)
      extra += field("page_emoji", static_cast<qint64>(std::ranges::count_if(
                                       glyphkiln::text_clusters(kEmojiPage),
                                       [](const std::u32string& cluster) { return cluster != U" "; })));
    else
      extra += field("page_characters",  // distinct
                     static_cast<qint64>(QSet<char32_t>(page.begin(), page.end()).size()));
    extra += field("page_slices", static_cast<qint64>(kit.page_slices));
    extra += field("page_bytes", kit.page_bytes);
    extra +=
        field("page_fraction",
              whole > 0 ? static_cast<double>(kit.page_bytes) / static_cast<double>(whole) : 0);
  }
  // An emoji font draws no English page.
  if ((c.slicing == "script" || c.slicing == "auto") && !kit.emoji)
    extra += english_fields(c, options, out, scratch);
  if (options.slice_size > 0) extra += field("slice_size", static_cast<qint64>(options.slice_size));
  extra += ", \"slicing\": \"" + c.slicing + "\", \"runs\": " + std::to_string(options.runs);
  if (!all_ok(kit_runs)) {
    std::string error = last_line(scratch + "/kit.err");
    if (error.empty()) error = "exit status " + std::to_string(kit_runs.back().status);
    extra += ", \"error\": " + json_string(error);
  }
  extra += std::string(", \"ok\": ") +
           (all_ok(kit_runs) && all_ok(peer_runs) && kit.ok && whole > 0 ? "true" : "false");
  std::printf(
      "{\"bench\": \"kit\", \"font\": \"%s\", \"seconds\": %.4f, \"peak_rss_mb\": %.1f%s}\n",
      bench::base_name(c.font).c_str(), kit_seconds, peak_of(kit_runs), extra.c_str());
  std::fflush(stdout);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--runs" && has_value)
      options.runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--jobs" && has_value)
      options.jobs = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--slice-size" && has_value)
      options.slice_size = std::max(0L, std::atol(argv[++i]));
    else if (arg == "--kit" && has_value)
      options.kit = argv[++i];
    else if (arg == "--prose" && has_value)
      options.prose_file = QString::fromLocal8Bit(argv[++i]);
    else if (const auto equals = arg.rfind('='); equals != std::string::npos)
      options.cases.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
    else
      options.cases.push_back({arg, "auto"});
  }
  if (options.cases.empty())
    options.cases = {{bench_fonts() + "/NotoSansCJKsc-Regular.otf", "frequency"},
                     {bench_fonts() + "/DroidSansFallbackFull.ttf", "frequency"},
                     {"/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", "auto"},
                     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "auto"},
                     {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "auto"},
                     {"/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "auto"},
                     {"/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf", "auto"},
                     {kEmojiFont, "auto"}};
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const QString prose = read_prose(options.prose_file);
  if (prose.isEmpty()) {
    std::fprintf(stderr, "bench_kit: no prose in %s (scripts/install-deps bench installs it)\n",
                 options.prose_file.isEmpty() ? kManualPage : qPrintable(options.prose_file));
    return 1;
  }
  const QList<uint> ucs4 = prose.toUcs4();
  const std::u32string page(ucs4.begin(), ucs4.end());
  const QSet<uint> distinct(ucs4.begin(), ucs4.end());
  std::fprintf(stderr, "bench_kit: the page: %lld characters, %lld distinct\n",
               static_cast<long long>(prose.size()), static_cast<long long>(distinct.size()));

  // Output to memory where there is some, so the disk is not what is measured.
  const QString root =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  QTemporaryDir scratch(root + QStringLiteral("/bench_kit-XXXXXX"));
  if (!scratch.isValid()) return 1;
  for (const Case& c : options.cases) bench_case(c, options, page, scratch.path());
  return 0;
}
