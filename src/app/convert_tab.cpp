// The Convert tab: the whole font written again as WOFF2, WOFF or plain sfnt
// (lib/convert_font).
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "busy_task.h"
#include "convert_font.h"
#include "desktop.h"
#include "main_window.h"
#include "sub_font.h"

namespace {

// The file a failed step is about: the source for reading and converting,
// the target for writing.
QString what_failed(glyphkiln::ConvertFailure::Step step, const QString& source,
                    const QString& target) {
  switch (step) {
    case glyphkiln::ConvertFailure::Step::Read:
      return MainWindow::tr("Cannot read %1").arg(QDir::toNativeSeparators(source));
    case glyphkiln::ConvertFailure::Step::Convert:
      return MainWindow::tr("Cannot convert %1").arg(QDir::toNativeSeparators(source));
    case glyphkiln::ConvertFailure::Step::Write:
      break;
  }
  return MainWindow::tr("Cannot write %1").arg(QDir::toNativeSeparators(target));
}

}  // namespace

void MainWindow::initThreeUI() {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  auto* label = new QLabel(tr("Target format:"), page);
  label->setFixedHeight(30);
  layout->addWidget(label);
  tab3_comboBox = new QComboBox(page);
  tab3_comboBox->setObjectName(QStringLiteral("tab3_comboBox"));
  // The items are file extensions, the same in every language.
  for (const glyphkiln::ConvertFormat& format : glyphkiln::kConvertFormats)
    tab3_comboBox->addItem(QLatin1String(format.name));
  layout->addWidget(tab3_comboBox);
  auto* start = new QPushButton(tr("Start And Save"), page);
  start->setObjectName(QStringLiteral("convert_start_button"));
  layout->addWidget(start);
  layout->addStretch();
  connect(start, &QPushButton::clicked, this, &MainWindow::on_convert_click);
  tabs->addTab(page, tr("Convert"));
}

void MainWindow::on_convert_click() {
  if (!font_guard()) return;
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Directory"));
  if (folder.isEmpty()) return;
  const glyphkiln::ConvertFormat& format =
      glyphkiln::kConvertFormats.at(static_cast<std::size_t>(tab3_comboBox->currentIndex()));
  const QString format_name = QLatin1String(format.name);
  // A face of a collection is named after itself, not after the file.
  const QString name = font_face
                           ? glyphkiln::face_converted_file_name(*font, font_path, format_name)
                           : glyphkiln::converted_file_name(font_path, format_name);
  const QString target = folder + QLatin1Char('/') + name;

  const std::optional<glyphkiln::ConvertFailure> failed =
      glyphkiln::run_busy(this, tr("Converting the font…"),
                          [source = font_source(), target, container = format.container] {
                            return glyphkiln::convert_font(source, target, container);
                          });
  // As on the Filter tab, the folder opens only when it holds the new file.
  if (failed) {
    show_message_box(failure_message(what_failed(failed->step, font_path, target),
                                     QString::fromStdString(failed->reason)));
    return;
  }
  open_directory(folder);
}
