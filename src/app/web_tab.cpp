// The Web tab: the web font kit of the chosen font and the other styles of
// its family, planned in the window before anything is written, then made by
// glyphkiln-kit as a child process while a progress dialog follows it.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "busy_task.h"
#include "data_size.h"
#include "desktop.h"
#include "fallback_faces.h"
#include "font_face_css.h"
#include "kit_documents.h"
#include "main_window.h"
#include "page_text.h"
#include "preload_hints.h"
#include "slice_plan.h"
#include "web_fonts.h"

// A plan made on a worker, for the request it was asked for.
struct WebPlanMade {
  quint64 request = 0;
  glyphkiln::Result<glyphkiln::SlicePlan> plan;
  // A strict plan's estimate beside the default's, 0 for a default plan.
  std::size_t default_bytes = 0;
};
using WebPlanMadePtr = std::shared_ptr<const WebPlanMade>;

// The pages whose characters the kit is limited to, or led by, as read
// once when chosen: the plan is made again at every change of an option.
struct SitePages {
  QStringList paths;  // as chosen: files, or a folder
  // Those of `paths` that are or hold an HTML page: glyphkiln-kit refuses
  // --pages without one.
  QStringList html_paths;
  std::vector<std::u32string> texts;  // each page's text
  std::u32string characters;          // every character of the pages once, ascending
};

// One page of the kit's preload file: the <link> lines for its <head>.
struct PreloadPage {
  QString page;
  QStringList links;
};

// The tab's widgets, and the font its plan and family list were made for.
class WebTab : public QObject {
 public:
  explicit WebTab(QObject* parent) : QObject(parent), plan_watcher(this) {}

  QScrollArea* tab = nullptr;  // the tab, which scrolls `page`
  QWidget* page = nullptr;
  QComboBox* slicing = nullptr;
  QCheckBox* woff = nullptr;
  QCheckBox* strict = nullptr;
  QComboBox* display = nullptr;
  QLineEdit* family = nullptr;
  QPushButton* site_choose = nullptr;
  QComboBox* site_use = nullptr;
  QPushButton* site_clear = nullptr;
  QLabel* site_label = nullptr;
  QComboBox* fallback = nullptr;
  QLabel* fallback_file_label = nullptr;
  QLineEdit* family_stack = nullptr;
  QPushButton* copy_stack = nullptr;
  QLabel* fallback_note = nullptr;
  QTreeWidget* fallback_rules = nullptr;
  QLineEdit* served_at = nullptr;
  QListWidget* styles = nullptr;
  QLabel* plan_summary = nullptr;
  QTreeWidget* plan = nullptr;
  QPushButton* copy_css = nullptr;
  QPushButton* preview = nullptr;
  QLabel* result = nullptr;
  QWidget* preload = nullptr;  // the preload section, shown for a kit made with pages
  QComboBox* preload_page = nullptr;
  QPlainTextEdit* preload_links = nullptr;

  // What the tab shows: the font's path and face, the font and the
  // planner's view of it (none when the planner cannot read the font).
  QString path;
  std::optional<std::uint32_t> face;
  glyphkiln::FontPtr font;
  std::shared_ptr<const glyphkiln::FontSlicePlanner> planned;
  // The plan is made on a worker, one at a time: the table waits for the
  // latest request; a plan made for an earlier one is dropped, and the
  // latest is asked for then.
  quint64 plan_request = 0;
  bool planning = false;
  QFutureWatcher<WebPlanMadePtr> plan_watcher;
  QString own_family;  // as the kit's CSS names it when no family is given
  // The fallback choice in force: the combo box's row, and the font file
  // measured when that row is "Font file…". The row is the one before the
  // file dialog while it is open, so that Cancel can go back to it.
  int fallback_row = 0;
  QString fallback_file;
  // The last kit this tab made, for "Copy CSS" and "Open Preview".
  QString kit_folder;
  QString kit_css;
  // The site's pages chosen, none when the kit takes the whole font as it
  // is; shared with the worker that plans.
  std::shared_ptr<const SitePages> site;
  // The last kit's preload lines, page by page.
  QList<PreloadPage> preload_pages;
};

