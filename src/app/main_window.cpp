// The frame of the window: top bar, tab container, menus, and the choice of
// the font that every tab works on.
#include "main_window.h"

#include <QAction>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStringConverter>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextStream>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

#include "build_settings.h"
#include "desktop.h"
#include "face_dialog.h"
#include "font_file.h"
#include "identity.h"

namespace {

// The two diagnostic lines of a selection. Written in the system's encoding
// so that a Windows console shows the Chinese words, and flushed at once so
// that they come before anything a later step prints.
void print_selection(qint64 size, const QString& path) {
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::System);
  out << QStringLiteral("文件大小: ") << size << QStringLiteral(" 字节\n")
      << QStringLiteral("所选文件路径: ") << path << '\n';
  out.flush();
}

// The open dialog's filters. The first, which the dialog selects, lists the
// web formats; the others every font file Glyphkiln reads, and any file.
QString font_file_filters() {
  return QStringList{MainWindow::tr("TTF Files (*.ttf *.woff *.woff2)"),
                     MainWindow::tr("All Fonts (*.ttf *.otf *.ttc *.otc *.woff *.woff2)"),
                     MainWindow::tr("All Files (*)")}
      .join(QStringLiteral(";;"));
}

// A name as the file stores it, made fit for one line of a label: a control
// character (a line break would split the line) becomes a space.
QString one_line(const std::u16string& name) {
  QString text = QString::fromStdU16String(name);
  for (QChar& c : text)
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  return text.simplified();
}

// A face as the path label names it: its full name, else its PostScript
// name, else "Face N" (counted from 0, as --face-index counts).
QString face_title(const glyphkiln::FaceNames& names, std::uint32_t index) {
  if (!names.full_name.empty()) return one_line(names.full_name);
  if (!names.postscript_name.empty()) return one_line(names.postscript_name);
  return MainWindow::tr("Face %1").arg(index);
}

// A face as the face dialog lists it: "Full name (PostScript name)".
QString face_row(const glyphkiln::FaceNames& names, std::uint32_t index) {
  if (names.full_name.empty() || names.postscript_name.empty()) return face_title(names, index);
  return one_line(names.full_name) + QStringLiteral(" (") + one_line(names.postscript_name) +
         QLatin1Char(')');
}

// The path, and after it the name of the chosen face of a collection, shown
// as they are, never read as markup: a folder named "<b>odd</b>" must not
// turn bold, nor a face named so. Alone they are plain text (the label's
// automatic format would take them for rich text); with the warning the
// whole text is rich, so they are escaped there.
QString font_title_of(const QString& path, const QString& face_name) {
  return face_name.isEmpty() ? path : path + QStringLiteral(" \u2014 ") + face_name;
}

void show_path(QLabel* label, const QString& shown, qint64 size) {
  if (size <= MainWindow::large_file_threshold) {
    label->setTextFormat(Qt::PlainText);
    label->setText(shown);
    return;
  }
  label->setTextFormat(Qt::RichText);
  label->setText(
      shown.toHtmlEscaped() +
      QStringLiteral(" <b style=\"color:red;\">%1</b>").arg(MainWindow::tr("size is large")));
}

// A drop is only ever taken as a copy: a move would let the file manager
// delete the user's font once the window has it.
bool accept_as_copy(QDropEvent* event) {
  if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

QUrl setting_url(const char* address) {
  return QUrl(QString::fromUtf8(address));
}

}  // namespace

MainWindow::MainWindow() {
  initUI();
}

void MainWindow::initUI() {
  setWindowTitle(tr("Glyphkiln"));
#if defined(Q_OS_WIN)
  setGeometry(100, 30, 650, 750);
#else
  setGeometry(100, 0, 650, 800);
#endif
  // On this window only: setStyle() does not reach the children, which keep
  // the application's style. The window does not take ownership of a style.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    fusion->setParent(this);
    setStyle(fusion);
  }

  // A font file dropped anywhere on the window opens it (dropEvent); the
  // text areas of the Filter and Base64 tabs still take dropped text.
  setAcceptDrops(true);

  central_widget = new QWidget(this);
  central_widget->setObjectName(QStringLiteral("central_widget"));
  setCentralWidget(central_widget);
  auto* layout = new QVBoxLayout(central_widget);

  button = new QPushButton(tr("Choose A Font (*.ttf *.woff *.woff2)"), central_widget);
  button->setObjectName(QStringLiteral("button"));
  connect(button, &QPushButton::clicked, this, &MainWindow::openFileDialog);
  layout->addWidget(button);

  filePath = new QLabel(tr("No font file selected"), central_widget);
  filePath->setObjectName(QStringLiteral("filePath"));
  filePath->setFixedHeight(30);
  layout->addWidget(filePath);

  tabs = new QTabWidget(central_widget);
  tabs->setObjectName(QStringLiteral("tabs"));
  // Before the first tab is added, so that its currentChanged reaches the
  // Export tab's rule like every later change does.
  connect(tabs, &QTabWidget::currentChanged, this, &MainWindow::tab_changed);
  layout->addWidget(tabs);

  // This order fixes the tab indices that get_current_tab_index() reports.
  initFirstUI();
  initTwoUI();
  initThreeUI();
  initBase64UI();
  initWebUI();

  initMenu();
}

