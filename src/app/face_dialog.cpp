/*
 * Builds a modal dialog on the stack, runs it, and turns the list's current row into the face
 * index, so the order of the names passed in decides which number comes back.
 */
#include "face_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

std::optional<std::uint32_t> choose_face(QWidget* parent, const QString& file_name,
                                         const QStringList& faces) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("face_dialog"));
  dialog.setWindowTitle(QCoreApplication::translate("FaceDialog", "Choose a Face"));
  auto* layout = new QVBoxLayout(&dialog);
  // The file name is text, not markup: a name with "<" in it shows as it is.
  auto* question = new QLabel(
      QCoreApplication::translate(
          "FaceDialog", "%1 is a font collection of %2 faces. Which one do you want to open?")
          .arg(file_name)
          .arg(faces.size()),
      &dialog);
  question->setTextFormat(Qt::PlainText);
  question->setWordWrap(true);
  layout->addWidget(question);

  auto* list = new QListWidget(&dialog);
  list->setObjectName(QStringLiteral("face_list"));
  list->addItems(faces);
  // With no faces this selects nothing and the current row stays -1.
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Activating a row, by double-click for instance, accepts the dialog just as Open does.
  QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
  // The larger value wins per dimension: a hint of 300 by 400 opens at 420 by 400.
  dialog.resize(dialog.sizeHint().expandedTo(QSize(420, 320)));

  // Open can be pressed with no current row; -1 cast to unsigned would become 4294967295.
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return static_cast<std::uint32_t>(list->currentRow());
}