namespace {

// Long range lists (a slice of Han ideographs has hundreds) are cut in the
// table; the whole list is the cell's tool tip.
constexpr int kRangesShown = 60;
constexpr int kSampleCharacters = 12;
// The summary's lines of pairs given up; the rest are in its tooltip.
constexpr qsizetype kGivenUpShown = 2;

// A combo box's choices as it lists them, and the kit's names for them.
struct MenuChoice {
  const char* label;
  const char* name;
};
constexpr MenuChoice kSlicingChoices[] = {{QT_TRANSLATE_NOOP("MainWindow", "Automatic"), "auto"},
                                          {QT_TRANSLATE_NOOP("MainWindow", "One file"), "none"},
                                          {QT_TRANSLATE_NOOP("MainWindow", "By script"), "script"},
                                          {QT_TRANSLATE_NOOP("MainWindow", "By frequency"), "frequency"}};
constexpr const char* kDisplays[] = {"swap", "block", "fallback", "optional", "auto"};

// The fallback choices, with fallback_choice_text's words; the last row
// asks for a font file.
constexpr MenuChoice kFallbackChoices[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Automatic (from the font)"), "auto"},
    {QT_TRANSLATE_NOOP("MainWindow", "Sans-serif"), "sans"},
    {QT_TRANSLATE_NOOP("MainWindow", "Serif"), "serif"},
    {QT_TRANSLATE_NOOP("MainWindow", "Monospace"), "mono"},
    {QT_TRANSLATE_NOOP("MainWindow", "None"), "none"},
    {QT_TRANSLATE_NOOP("MainWindow", "Font file…"), "file"}};
constexpr int kNoFallbackRow = 4;
constexpr int kFallbackFileRow = static_cast<int>(std::size(kFallbackChoices)) - 1;

QString size_text(std::size_t bytes) {
  return glyphkiln::data_size_text(bytes, QLocale());
}

QString slicing_text(glyphkiln::Slicing slicing) {
  const QString name = QLatin1String(glyphkiln::slicing_name(slicing));
  for (const MenuChoice& choice : kSlicingChoices)
    if (name == QLatin1String(choice.name)) return MainWindow::tr(choice.label).toLower();
  return name;
}

// The fallback choice in force, as the kit takes it.
glyphkiln::FallbackChoice fallback_choice_of(const WebTab& w) {
  if (w.fallback_row == kFallbackFileRow)
    return {glyphkiln::FallbackChoice::Mode::File, w.fallback_file};
  return glyphkiln::fallback_choice_from_text(QLatin1String(kFallbackChoices[w.fallback_row].name));
}

// The family the kit names: the family field's, else the font's own.
QString kit_family(const WebTab& w) {
  const QString asked = w.family->text().trimmed();
  return asked.isEmpty() ? w.own_family : asked;
}

// The fallback face the kit would write for the tab's face, named after
// `family`: the face's descriptors as the kit takes them, before it pins a
// variable font's slices to their default instance.
glyphkiln::Result<glyphkiln::FallbackResult> fallback_of(const WebTab& w, const QString& family) {
  auto descriptors =
      glyphkiln::font_face_descriptors(w.font->sfnt(), w.font->directory(), false, family);
  if (!descriptors) return glyphkiln::Failure{descriptors.reason()};
  return glyphkiln::fallback_face(hb_font_get_face(w.font->hb()), *descriptors,
                                  fallback_choice_of(w));
}

// A fraction as the kit's CSS gives it in a percentage descriptor: these
// are CSS values, so they keep its '.' in every locale.
QString percent_text(double fraction) {
  return QLocale::c().toString(fraction * 100, 'f', 1) + QLatin1Char('%');
}

QTreeWidgetItem* fallback_rule_row(const glyphkiln::FallbackRule& rule) {
  auto* row = new QTreeWidgetItem;
  row->setText(0, rule.measured);
  row->setText(1, rule.local_names.join(QStringLiteral(", ")));
  row->setToolTip(1, row->text(1));
  const double values[] = {rule.overrides.size_adjust, rule.overrides.ascent, rule.overrides.descent,
                           rule.overrides.line_gap};
  for (int column = 2; column < 6; ++column) {
    row->setText(column, percent_text(values[column - 2]));
    row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  }
  row->setText(6, rule.unicode_range);
  return row;
}

QTreeWidgetItem* plan_row(const glyphkiln::PlannedSlice& slice, QTreeWidget* parent) {
  const QString ranges = glyphkiln::unicode_range_text(slice.code_points);
  auto* row = new QTreeWidgetItem(parent);
  row->setText(0, QString::fromStdString(slice.label));
  row->setText(1, QString::number(slice.code_points.size()));
  row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  row->setText(2, ranges.size() > kRangesShown ? ranges.left(kRangesShown) + QStringLiteral("…")
                                               : ranges);
  if (ranges.size() > kRangesShown) row->setToolTip(2, ranges);
  row->setText(3, glyphkiln::sample_text(slice.code_points, kSampleCharacters));
  row->setText(4, QStringLiteral("~") + size_text(slice.estimated_bytes));
  row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

// --- a site's characters and its pages' preload lines -------------------------

// How the kit takes the chosen pages' characters, by the row of the combo
// box: the kit's option, given once per chosen path.
constexpr MenuChoice kSiteUses[] = {
    {QT_TRANSLATE_NOOP("MainWindow", "Limit to them"), "--text-from="},
    {QT_TRANSLATE_NOOP("MainWindow", "Let them lead"), "--site="}};
constexpr int kSiteLeads = 1;

// What the page reader sees, said beside every way of choosing pages: a
// user who fills a page from a script would otherwise lose those letters.
const char* const kSiteUnseen = QT_TRANSLATE_NOOP(
    "MainWindow", "Text that a style sheet's content: or a script adds is not seen.");

// The pages under `paths`, read as glyphkiln-kit reads them. Control
// characters (line breaks, tabs) are no part of any slice.
glyphkiln::Result<SitePages> read_site_pages(const QStringList& paths) {
  auto read = glyphkiln::read_site_text(paths);
  if (!read) return glyphkiln::Failure{read.reason()};
  if (read->empty()) return glyphkiln::Failure{"no HTML, Markdown or text file is there"};
  SitePages site{paths, {}, {}, {}};
  for (const QString& path : paths) {
    const QString folder = path + QLatin1Char('/');
    if (std::any_of(read->begin(), read->end(), [&](const glyphkiln::SiteText& page) {
          return page.html && (page.path == path || page.path.startsWith(folder));
        }))
      site.html_paths << path;
  }
  for (glyphkiln::SiteText& page : std::move(read).value()) {
    site.characters += page.text;
    site.texts.push_back(std::move(page.text));
  }
  std::u32string& characters = site.characters;
  std::sort(characters.begin(), characters.end());
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  std::erase_if(characters, [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); });
  return site;
}

// "3 pages, 1,204 characters".
QString site_pages_text(const SitePages& site) {
  const QLocale locale;
  const QString pages =
      site.texts.size() == 1
          ? MainWindow::tr("1 page")
          : MainWindow::tr("%1 pages").arg(locale.toString(qulonglong(site.texts.size())));
  const QString characters = site.characters.size() == 1
                                 ? MainWindow::tr("1 character")
                                 : MainWindow::tr("%1 characters")
                                       .arg(locale.toString(qulonglong(site.characters.size())));
  return pages + QStringLiteral(", ") + characters;
}

// The options the site choice adds to the kit's command: its characters,
// and preload lines for its HTML pages at the address the kit is served at.
QStringList site_arguments(const WebTab& w) {
  if (!w.site) return {};
  QStringList arguments;
  const QString option = QLatin1String(kSiteUses[w.site_use->currentIndex()].name);
  for (const QString& path : w.site->paths) arguments << option + path;
  for (const QString& path : w.site->html_paths) arguments << QStringLiteral("--pages=") + path;
  const QString base = w.served_at->text().trimmed();
  if (!w.site->html_paths.isEmpty() && !base.isEmpty())
    arguments << QStringLiteral("--base-url=") + base;
  return arguments;
}

// The pages of a preload file and their <link> lines. The file is the
// kit's, but it lies in a folder the user can edit: anything but the
// expected shape gives no pages, and a page without a name is passed over.
QList<PreloadPage> read_preload_pages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QJsonValue pages =
      QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("pages"));
  QList<PreloadPage> read;
  for (const QJsonValue entry : pages.toArray()) {
    const QJsonObject page = entry.toObject();
    PreloadPage shown{page.value(QLatin1String("page")).toString(), {}};
    if (shown.page.isEmpty()) continue;
    for (const QJsonValue link : page.value(QLatin1String("links")).toArray())
      if (link.isString()) shown.links << link.toString();
    read << shown;
  }
  return read;
}

// --- running glyphkiln-kit ------------------------------------------------------

// Cancel asks the kit to stop (SIGTERM): it starts no new slice, lets the
// slices under way finish (the WOFF2 encoder cannot be interrupted),
// removes the files it wrote and exits 3, so the folder keeps to the kit's
// one policy. Only a kit still running this long after is killed, and then
// cannot clean up. Each of its workers finishes one slice first: on an idle
// core the longest, a large CJK slice, takes about 3 s (2 s of WOFF2 at
// quality 10, see woff2_quality in web_kit.cpp, and the subsetting), but
// the kit runs at niceness 10, which leaves it a tenth of a core beside a
// busy program (scheduler weights 110 and 1,024): on a shared two-core
// machine the Noto Sans CJK SC kit took 3 to 12 s to stop.
constexpr int kKitStopGraceMs = 30'000;

