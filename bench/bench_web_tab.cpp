// The Web tab as a user meets it, on the real window:
//   bench_web_tab [FONT FACE] [--runs=N] [--screenshots=DIR]
// (default: the Noto Sans CJK SC face of fonts-noto-cjk). Reports
// - web_plan: the planner alone on the face (median of N), by frequency;
// - web_font_chosen: the font chosen on another tab (opened);
// - web_tab_shown: the Web tab brought into view with that font: its
//   family looked for in its folder, until its plan is shown;
// - web_plan_shown: the slicing changed to frequency in the tab until its
//   table holds the new plan (median of N), and the longest gap between two
//   turns of the window's event loop meanwhile, with the most processor
//   time the window's thread spent between two turns (the most of N);
// - web_fallback_shown: the fallback choice changed (serif, then back to
//   automatic) until the tab shows the fallback face, and a letter typed
//   in the family field until the stack shows it (median of N each): both
//   measure the face on the window's thread;
// - web_kit_event_gap: "Make Web Kit" on the whole face, with the longest
//   gap between two turns of the window's event loop while the progress
//   dialog follows the kit (a timer asks for a turn every 5 ms), the most
//   processor time the window's thread spent between two turns (what the
//   window itself did; the rest of a gap is the wait for a core on a busy
//   machine), and the longest gap over the whole click, folder dialog
//   included; its seconds are the kit's.
// Goals: each plan under 0.1 s, the longest gap under 0.1 s, the fallback
// face under 0.05 s (it is measured at each key typed in the family field).
// With --screenshots (run it under xvfb-run, QT_QPA_PLATFORM=xcb), the
// screen is saved with the tab's plan, with the progress dialog half-way,
// Chromium's shot of the kit's preview page, and the tab once a site of
// three small pages has led a kit, with a page's preload lines.
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_util.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_file.h"
#include "main_window.h"
#include "slice_plan.h"
#include "test_paths.h"

using glyphkiln::bench::seconds_since;
using glyphkiln::bench::thread_cpu_seconds;

using glyphkiln::bench::median;
using glyphkiln::bench::number;
using glyphkiln::bench::report;

