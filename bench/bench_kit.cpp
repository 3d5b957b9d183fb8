// The web font kit beside woff2_compress of the whole font, one JSON line
// per font, then what each page of a site loads with and without --site,
// one JSON line per page:
//   bench_kit [--runs N] [--jobs N] [--slice-size B] [--kit PROGRAM] [--prose FILE]
//             [--site-only] [FONT=SLICING...]
// FONT=SLICING defaults to the Noto Sans CJK SC face and
// DroidSansFallbackFull in $BENCHFONTS (default /tmp/benchfonts, made by
// bench/peers/prepare_fonts.py) by frequency, then Open Sans, DejaVu Sans,
// Noto Sans, Lato, Linux Libertine O and Noto Color Emoji by auto. Fonts
// named are measured without the site; --site-only measures the site alone.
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
//
// The site is five zh_CN manual pages of manpages-zh (ls, cp, chmod, find,
// bash; about 800 distinct Han characters), rendered at run time by
// `groff -Thtml` into US-ASCII pages of numeric entities, as a generated
// site serves them. The Noto Sans CJK SC face of the system's collection is
// made into a kit without --site and one with --site=<the pages>, in
// alternating rounds. Each page's text is read as the kit reads it
// (read_site_text), and page_slices gives the WOFF2 bytes and slices it
// loads of each kit; the goal (bench/compare.py kit judges it) is at most
// a third of the bytes with --site. "missing" counts the page's clusters
// the --site kit serves in no slice though the font has their glyphs
// (those the manifest lists as lacking, and white space, are the
// browser's to draw with another font): it must be 0. "seconds" and
// "peak_rss_mb" are the --site kit's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
#include "page_text.h"

using glyphkiln::PageSlices;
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

// One face of a kit as its manifest gives it.
struct FaceSlices {
  std::vector<std::u32string> declared;  // each slice's code points, ascending, in rule order
  std::vector<qint64> bytes;             // each slice's WOFF2
  std::vector<QString> labels;
  QHash<QString, QSet<char32_t>> lacking;  // by page, as the kit named it
};

// The faces of the one kit in `folder`, whose manifest is named after its
// CSS; empty when there is none.
std::vector<FaceSlices> read_kit(const QString& folder) {
  const QStringList manifests =
      QDir(folder).entryList({QStringLiteral("*.glyphkiln-kit.json")}, QDir::Files);
  if (manifests.size() != 1) return {};
  QFile file(folder + QLatin1Char('/') + manifests.front());
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
  std::vector<FaceSlices> faces;
  for (const QJsonValue face : manifest[QStringLiteral("faces")].toArray()) {
    FaceSlices& slices = faces.emplace_back();
    for (const QJsonValue slice : face[QStringLiteral("slices")].toArray()) {
      slices.labels.push_back(slice[QStringLiteral("label")].toString());
      slices.bytes.push_back(0);
      for (const QJsonValue f : slice[QStringLiteral("files")].toArray())
        if (f[QStringLiteral("path")].toString().endsWith(QLatin1String(".woff2")))
          slices.bytes.back() += f[QStringLiteral("bytes")].toInteger();
      std::u32string points;
      for (const QJsonValue c : slice[QStringLiteral("code_points")].toArray())
        points += static_cast<char32_t>(c.toInteger());
      std::sort(points.begin(), points.end());
      slices.declared.push_back(std::move(points));
    }
    for (const QJsonValue lack : face[QStringLiteral("lacking")].toArray()) {
      QSet<char32_t>& points = slices.lacking[lack[QStringLiteral("page")].toString()];
      for (const QJsonValue c : lack[QStringLiteral("code_points")].toArray())
        points.insert(static_cast<char32_t>(c.toInteger()));
    }
  }
  return faces;
}

// What a page of `page` loads is asked of the kit's own model of Chromium
// (page_slices), face by face, its slices in the order of the CSS rules.
PageSlices loaded_by(const FaceSlices& face, std::u32string_view page) {
  const std::vector<std::u32string_view> views(face.declared.begin(), face.declared.end());
  return glyphkiln::page_slices(views, page);
}