// How glyphkiln-kit says it was interrupted (its --help lists the codes).
constexpr int kKitExitInterrupted = 3;

struct KitRun {
  enum class End { Written, Failed, Cancelled };
  End end = End::Failed;
  QString summary;  // the kit's summary line, without its prefix
  QString reason;   // why it failed
  QStringList warnings;
};

// The kit as a child process, followed in a modal progress dialog. The
// window's event loop runs meanwhile, so it keeps painting; the dialog keeps
// the user's input away from it. After Cancel the dialog stays, saying the
// kit is stopping, until the kit has ended.
class KitChild {
 public:
  KitChild(QWidget* parent, const QString& title)
      : dialog_(MainWindow::tr("Reading the fonts and planning the slices…"),
                MainWindow::tr("Cancel"), 0, 0, parent) {
    dialog_.setObjectName(QStringLiteral("web_kit_progress"));
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumDuration(0);
    dialog_.setMinimumWidth(420);
    QObject::connect(&process_, &QProcess::readyReadStandardError, &dialog_,
                     [this] { read_errors(); });
    // The dialog would hide itself on Cancel; it stays up while the kit
    // stops. Qt makes that connection by name, and only a disconnect by
    // name finds it.
    QObject::disconnect(&dialog_, SIGNAL(canceled()), &dialog_, SLOT(cancel()));
    QObject::connect(&dialog_, &QProgressDialog::canceled, &dialog_, [this] { stop(); });
    grace_.setSingleShot(true);
    grace_.setInterval(kKitStopGraceMs);
    QObject::connect(&grace_, &QTimer::timeout, &dialog_, [this] {
      killed_ = true;
      process_.kill();
    });
  }

  KitRun run(const QString& tool, const QStringList& arguments) {
    QEventLoop loop;
    QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process_, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
      if (e == QProcess::FailedToStart) loop.quit();
    });
#if defined(Q_OS_UNIX)
    // The kit keeps every core busy for minutes on a CJK face; a lower
    // priority lets the window's thread take a core the moment it has
    // something to paint, while the kit still gets every idle cycle.
    process_.setChildProcessModifier([] { [[maybe_unused]] const int niceness = ::nice(10); });
#endif
    process_.start(tool, arguments);
    dialog_.show();
    loop.exec();
    dialog_.hide();
    read_errors();
    return outcome(tool);
  }

 private:
  void stop() {
    if (cancelled_ || process_.state() == QProcess::NotRunning) return;
    cancelled_ = true;
    // Nothing more to ask for. The button is not removed: its click is
    // what got here.
    for (QPushButton* button : dialog_.findChildren<QPushButton*>()) button->setEnabled(false);
    dialog_.setLabelText(
        MainWindow::tr("Stopping: glyphkiln-kit finishes the slices under way, "
                       "then removes the files it wrote…"));
    process_.terminate();
    grace_.start();
  }

  void read_errors() {
    pending_ += process_.readAllStandardError();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
      const QByteArray line = pending_.left(end);
      pending_.remove(0, end + 1);
      if (auto progress = glyphkiln::parse_kit_progress(line)) {
        dialog_.setMaximum(progress->total);
        dialog_.setValue(progress->done);
        if (!cancelled_)
          dialog_.setLabelText(MainWindow::tr("%1 of %2 slices made — %3")
                                   .arg(progress->done)
                                   .arg(progress->total)
                                   .arg(progress->face));
      } else {
        lines_ << QString::fromUtf8(line).trimmed();
      }
    }
  }

  KitRun outcome(const QString& tool) {
    static const QString prefix = QStringLiteral("glyphkiln-kit: ");
    static const QString warning = prefix + QStringLiteral("warning: ");
    KitRun run;
    for (const QString& line : lines_)
      if (line.startsWith(warning)) run.warnings << line.mid(warning.size());
    // A cancel that came as the kit ended leaves a whole kit: it is taken.
    const bool normal = process_.exitStatus() == QProcess::NormalExit;
    if (cancelled_ && normal && process_.exitCode() == kKitExitInterrupted)
      return run.end = KitRun::End::Cancelled, run;
    if (killed_) {
      // Only the kit knows which files are its own; the window does not
      // guess by the folder's contents.
      run.reason = MainWindow::tr(
                       "glyphkiln-kit did not stop within %1 seconds of Cancel and was "
                       "ended at once, before it could remove the files it had written")
                       .arg(kKitStopGraceMs / 1000);
      return run;
    }
    if (process_.error() == QProcess::FailedToStart) {
      run.reason = MainWindow::tr("%1 could not be started: %2").arg(tool, process_.errorString());
      return run;
    }
    if (process_.exitStatus() == QProcess::CrashExit) {
      run.reason = MainWindow::tr("glyphkiln-kit crashed");
      return run;
    }
    if (process_.exitCode() != 0) {
      run.reason = MainWindow::tr("glyphkiln-kit ended with exit code %1").arg(process_.exitCode());
      for (auto line = lines_.crbegin(); line != lines_.crend(); ++line)
        if (line->startsWith(prefix) && !line->startsWith(warning)) {
          run.reason = line->mid(prefix.size());
          break;
        }
      return run;
    }
    // Line by line: the kit adds lines to its summary (the font-family
    // stack, what was given up, the preload file).
    QStringList summary =
        QString::fromUtf8(process_.readAllStandardOutput()).trimmed().split(u'\n');
    for (QString& line : summary) {
      if (line.startsWith(prefix)) line.remove(0, prefix.size());
      if (!line.isEmpty()) line[0] = line[0].toUpper();
    }
    run.summary = summary.join(u'\n');
    run.end = KitRun::End::Written;
    return run;
  }

  QProcess process_;
  QProgressDialog dialog_;
  QTimer grace_;
  QByteArray pending_;
  QStringList lines_;
  bool cancelled_ = false;
  bool killed_ = false;
};

// Where each kit folder is served, as the user last said: one value per
// folder, under the folder's absolute path (percent-encoded, for QSettings
// reads '/' in a key as a group).
QString served_at_key(const QString& folder) {
  return QStringLiteral("web_kit_served_at/") +
         QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(folder).absoluteFilePath()));
}

QString remembered_base(const QString& folder) {
  return QSettings().value(served_at_key(folder)).toString();
}

void remember_base(const QString& folder, const QString& base) {
  QSettings settings;
  if (base.isEmpty())
    settings.remove(served_at_key(folder));
  else
    settings.setValue(served_at_key(folder), base);
}