namespace {

constexpr int kConvertTab = 2, kWebTab = 4;
constexpr int kSlicingAuto = 0, kSlicingScript = 2, kSlicingFrequency = 3;

struct Options {
  QString font = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
  int face = 2;
  int runs = 5;
  QString screenshots;
};

Options parse(const QStringList& arguments) {
  Options options;
  QStringList positional;
  for (const QString& argument : arguments.mid(1)) {
    if (argument.startsWith(QStringLiteral("--runs=")))
      options.runs = std::max(1, argument.mid(7).toInt());
    else if (argument.startsWith(QStringLiteral("--screenshots=")))
      options.screenshots = argument.mid(14);
    else
      positional << argument;
  }
  if (!positional.isEmpty()) options.font = positional[0];
  options.face = positional.size() > 1 ? positional[1].toInt() : (positional.isEmpty() ? 2 : -1);
  return options;
}


void save_screen(const Options& options, const QString& name) {
  if (options.screenshots.isEmpty()) return;
  // Under a real X server the window paints from expose events, which
  // come in over a few turns of the loop.
  QEventLoop settle;
  QTimer::singleShot(500, &settle, &QEventLoop::quit);
  settle.exec();
  QScreen* screen = QGuiApplication::primaryScreen();
  screen->grabWindow(0).save(options.screenshots + QLatin1Char('/') + name);
}

// The planner alone, as the tab calls it, on the face as the window holds it.
double plan_seconds(const Options& options) {
  auto file = glyphkiln::FontFile::read(options.font);
  if (!file) return -1;
  auto font = file->open(options.face >= 0 ? std::optional<std::uint32_t>(options.face) : std::nullopt);
  if (!font) return -1;
  auto planner = glyphkiln::FontSlicePlanner::open(std::move(font).value());
  if (!planner) return -1;
  glyphkiln::SlicePlanOptions plan_options;
  plan_options.slicing = glyphkiln::Slicing::Frequency;
  std::size_t slices = 0;
  std::vector<double> cpu;
  const double seconds = glyphkiln::bench::median_seconds(options.runs, [&] {
    const double cpu_start = thread_cpu_seconds();
    auto plan = (*planner)->plan(plan_options);
    cpu.push_back(thread_cpu_seconds() - cpu_start);
    slices = plan ? plan->slices.size() : 0;
  });
  report("web_plan", options.font.toStdString(), seconds,
         "\"cpu_seconds\": " + number(median(cpu)) + ", \"slices\": " + std::to_string(slices) +
             ", \"goal_seconds\": 0.1");
  return seconds;
}

// Turns the event loop until `done` holds (or `most_ms` have passed), with
// at least one turn, so that the turn timer measures the gap that ends there.
template <class Done>
void turn_until(Done done, int most_ms = 60'000) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(most_ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The slicing changed to frequency until the table holds its plan, with the
// longest wait between two turns of the window's event loop meanwhile (a
// timer asks for a turn every 5 ms): a plan made on the window's thread is
// one gap as long as the plan.
void plan_shown_seconds(const Options& options, MainWindow& window) {
  auto* slicing = window.findChild<QComboBox*>(QStringLiteral("web_slicing"));
  auto* plan = window.findChild<QTreeWidget*>(QStringLiteral("web_plan"));
  auto* summary = window.findChild<QLabel*>(QStringLiteral("web_plan_summary"));
  const auto shows = [summary](const char* slicing_text) {
    return
        [summary, slicing_text] { return summary->text().contains(QLatin1String(slicing_text)); };
  };
  QElapsedTimer since_turn;
  qint64 longest_ms = 0;
  double cpu_at_turn = 0, longest_busy = 0;
  QTimer turns;
  turns.setInterval(5);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    longest_ms = std::max(longest_ms, since_turn.restart());
    const double cpu = thread_cpu_seconds();
    longest_busy = std::max(longest_busy, cpu - cpu_at_turn);
    cpu_at_turn = cpu;
  });
  std::vector<double> times, cpu, gaps, busy;
  for (int run = 0; run < options.runs; ++run) {
    slicing->setCurrentIndex(kSlicingScript);
    turn_until(shows("(by script)"));
    turns.start();
    since_turn.start();
    longest_ms = 0;
    longest_busy = 0;
    cpu_at_turn = thread_cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    slicing->setCurrentIndex(kSlicingFrequency);
    turn_until(shows("(by frequency)"));
    cpu.push_back(thread_cpu_seconds() - cpu_start);
    times.push_back(seconds_since(start));
    turns.stop();
    gaps.push_back(static_cast<double>(longest_ms) / 1000.0);
    busy.push_back(longest_busy);
  }
  report("web_plan_shown", options.font.toStdString(), median(times),
         "\"cpu_seconds\": " + number(median(cpu)) +
             ", \"rows\": " + std::to_string(plan->topLevelItemCount()) +
             ", \"longest_gap_seconds\": " + number(*std::max_element(gaps.begin(), gaps.end())) +
             ", \"longest_busy_between_turns_seconds\": " +
             number(*std::max_element(busy.begin(), busy.end())) +
             ", \"goal_seconds\": 0.1, \"goal_gap_seconds\": 0.1");
}

// The fallback face is measured on the window's thread as the choice or
// the family changes: each change here returns with the tab showing it.
void fallback_shown_seconds(const Options& options, MainWindow& window) {
  auto* fallback = window.findChild<QComboBox*>(QStringLiteral("web_fallback"));
  auto* family = window.findChild<QLineEdit*>(QStringLiteral("web_family"));
  auto* rules = window.findChild<QTreeWidget*>(QStringLiteral("web_fallback_rules"));
  constexpr int kSerif = 2, kAutomatic = 0;
  std::vector<double> choice_times, family_times;
  const QString own = family->text();
  for (int run = 0; run < options.runs; ++run) {
    for (const int row : {kSerif, kAutomatic}) {
      const auto start = std::chrono::steady_clock::now();
      fallback->setCurrentIndex(row);
      choice_times.push_back(seconds_since(start));
    }
    const auto start = std::chrono::steady_clock::now();
    family->setText(own + QStringLiteral("x"));
    family_times.push_back(seconds_since(start));
    family->setText(own);
  }
  report("web_fallback_shown", options.font.toStdString(), median(choice_times),
         "\"family_typed_seconds\": " + number(median(family_times)) +
             ", \"rules\": " + std::to_string(rules->topLevelItemCount()) +
             ", \"goal_seconds\": 0.05");
}

