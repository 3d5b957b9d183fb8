// The Filter, Convert and Base64 tabs beside the tools a user would run
// instead, one JSON line per measure:
//   bench_file_tools [--runs N] [--only subset|convert|base64] [FONT...]
// FONT defaults to DroidSansFallbackFull.ttf and NotoSansCJKsc-Regular.otf in
// $BENCHFONTS (default /tmp/benchfonts, made by bench/peers/prepare_fonts.py),
// whose text-cjk3500.txt is the subset text.
//
// - subset: glyphkiln-subset, hb-subset and pyftsubset as processes (process
//   start included), interleaved round by round, N runs each.
// - convert: the Convert tab on the real window to WOFF2 (once: quality 11
//   takes minutes on the Noto face) and WOFF (N runs), beside
//   woff2_compress and fontTools' WOFF; sizes of every output.
// - base64: "Get And Copy" on the real window, from the click until the text
//   is shown and on the clipboard, N runs, "ok" when the clipboard holds
//   exactly the file's Base64; beside it the same text set into a stock
//   QTextEdit (the toolkit's defaults) as the yardstick.
// Every measure runs in a process of its own, so its peak memory is its own:
// the tools as themselves, the window cases as this program started again
// with --child.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_util.h"
#include "container.h"
#include "sfnt.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_builder.h"
#include "font_to_base64.h"
#include "main_window.h"

using glyphkiln::bench::ChildRun;
using glyphkiln::bench::run_child;
using glyphkiln::bench::seconds_since;