// The fallback choice as the last of the tab's options, the font-family
// stack it gives as a result below it, then the fallback face's rules.
void add_fallback_widgets(WebTab& w, QFormLayout& options, QVBoxLayout& layout) {
  auto* choice = new QHBoxLayout;
  w.fallback = new QComboBox(w.page);
  w.fallback->setObjectName(QStringLiteral("web_fallback"));
  for (const MenuChoice& item : kFallbackChoices)
    w.fallback->addItem(MainWindow::tr(item.label), QLatin1String(item.name));
  w.fallback->setToolTip(
      MainWindow::tr("The local fonts a page paints with until the kit's files arrive, scaled "
                     "and given the font's line heights so that no line moves when the font "
                     "comes in."));
  choice->addWidget(w.fallback);
  w.fallback_file_label = new QLabel(w.page);
  w.fallback_file_label->setObjectName(QStringLiteral("web_fallback_file"));
  w.fallback_file_label->setTextFormat(Qt::PlainText);
  // A long path is cut, not a reason for a wider window; its tool tip is whole.
  w.fallback_file_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  choice->addWidget(w.fallback_file_label, 1);
  options.addRow(MainWindow::tr("Fallback:"), choice);

  auto* stack = new QHBoxLayout;
  w.family_stack = new QLineEdit(w.page);
  w.family_stack->setObjectName(QStringLiteral("web_font_family_stack"));
  w.family_stack->setReadOnly(true);
  w.family_stack->setToolTip(MainWindow::tr("The font-family value for a page's CSS: the kit's "
                                            "family, its fallback face, the generic family."));
  stack->addWidget(w.family_stack, 1);
  w.copy_stack = new QPushButton(MainWindow::tr("Copy"), w.page);
  w.copy_stack->setObjectName(QStringLiteral("web_copy_stack_button"));
  stack->addWidget(w.copy_stack);
  options.addRow(MainWindow::tr("font-family:"), stack);

  w.fallback_note = new QLabel(w.page);
  w.fallback_note->setObjectName(QStringLiteral("web_fallback_note"));
  w.fallback_note->setWordWrap(true);
  w.fallback_note->setTextFormat(Qt::PlainText);
  layout.addWidget(w.fallback_note);
  w.fallback_rules = new QTreeWidget(w.page);
  w.fallback_rules->setObjectName(QStringLiteral("web_fallback_rules"));
  w.fallback_rules->setRootIsDecorated(false);
  w.fallback_rules->setUniformRowHeights(true);
  w.fallback_rules->setHeaderLabels(
      {MainWindow::tr("Local font"), MainWindow::tr("local() names"), MainWindow::tr("size-adjust"),
       MainWindow::tr("ascent-override"), MainWindow::tr("descent-override"),
       MainWindow::tr("line-gap-override"), MainWindow::tr("unicode-range")});
  w.fallback_rules->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  w.fallback_rules->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  w.fallback_rules->header()->setStretchLastSection(false);
  w.fallback_rules->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout.addWidget(w.fallback_rules);
}

// The rules' table as tall as its few rows (a fallback face has one rule
// per local font, a handful), hidden without them.
void show_fallback_rules(QTreeWidget& table, const QList<QTreeWidgetItem*>& rows) {
  table.clear();
  table.setVisible(!rows.isEmpty());
  if (rows.isEmpty()) return;
  table.addTopLevelItems(rows);
  // Only a CJK face's rules for its Latin letters have a range.
  table.setColumnHidden(6, std::all_of(rows.begin(), rows.end(), [](const QTreeWidgetItem* row) {
                          return row->text(6).isEmpty();
                        }));
  int height = table.header()->sizeHint().height() + 2 * table.frameWidth();
  for (int row = 0; row < table.topLevelItemCount(); ++row) height += table.sizeHintForRow(row);
  table.setFixedHeight(height);
}

// The site choice, an option row of its own: the button that chooses
// pages (files or a folder), how the kit takes them, Clear, and what was
// chosen.
void add_site_widgets(WebTab& w, QFormLayout& options) {
  auto* row = new QHBoxLayout;
  w.site_choose = new QPushButton(MainWindow::tr("Characters from…"), w.page);
  w.site_choose->setObjectName(QStringLiteral("web_site_choose"));
  w.site_choose->setToolTip(
      MainWindow::tr("The characters of a site's pages: HTML files as a browser reads them, "
                     "Markdown and text files as UTF-8, or every such file in a folder. %1")
          .arg(MainWindow::tr(kSiteUnseen)));
  auto* menu = new QMenu(w.site_choose);
  menu->addAction(MainWindow::tr("Files…"))->setObjectName(QStringLiteral("web_site_files"));
  menu->addAction(MainWindow::tr("Folder…"))->setObjectName(QStringLiteral("web_site_folder"));
  w.site_choose->setMenu(menu);
  row->addWidget(w.site_choose);
  w.site_use = new QComboBox(w.page);
  w.site_use->setObjectName(QStringLiteral("web_site_use"));
  for (const MenuChoice& use : kSiteUses) w.site_use->addItem(MainWindow::tr(use.label));
  w.site_use->setToolTip(
      MainWindow::tr("Limit to them: the kit serves only these characters, and text a page "
                     "gains later falls back to other fonts. Let them lead: the kit keeps the "
                     "whole font, and the pages' characters fill slices of their own, so that "
                     "each page loads few bytes beyond its own characters."));
  row->addWidget(w.site_use);
  w.site_clear = new QPushButton(MainWindow::tr("Clear"), w.page);
  w.site_clear->setObjectName(QStringLiteral("web_site_clear"));
  w.site_clear->setToolTip(MainWindow::tr("The whole font again, as without pages."));
  row->addWidget(w.site_clear);
  w.site_label = new QLabel(w.page);
  w.site_label->setObjectName(QStringLiteral("web_site_label"));
  w.site_label->setTextFormat(Qt::PlainText);
  // As the fallback file's label: a long path is cut, not a wider window.
  w.site_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(w.site_label, 1);
  options.addRow(MainWindow::tr("Site:"), row);
}