void MainWindow::initMenu() {
  QMenu* file_menu = menuBar()->addMenu(tr("&File"));
  auto* open_action = new QAction(tr("&Open.."), this);
  open_action->setObjectName(QStringLiteral("open_action"));
  open_action->setStatusTip(tr("This is your button"));
  connect(open_action, &QAction::triggered, this, &MainWindow::openFileDialog);
  file_menu->addAction(open_action);
  file_menu->addSeparator();

  QMenu* help_menu = menuBar()->addMenu(tr("Help"));
  auto* issue_action = new QAction(tr("Report an Issue..."), this);
  issue_action->setObjectName(QStringLiteral("issue_action"));
  connect(issue_action, &QAction::triggered, this, &MainWindow::open_documentation);
  help_menu->addAction(issue_action);
  auto* website_action = new QAction(tr("Website"), this);
  website_action->setObjectName(QStringLiteral("website_action"));
  connect(website_action, &QAction::triggered, this, &MainWindow::show_website);
  help_menu->addAction(website_action);
  help_menu->addSeparator();
  auto* about_action = new QAction(tr("About Glyphkiln"), this);
  about_action->setObjectName(QStringLiteral("about_action"));
  about_action->setMenuRole(QAction::AboutRole);
  connect(about_action, &QAction::triggered, this, &MainWindow::show_about);
  help_menu->addAction(about_action);
}

void MainWindow::show_about() {
  show_about_box(this);
}

int MainWindow::get_current_tab_index() const {
  return tabs->currentIndex();
}

bool MainWindow::font_guard() {
  if (!font_path.isEmpty()) return true;
  show_message_box(tr("You need to choose a font first"));
  return false;
}

void MainWindow::openFileDialog() {
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Select font file"), QString(), font_file_filters());
  if (path.isEmpty()) return;
  select_font(path);
}

// The font is opened before anything of the window changes: a file that is
// not a font must not become the file every tab works on while the label and
// the table still show the previous one.
void MainWindow::select_font(const QString& path) {
  const qint64 size = QFileInfo(path).size();
  print_selection(size, path);

  std::optional<ChosenFont> chosen = open_chosen_font(path);
  if (!chosen) return;
  font_path = path;
  font_face = chosen->face;
  // The table showing this very font keeps the opening its rows draw from:
  // taking the new one too would hold two decoded copies of one file.
  if (!table_shows_chosen_font()) font = std::move(chosen->font);
  font_title = font_title_of(path, chosen->face_name);
  show_path(filePath, font_title, size);
  load_after_selection(size);
  refresh_web_tab();
}

// The file is read once: a collection's list of faces and the face picked
// from it come from the same bytes. Cancelling the face dialog is like
// cancelling the file dialog: nothing changes.
std::optional<MainWindow::ChosenFont> MainWindow::open_chosen_font(const QString& path) {
  const QString what = tr("Cannot open %1").arg(QFileInfo(path).fileName());
  glyphkiln::Result<glyphkiln::FontFile> file = glyphkiln::FontFile::read(path);
  if (!file) {
    show_message_box(failure_message(what, QString::fromStdString(file.reason())));
    return std::nullopt;
  }
  ChosenFont chosen;
  if (file->is_collection()) {
    QStringList rows;
    for (std::uint32_t face = 0; face < file->face_count(); ++face)
      rows << face_row(file->face_names(face), face);
    chosen.face = choose_face(this, QFileInfo(path).fileName(), rows);
    if (!chosen.face) return std::nullopt;
    chosen.face_name = face_title(file->face_names(*chosen.face), *chosen.face);
  }
  glyphkiln::Result<glyphkiln::FontPtr> opened = file->open(chosen.face);
  if (!opened) {
    show_message_box(failure_message(what, QString::fromStdString(opened.reason())));
    return std::nullopt;
  }
  chosen.font = std::move(opened).value();
  return chosen;
}

glyphkiln::FontPtr MainWindow::open_font(const glyphkiln::FontSource& source, const QString& what) {
  glyphkiln::Result<glyphkiln::FontPtr> opened = glyphkiln::Font::open(source);
  if (opened.ok()) return std::move(opened).value();
  show_message_box(failure_message(what.arg(QFileInfo(source.path).fileName()),
                                   QString::fromStdString(opened.reason())));
  return nullptr;
}

// Any list of addresses is taken in while it is dragged, so that a drop the
// window cannot open is told why rather than met with a bare no-entry cursor.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  accept_as_copy(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  accept_as_copy(event);
}

// The file manager waits until the drop returns, so what choosing the font
// shows (the face dialog, a message) comes after it, from the event loop.
// A drop that cannot be opened is not taken: the file manager then does
// nothing with the files.
void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty()) return;
  if (urls.size() != 1 || !urls.front().isLocalFile() || !accept_as_copy(event)) event->ignore();
  QMetaObject::invokeMethod(
      this, [this, urls] { open_dropped(urls); }, Qt::QueuedConnection);
}

void MainWindow::open_dropped(const QList<QUrl>& urls) {
  if (urls.size() != 1) {
    show_message_box(failure_message(tr("Cannot open the %1 dropped files").arg(urls.size()),
                                     tr("Glyphkiln opens one font at a time")));
  } else if (!urls.front().isLocalFile()) {
    show_message_box(failure_message(tr("Cannot open %1").arg(urls.front().toDisplayString()),
                                     tr("only a file on this computer can be opened")));
  } else {
    select_font(urls.front().toLocalFile());
  }
}

// Whether the browser could be started is not examined: there is nothing
// the window could do about it.
void MainWindow::show_website() {
  QDesktopServices::openUrl(setting_url(glyphkiln::settings::kProductPageUrl));
}

void MainWindow::open_documentation() {
  QDesktopServices::openUrl(setting_url(glyphkiln::settings::kIssueTrackerUrl));
}