namespace {

using Clock = std::chrono::steady_clock;

std::string bench_fonts() {
  const char* dir = std::getenv("BENCHFONTS");
  return dir != nullptr ? dir : "/tmp/benchfonts";
}

std::string file_text(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

long long file_size(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).size();
}

double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// ---------------------------------------------------------------------------
// Processes


void report(const std::string& bench, const std::string& tool, const std::string& font,
            const std::vector<ChildRun>& runs, const std::string& extra = {}) {
  std::vector<double> seconds;
  double peak = 0;
  bool ok = true;
  for (const ChildRun& run : runs) {
    seconds.push_back(run.seconds);
    peak = std::max(peak, run.peak_rss_mb);
    ok = ok && run.ok;
  }
  std::printf(
      "{\"bench\": \"%s\", \"tool\": \"%s\", \"font\": \"%s\", \"seconds\": %.4f, "
      "\"peak_rss_mb\": %.1f, \"runs\": %zu, \"ok\": %s%s}\n",
      bench.c_str(), tool.c_str(), glyphkiln::bench::base_name(font).c_str(), median(seconds), peak,
      runs.size(), ok ? "true" : "false", extra.empty() ? "" : (", " + extra).c_str());
  std::fflush(stdout);
}

std::string stem_of(const std::string& font) {
  return QFileInfo(QString::fromStdString(font)).completeBaseName().toStdString();
}

// ---------------------------------------------------------------------------
// subset

// A face like those the fuzzers found in collections: glyph 1 holds 160
// one-point contours whose end points fall one by one (65,534, 65,533, ...),
// a glyph of under a kilobyte. woff2 1.0.2 sizes each contour from the
// 16-bit difference of its end points, so it would see some 65,000 points in
// each and set aside over 100 MB before failing; the glyph check refuses the
// face first. Goal: under 2 s and 300 MB.
glyphkiln::ByteBuffer runaway_face() {
  using namespace glyphkiln;
  test::FontSpec spec = test::simple_font({});
  spec.glyphs.resize(1);
  spec.glyphs.push_back({"A", 500, std::vector<test::Contour>(160, test::Contour{{0, 0}}), {}});
  const ByteBuffer font = test::build_font(spec);
  const SfntDirectory directory = SfntDirectory::parse(font).value();
  std::vector<TableData> tables;
  for (const TableEntry& entry : directory.entries()) {
    const Bytes data = directory.table(font, entry.tag).value();
    tables.push_back({entry.tag, ByteBuffer(data.begin(), data.end())});
  }
  const Bytes loca = directory.table(font, tag("loca")).value();
  const std::size_t glyph = std::size_t{loca[4]} << 24 | std::size_t{loca[5]} << 16 |
                            std::size_t{loca[6]} << 8 | loca[7];  // long offsets
  for (TableData& table : tables) {
    if (table.tag != tag("glyf")) continue;
    for (std::size_t i = 0; i < 160; ++i) {
      const auto end = static_cast<std::uint16_t>(65534 - i);
      table.data[glyph + 10 + 2 * i] = static_cast<std::uint8_t>(end >> 8);
      table.data[glyph + 11 + 2 * i] = static_cast<std::uint8_t>(end);
    }
  }
  return build_sfnt(directory.flavor(), std::move(tables));
}

void bench_runaway_glyph(int runs) {
  const glyphkiln::ByteBuffer face = runaway_face();
  bool refused = false;
  const double seconds = glyphkiln::bench::median_seconds(
      runs, [&] { refused = !glyphkiln::encode_woff2(face); });
  std::printf(
      "{\"bench\": \"convert_woff2_runaway_glyph\", \"tool\": \"glyphkiln\", \"font\": "
      "\"runaway-face\", \"seconds\": %.4f, \"peak_rss_mb\": %.1f, \"input_bytes\": %zu, "
      "\"refused\": %s}\n",
      seconds, glyphkiln::bench::peak_rss_mb(), face.size(), refused ? "true" : "false");
  std::fflush(stdout);
}

void bench_subset(const std::vector<std::string>& fonts, int runs, const std::string& scratch) {
  const std::string text = "--text=" + file_text(bench_fonts() + "/text-cjk3500.txt");
  const std::vector<std::pair<std::string, std::string>> tools = {
      {"glyphkiln-subset", GLYPHKILN_SUBSET_TOOL},
      {"hb-subset", "hb-subset"},
      {"pyftsubset", "pyftsubset"}};
  for (const std::string& font : fonts) {
    const std::string ext = QFileInfo(QString::fromStdString(font)).suffix().toStdString();
    std::map<std::string, std::vector<ChildRun>> results;
    for (int round = 0; round <= runs; ++round) {  // round 0 warms the caches, untimed
      for (const auto& [name, program] : tools) {
        const std::string output = scratch + "/" + name + "-min." + ext;
        std::remove(output.c_str());
        ChildRun run = run_child({program, font, text, "--output-file=" + output});
        if (round > 0) results[name].push_back(run);
      }
    }
    for (const auto& [name, program] : tools) {
      const std::string output = scratch + "/" + name + "-min." + ext;
      report("subset_cjk3500", name, font, results[name],
             "\"output_bytes\": " + std::to_string(file_size(output)));
    }
  }
}

// ---------------------------------------------------------------------------
// convert

const char kFontToolsWoff[] =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "font = TTFont(sys.argv[1])\n"
    "font.flavor = 'woff'\n"
    "font.save(sys.argv[2])\n";

void bench_convert(const std::string& self, const std::vector<std::string>& fonts, int runs,
                   const std::string& scratch) {
  for (const std::string& font : fonts) {
    const std::string stem = stem_of(font);
    const std::string ext = QFileInfo(QString::fromStdString(font)).suffix().toStdString();
    // WOFF2 once each: quality 11 on the Noto face takes a minute or more.
    const std::string ours = scratch + "/ours";
    QDir(QString::fromStdString(ours)).removeRecursively();
    QDir().mkpath(QString::fromStdString(ours));
    run_child({self, "--child", "convert", font, "woff2", ours, "1"}, {}, {.keep_stdout = true});
    const std::string peer = scratch + "/woff2_compress";
    QDir(QString::fromStdString(peer)).removeRecursively();
    QDir().mkpath(QString::fromStdString(peer));
    const std::string link = peer + "/in." + ext;
    if (symlink(font.c_str(), link.c_str()) != 0) std::perror("symlink");
    const ChildRun compress = run_child({"woff2_compress", "in." + ext}, peer);
    report("convert_woff2", "woff2_compress", font, {compress},
           "\"output_bytes\": " + std::to_string(file_size(peer + "/in.woff2")));

    run_child({self, "--child", "convert", font, "woff", ours, std::to_string(runs)}, {}, {.keep_stdout = true});
    std::vector<ChildRun> fonttools;
    const std::string woff = scratch + "/fonttools-" + stem + ".woff";
    for (int round = 0; round < runs; ++round)
      fonttools.push_back(run_child({"/usr/bin/python3", "-c", kFontToolsWoff, font, woff}));
    report("convert_woff", "fontTools", font, fonttools,
           "\"output_bytes\": " + std::to_string(file_size(woff)));
  }
}

// ---------------------------------------------------------------------------
// The window cases, each in a child process of its own

// The window prints its two selection lines on standard output; the JSON
// line goes to the descriptor standard output had before.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(STDOUT_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  void print(const std::string& line) {
    if (write(saved_, line.data(), line.size()) < 0) std::perror("write");
  }

 private:
  int saved_;
};

struct Window {
  glyphkiln::test::DialogDriver dialogs;
  MainWindow window;

  Window(const std::string& font, int tab) {
    window.show();
    window.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(tab);
    dialogs.answer_file_dialog(QString::fromStdString(font));
    window.openFileDialog();
  }
  void click(const char* name) { window.findChild<QPushButton*>(QLatin1String(name))->click(); }
};

std::string json_line(const std::string& bench, const std::string& font, double seconds, double cpu,
                      const std::string& extra) {
  char head[512];
  std::snprintf(head, sizeof head,
                "{\"bench\": \"%s\", \"tool\": \"glyphkiln\", \"font\": \"%s\", \"seconds\": %.4f, "
                "\"cpu_seconds\": %.4f, \"peak_rss_mb\": %.1f",
                bench.c_str(), glyphkiln::bench::base_name(font).c_str(), seconds, cpu,
                glyphkiln::bench::peak_rss_mb());
  return head + extra + "}\n";
}