// The last kit's preload lines: a page of the site, the <link> lines for
// its <head>, and Copy. Hidden until a kit is made with pages.
void add_preload_widgets(WebTab& w, QVBoxLayout& layout, QPushButton*& copy) {
  w.preload = new QWidget(w.page);
  w.preload->setObjectName(QStringLiteral("web_preload"));
  auto* section = new QVBoxLayout(w.preload);
  section->setContentsMargins(0, 0, 0, 0);
  auto* choice = new QHBoxLayout;
  section->addLayout(choice);
  choice->addWidget(new QLabel(MainWindow::tr("Preload for page:"), w.preload));
  w.preload_page = new QComboBox(w.preload);
  w.preload_page->setObjectName(QStringLiteral("web_preload_page"));
  w.preload_page->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  w.preload_page->setMinimumContentsLength(30);
  choice->addWidget(w.preload_page, 1);
  copy = new QPushButton(MainWindow::tr("Copy"), w.preload);
  copy->setObjectName(QStringLiteral("web_copy_preload_button"));
  choice->addWidget(copy);
  w.preload_links = new QPlainTextEdit(w.preload);
  w.preload_links->setObjectName(QStringLiteral("web_preload_links"));
  w.preload_links->setReadOnly(true);
  w.preload_links->setLineWrapMode(QPlainTextEdit::NoWrap);
  w.preload_links->setToolTip(
      MainWindow::tr("The <link> lines for the page's <head>: the browser fetches the font files "
                     "of the slices the page's text needs before its style sheets ask for them. "
                     "Their addresses are where \"Served at\" said the kit is served. %1")
          .arg(MainWindow::tr(kSiteUnseen)));
  // The kit preloads at most three slices a page: three lines.
  const int line = w.preload_links->fontMetrics().lineSpacing();
  w.preload_links->setFixedHeight(3 * line + 2 * w.preload_links->frameWidth() + 4 +
                                  w.preload_links->horizontalScrollBar()->sizeHint().height());
  section->addWidget(w.preload_links);
  layout.addWidget(w.preload);
  w.preload->hide();
}

// Plans the tab's font with the tab's slicing on a worker of the global
// pool (which the application waits for at exit); the result comes to the
// tab's watcher on the window's thread.
void start_plan(WebTab& w) {
  glyphkiln::SlicePlanOptions options;
  options.slicing = glyphkiln::slicing_from_name(w.slicing->currentData().toString().toStdString())
                        .value_or(glyphkiln::Slicing::Auto);
  options.strict = w.strict->isChecked();
  auto promise = std::make_shared<QPromise<WebPlanMadePtr>>();
  w.plan_watcher.setFuture(promise->future());
  w.planning = true;
  // The pages' text is shared with the worker, which copies it into the
  // options there: a site's text can be megabytes, and the window plans
  // again at every change of an option.
  QThreadPool::globalInstance()->start([promise, planned = w.planned, options, site = w.site,
                                        lead = w.site_use->currentIndex() == kSiteLeads,
                                        request = w.plan_request]() mutable {
    promise->start();
    if (site && lead)
      options.lead_pages = site->texts;
    else if (site)
      options.characters = site->characters;
    WebPlanMade made{request, planned->plan(options), 0};
    if (options.strict && made.plan) {
      glyphkiln::SlicePlanOptions usual = options;
      usual.strict = false;
      if (auto plan = planned->plan(usual))
        for (const glyphkiln::PlannedSlice& slice : plan->slices)
          made.default_bytes += slice.estimated_bytes;
    }
    promise->addResult(std::make_shared<const WebPlanMade>(std::move(made)));
    promise->finish();
  });
}

// The kit the tab's options ask for: the font it shows, then the other
// styles checked.
glyphkiln::WebKitRequest request_of(const WebTab& w, const QString& folder) {
  glyphkiln::WebKitRequest request{{w.path}, w.face, w.slicing->currentData().toString(),
                                   w.woff->isChecked(), w.strict->isChecked(), w.display->currentText(),
                                   w.family->text(), folder};
  request.fallback = glyphkiln::fallback_choice_text(fallback_choice_of(w));
  for (int row = 1; row < w.styles->count(); ++row)
    if (w.styles->item(row)->checkState() == Qt::Checked)
      request.fonts << w.styles->item(row)->data(Qt::UserRole).toString();
  return request;
}

}  // namespace