// What `page` loads of the kit in `folder`, its faces together.
KitFigures kit_figures(const QString& folder, const std::u32string& page) {
  KitFigures figures;
  for (const FaceSlices& face : read_kit(folder)) {
    const PageSlices loaded = loaded_by(face, page);
    for (std::size_t k = 0; k < face.declared.size(); ++k) {
      figures.emoji |= face.labels[k].startsWith(QLatin1String("emoji-"));
      ++figures.slices;
      figures.bytes += face.bytes[k];
      figures.page_slices += loaded.loaded[k] ? 1 : 0;
      figures.page_bytes += loaded.loaded[k] ? face.bytes[k] : 0;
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
  bool site = true;   // measure the site's pages
  bool fonts = true;  // measure the fonts in `cases`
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

std::vector<std::string> kit_arguments(const Options& options, const std::string& font,
                                       const QString& out) {
  std::vector<std::string> argv{options.kit, font, "--output-dir=" + out.toStdString(), "--quiet"};
  if (options.jobs > 0) argv.push_back("--jobs=" + std::to_string(options.jobs));
  if (options.slice_size > 0) argv.push_back("--slice-size=" + std::to_string(options.slice_size));
  return argv;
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

  std::vector<std::string> kit_argv = kit_arguments(options, c.font, out);
  kit_argv.push_back("--slicing=" + c.slicing);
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

// ---------------------------------------------------------------------------
// A site's pages, with and without --site

// The pages of a site of Chinese manuals: HTML as groff writes it, US-ASCII
// with every other character a numeric entity, as many a generated site
// is. About 800 distinct Han characters in all.
const char* const kSitePages[] = {"ls", "cp", "chmod", "find", "bash"};
const char kSiteManuals[] = "/usr/share/man/zh_CN/man1/";
const char kSiteFont[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const int kSiteFace = 2;  // Noto Sans CJK SC, the face the frequency rows slice

// Renders the site's pages into `folder`: an empty string, or why not.
std::string render_site(const QString& folder) {
  for (const char* name : kSitePages) {
    const QString manual =
        QLatin1String(kSiteManuals) + QLatin1String(name) + QStringLiteral(".1.gz");
    QProcess gunzip, groff;
    gunzip.setStandardOutputProcess(&groff);
    groff.setStandardOutputFile(folder + QLatin1Char('/') + QLatin1String(name) +
                                QStringLiteral(".html"));
    // Each Han character is also a warning that troff has no glyph for it.
    groff.setStandardErrorFile(QProcess::nullDevice());
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), manual});
    groff.start(QStringLiteral("groff"),
                {QStringLiteral("-Thtml"), QStringLiteral("-mandoc"), QStringLiteral("-Kutf8")});
    const bool unzipped = gunzip.waitForFinished(30'000) && gunzip.exitCode() == 0;
    const bool rendered = groff.waitForFinished(60'000) &&
                          groff.exitStatus() == QProcess::NormalExit && groff.exitCode() == 0;
    if (!unzipped)
      return "cannot read " + manual.toStdString() + " (scripts/install-deps installs manpages-zh)";
    if (!rendered)
      return "groff -Thtml cannot render " + manual.toStdString() +
             " (scripts/install-deps bench installs groff)";
  }
  return {};
}

bool needs_no_glyph(char32_t c) {
  return QChar::isSpace(c) || QChar::category(c) == QChar::Other_Control ||
         QChar::category(c) == QChar::Other_Format;
}

// What one page loads of one kit, and the clusters it is denied: those no
// slice serves although the font has a glyph for each of their characters.
// The characters the font lacks for the page, by the manifest of a kit made
// with the site (`site_kit`: the kit without it names no pages), are the
// browser's to draw with another font, as are white space and controls,
// which the kit passes over when it looks for lacking characters.
struct SitePageFigures {
  qsizetype slices = 0;
  qsizetype site_slices = 0;  // of those, the ones the site's characters fill
  qint64 bytes = 0;
  std::vector<std::u32string> missing;
};

SitePageFigures site_page_figures(const std::vector<FaceSlices>& kit,
                                  const std::vector<FaceSlices>& site_kit,
                                  const glyphkiln::SiteText& page) {
  SitePageFigures figures;
  for (std::size_t f = 0; f < kit.size() && f < site_kit.size(); ++f) {
    const FaceSlices& face = kit[f];
    const PageSlices loaded = loaded_by(face, page.text);
    for (std::size_t k = 0; k < face.declared.size(); ++k) {
      if (!loaded.loaded[k]) continue;
      ++figures.slices;
      figures.site_slices += face.labels[k].startsWith(QLatin1String("site-")) ? 1 : 0;
      figures.bytes += face.bytes[k];
    }
    const QSet<char32_t> lacking = site_kit[f].lacking.value(page.path);
    for (const std::u32string& cluster : loaded.unserved) {
      const bool excused =
          std::ranges::any_of(cluster, [&](char32_t c) { return lacking.contains(c); }) ||
          std::ranges::all_of(cluster, needs_no_glyph);
      if (!excused) figures.missing.push_back(cluster);
    }
  }
  return figures;
}

std::string shown_clusters(const std::vector<std::u32string>& clusters) {
  QString shown;
  for (std::size_t k = 0; k < std::min<std::size_t>(clusters.size(), 20); ++k)
    shown += QLatin1Char(' ') + QString::fromStdU32String(clusters[k]);
  return shown.toStdString();
}

// One page's fields: what it loads of each kit, and what it is denied.
std::string site_page_fields(const std::vector<FaceSlices>& plain_kit,
                             const std::vector<FaceSlices>& site_kit,
                             const glyphkiln::SiteText& page) {
  const SitePageFigures without = site_page_figures(plain_kit, site_kit, page);
  const SitePageFigures with = site_page_figures(site_kit, site_kit, page);
  const QSet<char32_t> distinct(page.text.begin(), page.text.end());
  const auto drawn = [](char32_t c) { return !needs_no_glyph(c); };
  std::string extra =
      field("page_characters",
            static_cast<qint64>(std::count_if(distinct.begin(), distinct.end(), drawn)));
  extra += field("bytes_without_site", without.bytes);
  extra += field("slices_without_site", static_cast<qint64>(without.slices));
  extra += field("bytes_with_site", with.bytes);
  extra += field("slices_with_site", static_cast<qint64>(with.slices));
  extra += field("site_slices_with_site", static_cast<qint64>(with.site_slices));
  extra += field("ratio", without.bytes > 0
                              ? static_cast<double>(with.bytes) / static_cast<double>(without.bytes)
                              : 0);
  extra += field("missing", static_cast<qint64>(with.missing.size()));
  extra += field("missing_without_site", static_cast<qint64>(without.missing.size()));

  const std::string name = QFileInfo(page.path).fileName().toStdString();
  for (const FaceSlices& face : site_kit)
    if (const QSet<char32_t> lacking = face.lacking.value(page.path); !lacking.isEmpty()) {
      QList<char32_t> sorted(lacking.begin(), lacking.end());
      std::sort(sorted.begin(), sorted.end());
      std::string shown;
      for (const char32_t c : sorted)
        shown += QStringLiteral(" U+%1")
                     .arg(static_cast<uint>(c), 4, 16, QLatin1Char('0'))
                     .toUpper()
                     .toStdString();
      std::fprintf(stderr, "bench_kit: %s: the font lacks%s\n", name.c_str(), shown.c_str());
    }
  if (!with.missing.empty())
    std::fprintf(stderr, "bench_kit: %s misses a glyph the font has with --site:%s\n", name.c_str(),
                 shown_clusters(with.missing).c_str());
  return extra;
}

// The fields every page's line shares: the kits' times and memory.
std::string site_kit_fields(const std::vector<ChildRun>& plain_runs,
                            const std::vector<ChildRun>& site_runs,
                            const std::vector<FaceSlices>& site_kit, int runs) {
  std::string common = field("seconds_without_site", bench::median(seconds_of(plain_runs)));
  common += field("cpu_seconds", bench::median(seconds_of(site_runs, &ChildRun::cpu_seconds)));
  common += field("cpu_seconds_without_site",
                  bench::median(seconds_of(plain_runs, &ChildRun::cpu_seconds)));
  common += field("peak_rss_mb_without_site", peak_of(plain_runs));
  qsizetype site_slices = 0;
  for (const FaceSlices& face : site_kit)
    site_slices += std::ranges::count_if(
        face.labels, [](const QString& label) { return label.startsWith(QLatin1String("site-")); });
  common += field("kit_site_slices", static_cast<qint64>(site_slices));
  return common + ", \"runs\": " + std::to_string(runs) + ", \"ok\": true";
}

// The kit of the Noto face without and with --site=<the site>, in
// alternating rounds; then a line per page: what it loads of each kit.
// False when the site or a kit could not be made.
bool bench_site(const Options& options, const QString& scratch) {
  const QString site = scratch + QStringLiteral("/site");
  QDir().mkpath(site);
  const std::string font_name = bench::base_name(kSiteFont) + "#" + std::to_string(kSiteFace);
  const auto fail = [&](const std::string& error) {
    std::fprintf(stderr, "bench_kit: the site: %s\n", error.c_str());
    std::printf(
        "{\"bench\": \"kit_site\", \"font\": \"%s\", \"seconds\": 0, \"peak_rss_mb\": 0, "
        "\"error\": %s, \"ok\": false}\n",
        font_name.c_str(), json_string(error).c_str());
    std::fflush(stdout);
    return false;
  };
  if (const std::string error = render_site(site); !error.empty()) return fail(error);
  const auto pages = glyphkiln::read_site_text({site});
  if (!pages) return fail(pages.reason());
  QSet<char32_t> characters;
  for (const glyphkiln::SiteText& page : *pages)
    for (const char32_t c : page.text)
      if (!needs_no_glyph(c)) characters.insert(c);
  std::fprintf(stderr, "bench_kit: the site: %zu pages, %lld distinct characters\n", pages->size(),
               static_cast<long long>(characters.size()));

  const QString plain_out = scratch + QStringLiteral("/kit-without-site");
  const QString site_out = scratch + QStringLiteral("/kit-with-site");
  std::vector<std::string> plain_argv = kit_arguments(options, kSiteFont, plain_out);
  plain_argv.push_back("--face-index=" + std::to_string(kSiteFace));
  std::vector<std::string> site_argv = kit_arguments(options, kSiteFont, site_out);
  site_argv.push_back("--face-index=" + std::to_string(kSiteFace));
  site_argv.push_back("--site=" + site.toStdString());
  const std::string errors = (scratch + QStringLiteral("/kit.err")).toStdString();
  std::vector<ChildRun> plain_runs, site_runs;
  for (int round = 0; round < options.runs && all_ok(plain_runs) && all_ok(site_runs); ++round) {
    QDir(plain_out).removeRecursively();
    plain_runs.push_back(run_child(plain_argv, {}, {.errors = errors}));
    if (!plain_runs.back().ok) break;
    QDir(site_out).removeRecursively();
    site_runs.push_back(run_child(site_argv, {}, {.errors = errors}));
  }
  if (!all_ok(plain_runs) || !all_ok(site_runs)) {
    const std::string error = last_line(QString::fromStdString(errors));
    return fail(error.empty() ? "the kit failed" : error);
  }
  const std::vector<FaceSlices> plain_kit = read_kit(plain_out);
  const std::vector<FaceSlices> site_kit = read_kit(site_out);
  if (plain_kit.empty() || site_kit.empty()) return fail("a kit has no manifest");

  const std::string common = site_kit_fields(plain_runs, site_runs, site_kit, options.runs);
  for (const glyphkiln::SiteText& page : *pages) {
    const std::string extra = site_page_fields(plain_kit, site_kit, page);
    std::printf(
        "{\"bench\": \"kit_site\", \"font\": \"%s\", \"page\": %s, \"seconds\": %.4f, "
        "\"peak_rss_mb\": %.1f%s%s}\n",
        font_name.c_str(), json_string(QFileInfo(page.path).fileName().toStdString()).c_str(),
        bench::median(seconds_of(site_runs)), peak_of(site_runs), extra.c_str(), common.c_str());
  }
  std::fflush(stdout);
  return true;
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
    else if (arg == "--site-only")
      options.fonts = false;
    else if (const auto equals = arg.rfind('='); equals != std::string::npos)
      options.cases.push_back({arg.substr(0, equals), arg.substr(equals + 1)});
    else
      options.cases.push_back({arg, "auto"});
  }
  // Fonts named on the command line are measured alone.
  if (!options.cases.empty()) options.site = !options.fonts;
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

// A line per font; false when the prose cannot be read.
bool bench_font_cases(const Options& options, const QString& scratch) {
  const QString prose = read_prose(options.prose_file);
  if (prose.isEmpty()) {
    std::fprintf(stderr, "bench_kit: no prose in %s (scripts/install-deps bench installs it)\n",
                 options.prose_file.isEmpty() ? kManualPage : qPrintable(options.prose_file));
    return false;
  }
  const QList<uint> ucs4 = prose.toUcs4();
  const std::u32string page(ucs4.begin(), ucs4.end());
  const QSet<uint> distinct(ucs4.begin(), ucs4.end());
  std::fprintf(stderr, "bench_kit: the page: %lld characters, %lld distinct\n",
               static_cast<long long>(prose.size()), static_cast<long long>(distinct.size()));
  for (const Case& c : options.cases) bench_case(c, options, page, scratch);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  // Output to memory where there is some, so the disk is not what is measured.
  const QString root =
      QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  QTemporaryDir scratch(root + QStringLiteral("/bench_kit-XXXXXX"));
  if (!scratch.isValid()) return 1;
  if (options.fonts && !bench_font_cases(options, scratch.path())) return 1;
  if (options.site && !bench_site(options, scratch.path())) return 1;
  return 0;
}