// Every turn of the event loop while the kit is made; the longest wait
// between two is what a user would feel as the window not answering.
void kit_event_gap(const Options& options, MainWindow& window,
                   glyphkiln::test::DialogDriver& dialogs, const QString& folder) {
  window.findChild<QComboBox*>(QStringLiteral("web_slicing"))->setCurrentIndex(kSlicingAuto);
  auto* plan = window.findChild<QTreeWidget*>(QStringLiteral("web_plan"));
  turn_until([plan] { return plan->topLevelItemCount() > 0; });
  QElapsedTimer since_turn;
  qint64 longest_ms = 0, longest_in_kit_ms = 0, turns_in_kit = 0, gaps_over_goal = 0;
  double cpu_at_turn = thread_cpu_seconds(), longest_busy = 0;
  bool half_way_saved = false, was_in_kit = false;
  QTimer turns;
  turns.setInterval(5);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 gap = since_turn.restart();
    const double cpu = thread_cpu_seconds();
    longest_ms = std::max(longest_ms, gap);
    auto* progress = window.findChild<QProgressDialog*>(QStringLiteral("web_kit_progress"));
    const bool in_kit = progress != nullptr && progress->isVisible();
    if (in_kit && was_in_kit) {
      longest_in_kit_ms = std::max(longest_in_kit_ms, gap);
      ++turns_in_kit;
      if (gap > 100) ++gaps_over_goal;
      longest_busy = std::max(longest_busy, cpu - cpu_at_turn);
    }
    was_in_kit = in_kit;
    cpu_at_turn = cpu;
    if (!half_way_saved && progress && progress->maximum() > 0 &&
        progress->value() >= progress->maximum() / 2) {
      half_way_saved = true;
      save_screen(options, QStringLiteral("web-progress-half-way.png"));
      since_turn.restart();  // the shot is the benchmark's own pause
      cpu_at_turn = thread_cpu_seconds();
    }
  });
  dialogs.answer_folder_dialog(folder);
  since_turn.start();
  turns.start();
  const auto start = std::chrono::steady_clock::now();
  window.findChild<QPushButton*>(QStringLiteral("web_make_button"))->click();
  const double seconds = seconds_since(start);
  turns.stop();
  const QStringList fonts = QDir(folder + QStringLiteral("/fonts")).entryList(QDir::Files);
  report("web_kit_event_gap", options.font.toStdString(), seconds,
         "\"longest_gap_seconds\": " + number(static_cast<double>(longest_in_kit_ms) / 1000.0) +
             ", \"longest_busy_between_turns_seconds\": " + number(longest_busy) +
             ", \"turns\": " + std::to_string(turns_in_kit) +
             ", \"gaps_over_goal\": " + std::to_string(gaps_over_goal) +
             ", \"longest_gap_with_dialogs_seconds\": " +
             number(static_cast<double>(longest_ms) / 1000.0) +
             ", \"files\": " + std::to_string(fonts.size()) + ", \"goal_gap_seconds\": 0.1" +
             ", \"messages\": " + std::to_string(dialogs.messages().size()));
}