void MainWindow::initWebUI() {
  web_tab = new WebTab(this);
  WebTab& w = *web_tab;
  // With a site's preload lines below the kit's summary, the tab is taller
  // than a laptop's screen: it scrolls, rather than the window growing
  // past the screen's bottom edge.
  w.tab = new QScrollArea(tabs);
  w.tab->setObjectName(QStringLiteral("web_tab_scroll"));
  w.tab->setFrameShape(QFrame::NoFrame);
  w.tab->setWidgetResizable(true);
  w.page = new QWidget(w.tab);
  auto* layout = new QVBoxLayout(w.page);
  auto* options = new QFormLayout;
  layout->addLayout(options);

  w.slicing = new QComboBox(w.page);
  w.slicing->setObjectName(QStringLiteral("web_slicing"));
  for (const MenuChoice& choice : kSlicingChoices)
    w.slicing->addItem(tr(choice.label), QLatin1String(choice.name));
  options->addRow(tr("Slicing:"), w.slicing);
  w.strict = new QCheckBox(tr("Keep together what the font sets together (larger slices)"), w.page);
  w.strict->setObjectName(QStringLiteral("web_strict"));
  w.strict->setToolTip(tr("Slices the font kerns or joins with each other become one, so that text "
                          "looks as with the whole font in every language."));
  options->addRow(QString(), w.strict);
  w.woff = new QCheckBox(tr("Also WOFF files, for old browsers"), w.page);
  w.woff->setObjectName(QStringLiteral("web_woff"));
  options->addRow(QString(), w.woff);
  w.display = new QComboBox(w.page);
  w.display->setObjectName(QStringLiteral("web_display"));
  for (const char* display : kDisplays) w.display->addItem(QLatin1String(display));
  options->addRow(tr("font-display:"), w.display);
  w.family = new QLineEdit(w.page);
  w.family->setObjectName(QStringLiteral("web_family"));
  options->addRow(tr("Family name:"), w.family);
  add_site_widgets(w, *options);
  add_fallback_widgets(w, *options, *layout);

  layout->addWidget(new QLabel(tr("Styles of the family in the font's folder:"), w.page));
  w.styles = new QListWidget(w.page);
  w.styles->setObjectName(QStringLiteral("web_styles"));
  w.styles->setMaximumHeight(110);
  layout->addWidget(w.styles);

  w.plan_summary = new QLabel(tr("Choose a font to see its plan."), w.page);
  w.plan_summary->setObjectName(QStringLiteral("web_plan_summary"));
  w.plan_summary->setWordWrap(true);
  layout->addWidget(w.plan_summary);
  w.plan = new QTreeWidget(w.page);
  w.plan->setObjectName(QStringLiteral("web_plan"));
  w.plan->setRootIsDecorated(false);
  w.plan->setUniformRowHeights(true);
  w.plan->setHeaderLabels({tr("Slice"), tr("Characters"), tr("Ranges"), tr("Sample"), tr("Size")});
  w.plan->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  w.plan->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  w.plan->header()->setStretchLastSection(false);
  // The tab scrolls at the height its word-wrapped labels prefer, with
  // each widget at its preferred height: the table's (some 200 pixels)
  // would make it scroll in a window that holds it all. It asks for a few
  // rows, and takes the height left over.
  w.plan->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  w.plan->setMinimumHeight(w.plan->header()->sizeHint().height() +
                           4 * w.plan->fontMetrics().lineSpacing() + 2 * w.plan->frameWidth());
  layout->addWidget(w.plan, 1);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  auto* make = new QPushButton(tr("Make Web Kit"), w.page);
  make->setObjectName(QStringLiteral("web_make_button"));
  buttons->addWidget(make);
  w.copy_css = new QPushButton(tr("Copy CSS"), w.page);
  w.copy_css->setObjectName(QStringLiteral("web_copy_css_button"));
  w.copy_css->setToolTip(
      tr("Copies the kit's CSS with its fonts' addresses where \"Served at\" says the kit's "
         "folder is served. Left empty, the addresses are relative to the CSS file (fonts/…): "
         "they hold for the CSS file linked where it lies, not pasted into a page or into "
         "another style sheet."));
  buttons->addWidget(w.copy_css);
  w.preview = new QPushButton(tr("Open Preview"), w.page);
  w.preview->setObjectName(QStringLiteral("web_preview_button"));
  buttons->addWidget(w.preview);
  auto* served = new QFormLayout;
  layout->addLayout(served);
  w.served_at = new QLineEdit(w.page);
  w.served_at->setObjectName(QStringLiteral("web_served_at"));
  w.served_at->setPlaceholderText(tr("/static/fonts/ or https://cdn.example.com/kit/"));
  w.served_at->setToolTip(
      tr("Where the kit's folder will be served, for \"Copy CSS\"; "
         "remembered for each folder a kit is made in."));
  served->addRow(tr("Served at:"), w.served_at);
  w.result = new QLabel(w.page);
  w.result->setObjectName(QStringLiteral("web_result"));
  w.result->setWordWrap(true);
  w.result->setTextFormat(Qt::PlainText);
  w.result->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(w.result);
  QPushButton* copy_preload = nullptr;
  add_preload_widgets(w, *layout, copy_preload);

  connect(w.site_choose->menu()->actions().at(0), &QAction::triggered, this,
          [this] { choose_site_pages(false); });
  connect(w.site_choose->menu()->actions().at(1), &QAction::triggered, this,
          [this] { choose_site_pages(true); });
  connect(w.site_use, &QComboBox::currentIndexChanged, this, [this] {
    if (web_tab->site) show_web_plan();
  });
  connect(w.site_clear, &QPushButton::clicked, this, [this] { show_site_pages(nullptr); });
  connect(w.preload_page, &QComboBox::currentIndexChanged, this, &MainWindow::show_preload_links);
  connect(copy_preload, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(web_tab->preload_links->toPlainText()); });
  connect(w.slicing, &QComboBox::currentIndexChanged, this, &MainWindow::show_web_plan);
  connect(w.strict, &QCheckBox::toggled, this, &MainWindow::show_web_plan);
  connect(&w.plan_watcher, &QFutureWatcher<WebPlanMadePtr>::finished, this,
          &MainWindow::show_made_web_plan);
  connect(w.served_at, &QLineEdit::editingFinished, this, [this] {
    if (!web_tab->kit_folder.isEmpty())
      remember_base(web_tab->kit_folder, web_tab->served_at->text().trimmed());
  });
  connect(w.fallback, &QComboBox::currentIndexChanged, this, [this](int row) {
    // The file row is taken once a file is chosen (choose_web_fallback).
    if (row == kFallbackFileRow) return;
    web_tab->fallback_row = row;
    show_web_fallback();
  });
  connect(w.fallback, &QComboBox::activated, this, &MainWindow::choose_web_fallback);
  connect(w.family, &QLineEdit::textChanged, this, &MainWindow::show_web_fallback);
  connect(w.copy_stack, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(web_tab->family_stack->text()); });
  connect(make, &QPushButton::clicked, this, &MainWindow::make_web_kit);
  connect(w.copy_css, &QPushButton::clicked, this, &MainWindow::copy_web_kit_css);
  connect(w.preview, &QPushButton::clicked, this, &MainWindow::open_web_kit_preview);
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::refresh_web_tab);
  forget_web_kit();
  show_site_pages(nullptr);
  show_web_fallback();
  w.tab->setWidget(w.page);
  tabs->addTab(w.tab, tr("Web"));
}

void MainWindow::forget_web_kit() {
  web_tab->kit_folder.clear();
  web_tab->kit_css.clear();
  web_tab->copy_css->setEnabled(false);
  web_tab->preview->setEnabled(false);
  web_tab->preload_pages.clear();
  show_preload_pages();
}

