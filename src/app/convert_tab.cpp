// The Convert tab: the whole font written again as WOFF2, WOFF or plain sfnt.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "busy_task.h"
#include "container.h"
#include "desktop.h"
#include "main_window.h"
#include "sub_font.h"

namespace {

glyphkiln::Container container_for(const QString& format) {
  if (format == QLatin1String("woff2")) return glyphkiln::Container::Woff2;
  if (format == QLatin1String("woff")) return glyphkiln::Container::Woff;
  return glyphkiln::Container::Sfnt;  // "ttf": CFF outlines stay CFF, only the name says .ttf
}

QString native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

// The font read afresh from `source` and written whole to `target`. The new
// file is complete in memory before `target` is opened, and QSaveFile
// replaces it only once written, so `target` may be `source` itself and a
// failure leaves whatever was there before.
glyphkiln::Status convert_font(const QString& source, const QString& target,
                               glyphkiln::Container container) {
  using glyphkiln::Failure;
  // The whole message, made here where it is known what failed on which file.
  const auto fail = [](const QString& what, const std::string& reason) {
    return Failure{failure_message(what, QString::fromStdString(reason)).toStdString()};
  };
  glyphkiln::Result<glyphkiln::ByteBuffer> file = glyphkiln::read_file(source);
  if (!file) return fail(QObject::tr("Cannot read %1").arg(native(source)), file.reason());
  glyphkiln::Result<glyphkiln::ByteBuffer> sfnt = glyphkiln::unwrap(*file);
  if (!sfnt) return fail(QObject::tr("Cannot read %1").arg(native(source)), sfnt.reason());
  if (glyphkiln::detect_kind(*sfnt) == glyphkiln::FileKind::Collection)
    return fail(QObject::tr("Cannot convert %1").arg(native(source)),
                "the file is a font collection; Glyphkiln converts one font at a time");
  glyphkiln::Result<glyphkiln::ByteBuffer> wrapped = glyphkiln::wrap(*sfnt, container);
  if (!wrapped) return fail(QObject::tr("Cannot convert %1").arg(native(source)), wrapped.reason());
  if (glyphkiln::Status written = glyphkiln::write_file(target, *wrapped); !written)
    return fail(QObject::tr("Cannot write %1").arg(native(target)), written.reason());
  return glyphkiln::Done{};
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
  tab3_comboBox->addItems({QStringLiteral("woff2"), QStringLiteral("woff"), QStringLiteral("ttf")});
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
  const QString format = tab3_comboBox->currentText();
  const QString target =
      folder + QLatin1Char('/') + glyphkiln::converted_file_name(font_path, format);

  const glyphkiln::Status written =
      glyphkiln::run_busy(this, tr("Converting the font…"), [source = font_path, target, format] {
        return convert_font(source, target, container_for(format));
      });
  // As on the Filter tab, the folder opens only when it holds the new file.
  if (!written) {
    show_message_box(QString::fromStdString(written.reason()));
    return;
  }
  open_directory(folder);
}