void preview_screenshot(const Options& options, const QString& folder) {
  if (options.screenshots.isEmpty()) return;
  // The kit's preview is named after its CSS; the folder holds one kit.
  const QStringList previews = QDir(folder).entryList({QStringLiteral("*-preview.html")}, QDir::Files);
  if (previews.isEmpty()) return;
  const QString& preview = previews.front();
  QTemporaryDir profile;
  QProcess chromium;
  chromium.setStandardOutputFile(QProcess::nullDevice());
  chromium.setStandardErrorFile(QProcess::nullDevice());
  chromium.start(QStringLiteral("/usr/bin/chromium"),
                    {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                     QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                     QStringLiteral("--user-data-dir=") + profile.path(),
                     QStringLiteral("--window-size=1100,1400"),
                     QStringLiteral("--virtual-time-budget=15000"),
                     QStringLiteral("--screenshot=") + options.screenshots +
                         QStringLiteral("/web-preview.png"),
                     QUrl::fromLocalFile(QDir(folder).absoluteFilePath(preview)).toString()});
  chromium.waitForFinished(120'000);
}

// A site of three pages (English, French, Greek) chosen to lead the kit,
// served at a CDN's address, and the kit made: the tab as it then shows
// the preload lines of the Greek page.
void site_screenshot(const Options& options, MainWindow& window,
                     glyphkiln::test::DialogDriver& dialogs) {
  if (options.screenshots.isEmpty()) return;
  QTemporaryDir site, folder;
  const auto write = [&](const QString& name, const char* body) {
    QFile page(site.filePath(name));
    if (page.open(QIODevice::WriteOnly))
      page.write(QByteArray("<!doctype html><meta charset=utf-8><title>Field notes</title>") +
                 body);
  };
  write(QStringLiteral("index.html"),
        "<h1>Field notes</h1><p>Kilns, glazes and the slow craft of firing.</p>");
  write(QStringLiteral("fr.html"), "<p>Les fours, les \xc3\xa9maux et la patience du feu.</p>");
  write(QStringLiteral("el.html"),
        "<p>\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1 "
        "\xce\xba\xcf\x8c\xcf\x83\xce\xbc\xce\xb5</p>");
  window.findChild<QComboBox*>(QStringLiteral("web_site_use"))->setCurrentIndex(1);  // lead
  dialogs.answer_folder_dialog(site.path());
  window.findChild<QAction*>(QStringLiteral("web_site_folder"))->trigger();
  auto* plan = window.findChild<QTreeWidget*>(QStringLiteral("web_plan"));
  turn_until([plan] { return plan->topLevelItemCount() > 0; });
  window.findChild<QLineEdit*>(QStringLiteral("web_served_at"))
      ->setText(QStringLiteral("https://cdn.example.com/kit/"));
  dialogs.answer_folder_dialog(folder.path());
  window.findChild<QPushButton*>(QStringLiteral("web_make_button"))->click();
  // The page with the most lines.
  auto* page = window.findChild<QComboBox*>(QStringLiteral("web_preload_page"));
  auto* links = window.findChild<QPlainTextEdit*>(QStringLiteral("web_preload_links"));
  int most = 0, most_row = 0;
  for (int row = 0; row < page->count(); ++row) {
    page->setCurrentIndex(row);
    if (links->blockCount() > most) most = links->blockCount(), most_row = row;
  }
  page->setCurrentIndex(most_row);
  // The site's first slice in view in the plan's table.
  const QList<QTreeWidgetItem*> site_rows =
      plan->findItems(QStringLiteral("site-1"), Qt::MatchExactly);
  if (!site_rows.isEmpty())
    plan->scrollToItem(site_rows.front(), QAbstractItemView::PositionAtBottom);
  // As tall as the screen, laid out anew, the tab scrolled down to the lines.
  window.resize(window.width(), QGuiApplication::primaryScreen()->availableGeometry().height());
  turn_until([] { return false; }, 300);
  auto* tab = window.findChild<QScrollArea*>(QStringLiteral("web_tab_scroll"));
  tab->verticalScrollBar()->setValue(tab->verticalScrollBar()->maximum());
  save_screen(options, QStringLiteral("web-tab-site.png"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = parse(QCoreApplication::arguments());
  if (!QFileInfo::exists(options.font)) {
    std::fprintf(stderr, "bench_web_tab: %s is missing\n", qPrintable(options.font));
    return 1;
  }
  if (plan_seconds(options) < 0) {
    std::fprintf(stderr, "bench_web_tab: cannot plan %s\n", qPrintable(options.font));
    return 1;
  }
  // glyphkiln-kit found on PATH after a fake file manager, as in the tests.
  glyphkiln::test::FakeOpener opener(QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR));
  glyphkiln::test::DialogDriver dialogs;
  MainWindow window;
  window.resize(900, 900);
  window.show();
  // The font chosen on the Convert tab, which does nothing with it, then
  // the Web tab brought into view: its family looked for in the font's
  // folder and its plan shown.
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
  tabs->setCurrentIndex(kConvertTab);
  if (options.face >= 0) dialogs.answer_face_dialog(options.face);
  const auto chosen = std::chrono::steady_clock::now();
  window.select_font(options.font);
  report("web_font_chosen", options.font.toStdString(), seconds_since(chosen));
  auto* plan = window.findChild<QTreeWidget*>(QStringLiteral("web_plan"));
  const auto plan_shown = [plan] { return plan->topLevelItemCount() > 0; };
  const auto shown = std::chrono::steady_clock::now();
  tabs->setCurrentIndex(kWebTab);
  turn_until(plan_shown);
  report("web_tab_shown", options.font.toStdString(), seconds_since(shown),
         "\"styles\": " +
             std::to_string(window.findChild<QListWidget*>(QStringLiteral("web_styles"))->count()));
  window.findChild<QComboBox*>(QStringLiteral("web_slicing"))->setCurrentIndex(kSlicingAuto);
  turn_until(plan_shown);
  save_screen(options, QStringLiteral("web-tab-plan.png"));
  plan_shown_seconds(options, window);
  fallback_shown_seconds(options, window);

  QTemporaryDir folder;
  kit_event_gap(options, window, dialogs, folder.path());
  preview_screenshot(options, folder.path());
  site_screenshot(options, window, dialogs);
  return dialogs.messages().isEmpty() ? 0 : 1;
}