// The family list and the plan follow the chosen font, worked out when the
// tab is in view: opening a CJK face's tables for the planner is not worth
// doing for a user who never looks at this tab.
void MainWindow::refresh_web_tab() {
  WebTab& w = *web_tab;
  if (tabs->currentWidget() != w.tab || font_path.isEmpty() || !font) return;
  if (w.path == font_path && w.face == font_face) return;
  w.path = font_path;
  w.face = font_face;
  w.font = font;
  w.planned.reset();
  forget_web_kit();
  w.result->clear();
  w.result->setToolTip({});
  if (auto planner = glyphkiln::FontSlicePlanner::open(w.font)) w.planned = std::move(planner).value();
  auto descriptors = glyphkiln::font_face_descriptors(w.font->sfnt(), w.font->directory());
  w.own_family = descriptors ? descriptors->family : QString();
  {
    // Once, below, for a style of the same family leaves the text as it is.
    const QSignalBlocker quiet(w.family);
    w.family->setText(w.own_family);
  }
  show_web_fallback();

  // Reading every font of a folder of CJK collections takes some tenths of
  // a second; the window keeps painting meanwhile.
  const std::vector<glyphkiln::FamilyFont> styles = glyphkiln::run_busy(
      this, tr("Looking for the family's styles…"),
      [source = font_source(), chosen = w.font] { return glyphkiln::family_fonts(source, *chosen); });
  w.styles->clear();
  for (const glyphkiln::FamilyFont& style : styles) {
    QString text = style.style + QStringLiteral(" — ") + QFileInfo(style.path).fileName();
    if (font_face) text += tr(" (face %1)").arg(*font_face);
    auto* item = new QListWidgetItem(text, w.styles);
    item->setData(Qt::UserRole, style.path);
    item->setCheckState(style.chosen ? Qt::Checked : Qt::Unchecked);
    // The chosen font is always in the kit.
    if (style.chosen) item->setFlags(item->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
  }
  show_web_plan();
}

// A CJK face takes a tenth of a second or more to plan, at every change of
// the slicing: the plan is made on a worker and the table says "Planning…"
// meanwhile.
void MainWindow::show_web_plan() {
  WebTab& w = *web_tab;
  ++w.plan_request;
  w.plan->clear();
  if (!w.planned) {
    w.plan_summary->setText(w.path.isEmpty() ? tr("Choose a font to see its plan.")
                                             : tr("The font cannot be read for slicing."));
    return;
  }
  w.plan_summary->setText(tr("Planning…"));
  w.plan_summary->setToolTip({});
  if (!w.planning) start_plan(w);
}

void MainWindow::show_made_web_plan() {
  WebTab& w = *web_tab;
  w.planning = false;
  const QFuture<WebPlanMadePtr> future = w.plan_watcher.future();
  if (future.resultCount() == 0) return;
  const WebPlanMadePtr made = future.result();
  if (made->request != w.plan_request) {
    // The font or the slicing changed meanwhile.
    if (w.planned) start_plan(w);
    return;
  }
  const glyphkiln::Result<glyphkiln::SlicePlan>& plan = made->plan;
  if (!plan) {
    w.plan_summary->setText(failure_message(tr("No plan for this font"),
                                            QString::fromStdString(plan.reason())));
    return;
  }
  std::size_t characters = 0, bytes = 0;
  QList<QTreeWidgetItem*> rows;
  for (const glyphkiln::PlannedSlice& slice : plan->slices) {
    rows << plan_row(slice, nullptr);
    characters += slice.code_points.size() - slice.shared.size();
    bytes += slice.estimated_bytes;
  }
  w.plan->addTopLevelItems(rows);
  const QString slices = plan->slices.size() == 1
                             ? tr("1 slice")
                             : tr("%1 slices").arg(plan->slices.size());
  QString summary = tr("%1 (%2) of %3 characters, about %4 of WOFF2 for this style")
                        .arg(slices, slicing_text(plan->slicing))
                        .arg(characters)
                        .arg(size_text(bytes));
  if (made->default_bytes > 0)
    summary += tr(" (about %1 without keeping pairs together)").arg(size_text(made->default_bytes));
  for (const std::string& warning : plan->warnings)
    summary += QLatin1Char('\n') + tr("Warning: %1").arg(QString::fromStdString(warning));
  // A site's slices beside slices by script give up pairs with most of
  // them (16 lines for Noto Sans led by three pages): past the first few,
  // the lines would push the plan's table and the buttons out of the
  // window, so the whole list is in the tooltip.
  QStringList notes;
  for (const glyphkiln::GivenUpPairs& pairs : plan->given_up)
    notes << tr("Given up: %1").arg(QString::fromStdString(glyphkiln::given_up_text(pairs)));
  for (qsizetype line = 0; line < std::min(notes.size(), kGivenUpShown); ++line)
    summary += QLatin1Char('\n') + notes[line];
  if (notes.size() > kGivenUpShown)
    summary += QLatin1Char('\n') + tr("Given up: %1 more pairs of slices, listed in the tooltip")
                                       .arg(notes.size() - kGivenUpShown);
  // The planner's notes (what it moved, what several slices declare) are
  // many for a font of many scripts: they are a tooltip away.
  for (const std::string& note : plan->notes) notes << QString::fromStdString(note);
  w.plan_summary->setToolTip(notes.join(QLatin1Char('\n')));
  w.plan_summary->setText(summary);
}

// "Font file…" asks for the file each time it is chosen; Cancel leaves the
// choice that was in force, the combo box back on its row.
void MainWindow::choose_web_fallback(int row) {
  WebTab& w = *web_tab;
  if (row != kFallbackFileRow) return;
  const QString folder = w.fallback_file.isEmpty() ? QString() : QFileInfo(w.fallback_file).path();
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Select the fallback font"), folder,
      QStringList{tr("Fonts (*.ttf *.otf *.ttc *.otc)"), tr("All Files (*)")}.join(QStringLiteral(";;")));
  if (path.isEmpty()) {
    const QSignalBlocker quiet(w.fallback);
    w.fallback->setCurrentIndex(w.fallback_row);
    return;
  }
  w.fallback_file = path;
  w.fallback_row = row;
  show_web_fallback();
}

// The fallback face the kit would write for the face the tab shows, under
// the family it would name, with the font-family stack that names it.
void MainWindow::show_web_fallback() {
  WebTab& w = *web_tab;
  const bool file = w.fallback_row == kFallbackFileRow;
  w.fallback_file_label->setText(file ? QDir::toNativeSeparators(w.fallback_file) : QString());
  w.fallback_file_label->setToolTip(w.fallback_file_label->text());
  show_fallback_rules(*w.fallback_rules, {});
  w.family_stack->clear();
  w.copy_stack->setEnabled(false);
  if (!w.font) {
    w.fallback_note->setText(tr("Choose a font to see its fallback face."));
    return;
  }
  const QString family = kit_family(w);
  const glyphkiln::Result<glyphkiln::FallbackResult> fallback = fallback_of(w, family);
  if (!fallback) {
    w.fallback_note->setText(
        failure_message(tr("No fallback face"), QString::fromStdString(fallback.reason())));
    return;
  }
  w.family_stack->setText(glyphkiln::font_family_stack(family, *fallback));
  w.family_stack->setCursorPosition(0);
  w.copy_stack->setEnabled(true);
  if (!fallback->face) {
    // The kit's note names its own option; the tab says it in its words.
    QString note = w.fallback_row == kNoFallbackRow ? tr("No fallback face: none was asked for.")
                                                    : QString::fromStdString(fallback->note);
    if (!note.isEmpty()) note[0] = note[0].toUpper();
    if (!note.endsWith(u'.')) note += u'.';
    w.fallback_note->setText(note);
    return;
  }
  const glyphkiln::FallbackFace& face = *fallback->face;
  QList<QTreeWidgetItem*> rows;
  for (const glyphkiln::FallbackRule& rule : face.rules) rows << fallback_rule_row(rule);
  show_fallback_rules(*w.fallback_rules, rows);
  w.fallback_note->setText(tr("\"%1\": one rule per local font, the widths weighed by %2.")
                               .arg(face.family, face.weights_source));
}

