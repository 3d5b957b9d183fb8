// The glyph table as a user meets it, on the real window offscreen:
//   bench_glyph_table FONT [RUNS]
// chooses FONT through the window's own file dialog, then RUNS times presses
// "Load Glyphs" and paints the table once (the median is reported as
// glyph_table_load, with the peak memory of the whole process after the
// loads), then pages through the whole table, painting each page, and
// reports the slowest page as glyph_table_page_max, then types each kind of
// search query into the Export tab's search field, RUNS times, and reports
// the median from the text set to the match selected (and the first run) as
// glyph_search_<kind>, and last the median time of a letter typed in the
// table while a found glyph's Icon cell is current, as
// glyph_table_key_after_search.
// One font per process, so that the peak memory is that font's.
#include <time.h>
#include <unistd.h>

#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dialog_driver.h"
#include "glyph_search_box.h"
#include "main_window.h"

using glyphkiln::bench::seconds_since;
using glyphkiln::bench::thread_cpu_seconds;

using glyphkiln::bench::median;
using glyphkiln::bench::number;
using glyphkiln::bench::report;

namespace {


// Resident memory now, beside the peak that bench_util reports.
double current_rss_mb() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

struct PageTimes {
  std::vector<double> wall;
  std::vector<double> cpu;
};

// Pages down from the top until the scroll bar stops moving, painting the
// visible rows after each step; gives every page's paint time.
PageTimes page_times(QTableView* table) {
  // The scroll range follows the new rows only once the view has laid itself
  // out again, which it does from the event loop.
  QCoreApplication::processEvents();
  QScrollBar* bar = table->verticalScrollBar();
  bar->setValue(bar->minimum());
  PageTimes times;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    (void)table->viewport()->grab();
    times.wall.push_back(seconds_since(start));
    times.cpu.push_back(thread_cpu_seconds() - cpu_start);
    const int before = bar->value();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    if (bar->value() == before) break;
  }
  return times;
}

// One query of each kind the field takes. On a CJK face the Unicode name
// is the slow kind: no glyph name holds it, so every mapped code point's
// name is looked at.
struct SearchKind {
  const char* bench;
  const char* query;
};
constexpr SearchKind kSearches[] = {
    {"glyph_search_character", "永"},
    {"glyph_search_code_point", "U+6C38"},
    {"glyph_search_bare_hex", "6c38"},
    {"glyph_search_glyph_name", "glyph2301"},
    {"glyph_search_unicode_name", "cjk unified ideograph-6c38"},
    {"glyph_search_unicode_word", "snowman"},
    {"glyph_search_no_match", "no such glyph"},
};

void bench_searches(QWidget& window, const std::string& font, int runs) {
  auto* field = window.findChild<QLineEdit*>(QStringLiteral("glyph_search"));
  auto* status = window.findChild<QLabel*>(QStringLiteral("glyph_search_status"));
  auto* box = window.findChild<GlyphSearchBox*>();
  if (field == nullptr || status == nullptr || box == nullptr) {
    std::fprintf(stderr, "bench_glyph_table: the Export tab has no search field\n");
    return;
  }
  for (const SearchKind& kind : kSearches) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < runs; ++run) {
      field->clear();
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = thread_cpu_seconds();
      field->setText(QString::fromUtf8(kind.query));
      box->run_pending_search();  // as Enter, or the pause after the last key
      wall.push_back(seconds_since(start));
      cpu.push_back(thread_cpu_seconds() - cpu_start);
    }
    // The first run of the first text query also loads ICU's name data.
    report(kind.bench, font, median(wall),
           "\"cpu_seconds\": " + number(median(cpu)) + ", \"first_run_seconds\": " +
               number(wall.front()) + ", \"query\": \"" + kind.query + "\", \"status\": \"" +
               status->text().toStdString() + "\", \"runs\": " + std::to_string(runs));
  }
  field->clear();
}

// A letter typed in the table with a found glyph's Icon cell current: the
// view's type-ahead searches the current column, whose display text there
// is the glyph's SVG document.
void bench_key_after_search(QWidget& window, QTableView* table, const std::string& font,
                            int runs) {
  auto* field = window.findChild<QLineEdit*>(QStringLiteral("glyph_search"));
  auto* box = window.findChild<GlyphSearchBox*>();
  if (field == nullptr || box == nullptr) return;
  field->setText(QStringLiteral("A"));
  box->run_pending_search();
  std::vector<double> wall;
  for (int run = 0; run < runs; ++run) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    const auto start = std::chrono::steady_clock::now();
    QApplication::sendEvent(table, &press);
    wall.push_back(seconds_since(start));
  }
  report("glyph_table_key_after_search", font, median(wall),
         "\"column\": " + std::to_string(table->currentIndex().column()) +
             ", \"runs\": " + std::to_string(runs));
  field->clear();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_glyph_table FONT [RUNS]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string font = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  QApplication app(argc, argv);
  MainWindow window;
  window.show();
  auto* table = window.findChild<QTableView*>(QStringLiteral("table_view"));
  auto* load = window.findChild<QPushButton*>(QStringLiteral("load_button"));
  if (table == nullptr || load == nullptr) {
    std::fprintf(stderr, "bench_glyph_table: the Export tab has no table_view or load_button\n");
    return 1;
  }

  glyphkiln::test::DialogDriver dialogs;
  dialogs.answer_file_dialog(QString::fromStdString(font));
  window.openFileDialog();
  if (window.fontPath().isEmpty() || !dialogs.messages().isEmpty()) {
    std::fprintf(stderr, "bench_glyph_table: cannot choose %s\n", font.c_str());
    return 1;
  }

  const double rss_before = current_rss_mb();
  std::vector<double> loads;
  std::vector<double> cpu;
  std::vector<double> paints;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    load->click();
    const double loaded = seconds_since(start);
    (void)table->grab();
    loads.push_back(seconds_since(start));
    cpu.push_back(thread_cpu_seconds() - cpu_start);
    paints.push_back(seconds_since(start) - loaded);
  }
  report("glyph_table_load", font, median(loads),
         "\"cpu_seconds\": " + number(median(cpu)) + ", \"first_paint_seconds\": " +
             number(median(paints)) + ", \"rows\": " + std::to_string(table->model()->rowCount()) +
             ", \"rss_before_load_mb\": " + number(rss_before) + ", \"rss_after_load_mb\": " +
             number(current_rss_mb()) + ", \"runs\": " + std::to_string(runs));

  const PageTimes pages = page_times(table);
  std::vector<double> sorted = pages.wall;
  std::sort(sorted.begin(), sorted.end());
  report("glyph_table_page_max", font, sorted.back(),
         "\"cpu_seconds\": " + number(*std::max_element(pages.cpu.begin(), pages.cpu.end())) +
             ", \"p99_seconds\": " + number(sorted[sorted.size() * 99 / 100]) +
             ", \"median_seconds\": " + number(median(pages.wall)) +
             ", \"pages\": " + std::to_string(sorted.size()));

  bench_searches(window, font, runs);
  bench_key_after_search(window, table, font, runs);
  return 0;
}