int child_convert(const std::string& font, const std::string& format, const std::string& folder,
                  int runs) {
  QuietStdout out;
  Window w(font, 2);
  w.window.findChild<QComboBox*>(QStringLiteral("tab3_comboBox"))
      ->setCurrentText(QString::fromStdString(format));
  const std::string output = folder + "/" + stem_of(font) + "." + format;
  std::vector<double> seconds, cpu;
  for (int run = 0; run < runs; ++run) {
    std::remove(output.c_str());
    w.dialogs.answer_folder_dialog(QString::fromStdString(folder));
    const double cpu_start = cpu_seconds();
    const auto start = Clock::now();
    w.click("convert_start_button");
    seconds.push_back(seconds_since(start));
    cpu.push_back(cpu_seconds() - cpu_start);
  }
  const bool ok =
      w.dialogs.messages().isEmpty() && QFileInfo::exists(QString::fromStdString(output));
  out.print(json_line("convert_" + format, font, median(seconds), median(cpu),
                      ", \"output_bytes\": " + std::to_string(file_size(output)) + ", \"runs\": " +
                          std::to_string(runs) + ", \"ok\": " + (ok ? "true" : "false")));
  return ok ? 0 : 1;
}

// From the click until the handler has returned and the window has painted
// the text: what a user waits for.
// `stock`: the same text put by setPlainText() into a QTextEdit with the
// toolkit's defaults, in the place and at the size of the tab's own area, as
// the yardstick.
int child_base64(const std::string& font, int runs, bool stock) {
  QuietStdout out;
  Window w(font, 3);
  auto* area = w.window.findChild<QWidget*>(QStringLiteral("base64_text_edit"));
  const QString text = *glyphkiln::font_to_base64(QString::fromStdString(font));
  QTextEdit* yardstick = nullptr;
  if (stock) {
    yardstick = new QTextEdit(area->parentWidget());
    yardstick->setGeometry(area->geometry());
    area->hide();
    yardstick->show();
  }
  std::vector<double> seconds, cpu;
  for (int run = 0; run < runs; ++run) {
    QApplication::clipboard()->clear();
    if (yardstick != nullptr) yardstick->clear();
    QApplication::processEvents();
    const double cpu_start = cpu_seconds();
    const auto start = Clock::now();
    if (yardstick != nullptr) {
      yardstick->setPlainText(text);
      yardstick->selectAll();
      yardstick->copy();
    } else {
      w.click("base64_get_button");
    }
    QApplication::processEvents();
    w.window.grab();
    seconds.push_back(seconds_since(start));
    cpu.push_back(cpu_seconds() - cpu_start);
  }
  const QString copied = QApplication::clipboard()->text();
  const bool ok = copied == text && !text.isEmpty();
  out.print(json_line(
      stock ? "base64_stock_qtextedit" : "base64_get_and_copy", font, median(seconds), median(cpu),
      ", \"characters\": " + std::to_string(copied.size()) + ", \"runs\": " + std::to_string(runs) +
          ", \"ok\": " + (ok ? "true" : "false")));
  return ok ? 0 : 1;
}

int run_children(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The tab opens the output folder after every conversion; the tests' fake
  // opener first on PATH keeps a real file manager out of the measure.
  glyphkiln::test::FakeOpener opener;
  QApplication app(argc, argv);
  const std::string mode = argv[2];
  if (mode == "convert" && argc == 7)
    return child_convert(argv[3], argv[4], argv[5], std::atoi(argv[6]));
  if ((mode == "base64" || mode == "base64-stock") && argc == 5)
    return child_base64(argv[3], std::atoi(argv[4]), mode == "base64-stock");
  std::fprintf(stderr, "bench_file_tools: unknown child mode\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return run_children(argc, argv);
  int runs = 5;
  std::string only;
  std::vector<std::string> fonts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--only" && i + 1 < argc)
      only = argv[++i];
    else
      fonts.push_back(arg);
  }
  if (fonts.empty())
    fonts = {bench_fonts() + "/DroidSansFallbackFull.ttf",
             bench_fonts() + "/NotoSansCJKsc-Regular.otf"};

  QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/bench_file_tools-XXXXXX"));
  const std::string dir = scratch.path().toStdString();
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;

  // First, while the process is small, so that its peak memory is its own.
  if (only.empty() || only == "runaway") bench_runaway_glyph(runs);
  if (only.empty() || only == "subset") bench_subset(fonts, runs, dir);
  if (only.empty() || only == "convert") bench_convert(self, fonts, runs, dir);
  if (only.empty() || only == "base64")
    for (const std::string& font : fonts)
      for (const char* mode : {"base64", "base64-stock"})
        run_child({self, "--child", mode, font, std::to_string(runs)}, {}, {.keep_stdout = true});
  return 0;
}