void MainWindow::make_web_kit() {
  if (!font_guard()) return;
  refresh_web_tab();
  WebTab& w = *web_tab;
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Directory"));
  if (folder.isEmpty()) return;
  const QString what = tr("Cannot make the web kit of %1 in %2")
                           .arg(QFileInfo(font_path).fileName(), QDir::toNativeSeparators(folder));
  const QString tool = glyphkiln::find_kit_tool();
  if (tool.isEmpty()) {
    show_message_box(failure_message(
        what, tr("the command glyphkiln-kit is neither beside the program nor on PATH")));
    return;
  }
  const glyphkiln::WebKitRequest request = request_of(w, folder);
  const QString family = request.family.trimmed().isEmpty() ? w.own_family : request.family.trimmed();
  const QString css_name = glyphkiln::css_file_name(family);

  // A folder made before shows where it is served; else the field keeps
  // what the user may have typed for this kit. Before the kit runs: the
  // preload lines take their addresses from it.
  if (const QString base = remembered_base(folder); !base.isEmpty()) w.served_at->setText(base);
  KitChild child(this, tr("Making the web kit…"));
  const QStringList site = site_arguments(w);
  QStringList arguments = glyphkiln::kit_arguments(request);
  // Before the "--" that ends the options.
  const qsizetype options_end = arguments.indexOf(QStringLiteral("--"));
  arguments = arguments.mid(0, options_end) + site + arguments.mid(options_end);
  const KitRun run = child.run(tool, arguments);
  if (run.end == KitRun::End::Cancelled) {
    w.result->setToolTip({});
    w.result->setText(tr("Cancelled: glyphkiln-kit stopped and removed the files it had written "
                         "to %1.")
                          .arg(QDir::toNativeSeparators(folder)));
    return;
  }
  if (run.end == KitRun::End::Failed) {
    w.result->clear();
    w.result->setToolTip({});
    show_message_box(failure_message(what, run.reason));
    return;
  }
  w.kit_folder = folder;
  w.kit_css = css_name;
  w.copy_css->setEnabled(true);
  w.preview->setEnabled(true);
  // The pairs given up are the plan's, above, and as many (a line each,
  // each naming the font, then the kit's word on --strict, which the tab
  // offers as "Keep together"): here they are counted, and listed in the
  // tooltip.
  QStringList shown, given_up;
  for (const QString& line : run.summary.split(u'\n'))
    (line.startsWith(QLatin1String("Given up: ")) || line.startsWith(QLatin1String("--strict "))
         ? given_up
         : shown)
        << line;
  const qsizetype pairs = given_up.filter(QRegularExpression(QStringLiteral("^Given up: "))).size();
  if (pairs == 1)
    shown << given_up;
  else if (pairs > 1)
    shown << tr("Given up: pairs between %1 pairs of slices, listed in the tooltip").arg(pairs);
  for (const QString& warning : run.warnings) shown << tr("Warning: %1").arg(warning);
  w.result->setText(shown.join(u'\n'));
  w.result->setToolTip(given_up.join(u'\n'));
  w.preload_pages.clear();
  // Given pages, the kit wrote their preload lines.
  if (std::any_of(site.begin(), site.end(), [](const QString& option) {
        return option.startsWith(QLatin1String("--pages="));
      }))
    w.preload_pages =
        read_preload_pages(folder + QLatin1Char('/') + glyphkiln::kit_preload_name(css_name));
  show_preload_pages();
  open_directory(folder);
}

// Pages chosen in a file dialog (several files) or a folder dialog, read
// while a busy dialog shows: a folder of a few thousand pages takes
// seconds. A choice that cannot be read leaves the one in force.
void MainWindow::choose_site_pages(bool folder) {
  WebTab& w = *web_tab;
  const QString start = w.site ? QFileInfo(w.site->paths.constFirst()).path() : QString();
  QStringList paths;
  if (folder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(this, tr("Select the site's folder"), start);
    if (!chosen.isEmpty()) paths << chosen;
  } else {
    paths = QFileDialog::getOpenFileNames(
        this, tr("Select the site's pages"), start,
        QStringList{tr("Pages (*.html *.htm *.xhtml *.md *.markdown *.txt)"), tr("All Files (*)")}
            .join(QStringLiteral(";;")));
  }
  if (paths.isEmpty()) return;
  glyphkiln::Result<SitePages> site = glyphkiln::run_busy(
      this, tr("Reading the pages…"), [paths] { return read_site_pages(paths); });
  if (!site) {
    const QString what =
        paths.size() == 1
            ? tr("Cannot take the characters of %1").arg(QDir::toNativeSeparators(paths[0]))
            : tr("Cannot take the characters of the %1 files chosen").arg(paths.size());
    show_message_box(failure_message(what, QString::fromStdString(site.reason())));
    return;
  }
  show_site_pages(std::make_shared<const SitePages>(std::move(site).value()));
}

// The site choice in force, said beside its button, and the plan made
// with it; none: the whole font.
void MainWindow::show_site_pages(std::shared_ptr<const SitePages> site) {
  WebTab& w = *web_tab;
  const bool changed = site != w.site;
  w.site = std::move(site);
  w.site_use->setEnabled(w.site != nullptr);
  w.site_clear->setEnabled(w.site != nullptr);
  if (!w.site) {
    w.site_label->setText(tr("None: the whole font"));
    w.site_label->setToolTip(tr(kSiteUnseen));
  } else {
    w.site_label->setText(site_pages_text(*w.site));
    QStringList paths;
    for (const QString& path : w.site->paths) paths << QDir::toNativeSeparators(path);
    w.site_label->setToolTip(paths.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                             tr(kSiteUnseen));
  }
  if (changed) show_web_plan();
}

// The pages of the last kit's preload file in the combo box, the first
// page's lines shown; the section hidden when there are none.
void MainWindow::show_preload_pages() {
  WebTab& w = *web_tab;
  {
    const QSignalBlocker quiet(w.preload_page);
    w.preload_page->clear();
    for (const PreloadPage& page : w.preload_pages) w.preload_page->addItem(page.page);
    w.preload_page->setCurrentIndex(w.preload_pages.isEmpty() ? -1 : 0);
  }
  w.preload->setVisible(!w.preload_pages.isEmpty());
  show_preload_links(w.preload_page->currentIndex());
}

void MainWindow::show_preload_links(int row) {
  WebTab& w = *web_tab;
  const bool shown = row >= 0 && row < w.preload_pages.size();
  w.preload_links->setPlainText(shown ? w.preload_pages[row].links.join(QLatin1Char('\n'))
                                      : QString());
}

// The CSS as the kit wrote it, its font addresses made to hold where the
// kit is served: as written they are relative to the CSS file, and break
// when the text is pasted anywhere else.
void MainWindow::copy_web_kit_css() {
  WebTab& w = *web_tab;
  if (w.kit_folder.isEmpty()) return;
  QFile css(w.kit_folder + QLatin1Char('/') + w.kit_css);
  const QString what =
      tr("Cannot copy the CSS of %1").arg(QDir::toNativeSeparators(css.fileName()));
  if (!css.open(QIODevice::ReadOnly)) {
    show_message_box(failure_message(what, css.errorString()));
    return;
  }
  const QString base = w.served_at->text().trimmed();
  const glyphkiln::Result<QString> text =
      glyphkiln::kit_css_at(QString::fromUtf8(css.readAll()), base);
  if (!text) {
    show_message_box(failure_message(what, QString::fromStdString(text.reason())));
    return;
  }
  remember_base(w.kit_folder, base);
  QApplication::clipboard()->setText(*text);
}

void MainWindow::open_web_kit_preview() {
  if (web_tab->kit_folder.isEmpty()) return;
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(web_tab->kit_folder + QLatin1Char('/') + glyphkiln::kit_preview_name(web_tab->kit_css)));
}
