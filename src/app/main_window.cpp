// The frame of the window: top bar, tab container, menus, and the choice of
// the font that every tab works on.
#include "main_window.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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

// The path is shown as it is, never read as markup: a folder named
// "<b>odd</b>" must not turn bold. Alone it is plain text (the label's
// automatic format would take it for rich text); with the warning the whole
// text is rich, so the path is escaped there.
void show_path(QLabel* label, const QString& path, qint64 size) {
  if (size <= MainWindow::large_file_threshold) {
    label->setTextFormat(Qt::PlainText);
    label->setText(path);
    return;
  }
  label->setTextFormat(Qt::RichText);
  label->setText(
      path.toHtmlEscaped() +
      QStringLiteral(" <b style=\"color:red;\">%1</b>").arg(MainWindow::tr("size is large")));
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

// The font is opened before anything of the window changes: a file that is
// not a font must not become the file every tab works on while the label and
// the table still show the previous one.
void MainWindow::openFileDialog() {
  const QString path = QFileDialog::getOpenFileName(this, tr("Select font file"), QString(),
                                                    tr("TTF Files (*.ttf *.woff *.woff2)"));
  if (path.isEmpty()) return;

  const qint64 size = QFileInfo(path).size();
  print_selection(size, path);

  glyphkiln::FontPtr opened = open_font(path, tr("Cannot open %1"));
  if (!opened) return;
  font_path = path;
  font = std::move(opened);
  show_path(filePath, path, size);
  load_after_selection(size);
}

glyphkiln::FontPtr MainWindow::open_font(const QString& path, const QString& what) {
  glyphkiln::Result<glyphkiln::FontPtr> opened = glyphkiln::Font::open(path);
  if (opened.ok()) return std::move(opened).value();
  show_message_box(failure_message(what.arg(QFileInfo(path).fileName()),
                                   QString::fromStdString(opened.reason())));
  return nullptr;
}

// Whether the browser could be started is not examined: there is nothing
// the window could do about it.
void MainWindow::show_website() {
  QDesktopServices::openUrl(setting_url(glyphkiln::settings::kProductPageUrl));
}

void MainWindow::open_documentation() {
  QDesktopServices::openUrl(setting_url(glyphkiln::settings::kIssueTrackerUrl));
}
