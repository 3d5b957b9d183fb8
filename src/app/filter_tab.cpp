// The Filter tab: the font reduced to the characters of a text, through the
// subsetting command (lib/sub_font).
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "busy_task.h"
#include "desktop.h"
#include "main_window.h"
#include "sub_font.h"

void MainWindow::initTwoUI() {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  tab2_text_edit = new QTextEdit(page);
  tab2_text_edit->setObjectName(QStringLiteral("tab2_text_edit"));
  layout->addWidget(tab2_text_edit);
  auto* start = new QPushButton(tr("Start And Save"), page);
  start->setObjectName(QStringLiteral("filter_start_button"));
  layout->addWidget(start);
  connect(start, &QPushButton::clicked, this, &MainWindow::save_files_sub);
  tabs->addTab(page, tr("Filter"));
}

void MainWindow::save_files_sub() {
  if (!font_guard()) return;
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Directory"));
  if (folder.isEmpty()) return;
  // A face of a collection is named after itself, not after the file.
  const QString name = font_face ? glyphkiln::face_subset_file_name(*font, font_path)
                                 : glyphkiln::subset_file_name(font_path);
  const QString target = folder + QLatin1Char('/') + name;
  const QString text = tab2_text_edit->toPlainText();

  const glyphkiln::Result<QStringList> made = glyphkiln::run_busy(
      this, tr("Subsetting the font…"),
      [source = font_source(), text, target] { return glyphkiln::sub_font(source, text, target); });
  // After a failure the folder stays closed: it holds nothing new, and a
  // file manager opening over the message would bury it.
  if (!made) {
    show_message_box(failure_message(
        tr("Cannot subset %1 into %2")
            .arg(QDir::toNativeSeparators(font_path), QDir::toNativeSeparators(target)),
        QString::fromStdString(made.reason())));
    return;
  }
  // A subset that lacks what the user may expect (no character of the text
  // is in the font, a table was left out) is told in a box that names the
  // file written, instead of opening the folder: a file manager opening over
  // the box would bury it.
  if (!made->isEmpty()) {
    show_message_box(tr("Wrote the subset of %1 to %2, but %3.")
                         .arg(QDir::toNativeSeparators(font_path), QDir::toNativeSeparators(target),
                              made->join(QStringLiteral(".\n"))));
    return;
  }
  open_directory(folder);
}
