#include "dialog_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace glyphkiln::test {

namespace {

// Short enough that a test hardly waits, long enough that a dialog has shown
// and entered its event loop before it is answered.
constexpr int kPollMilliseconds = 10;

// The dialog a user would be looking at: the active modal widget, else any
// visible box shown without exec() (a non-modal message box).
QWidget* dialog_on_screen() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  const QList<QWidget*> windows = QApplication::topLevelWidgets();
  for (QWidget* window : windows) {
    if (window->isVisible() && qobject_cast<QMessageBox*>(window)) return window;
  }
  return nullptr;
}

}  // namespace

DialogDriver::DialogDriver(QObject* parent) : QObject(parent) {
  timer_.setInterval(kPollMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &DialogDriver::poll);
  timer_.start();
}

void DialogDriver::answer_file_dialog(const QString& path) {
  answers_.push_back({Action::SelectFile, path});
}

void DialogDriver::answer_folder_dialog(const QString& path) {
  answers_.push_back({Action::SelectFolder, path});
}

void DialogDriver::answer_face_dialog(int row) {
  answers_.push_back({Action::PickFace, {}, row});
}

void DialogDriver::cancel_next_dialog() {
  answers_.push_back({Action::Cancel, {}});
}

void DialogDriver::answer_message_box(QMessageBox::StandardButton button) {
  buttons_.push_back(button);
}

QStringList DialogDriver::message_texts() const {
  QStringList texts;
  for (const Message& message : messages_) texts << message.text;
  return texts;
}

bool DialogDriver::all_answers_used() const {
  return answers_.empty() && buttons_.empty();
}

void DialogDriver::clear() {
  answers_.clear();
  buttons_.clear();
  messages_.clear();
  file_dialogs_.clear();
  face_dialogs_.clear();
  unanswered_.clear();
}

// One dialog per tick: answering one may raise the next (a warning over a
// file dialog), which is then handled on a later tick once it has shown.
void DialogDriver::poll() {
  QWidget* dialog = dialog_on_screen();
  if (dialog == nullptr || !dialog->isVisible()) return;
  if (auto* file_dialog = qobject_cast<QFileDialog*>(dialog)) {
    handle_file_dialog(file_dialog);
  } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    handle_message_box(box);
  } else if (dialog->objectName() == QLatin1String("face_dialog")) {
    handle_face_dialog(qobject_cast<QDialog*>(dialog));
  }
}

void DialogDriver::handle_file_dialog(QFileDialog* dialog) {
  file_dialogs_.append({dialog->windowTitle(), dialog->nameFilters(), dialog->selectedNameFilter(),
                        dialog->directory().absolutePath(), dialog->acceptMode(),
                        dialog->fileMode()});
  if (answers_.empty()) {
    unanswered_ << dialog->windowTitle();
    dialog->reject();
    return;
  }
  const Answer answer = answers_.front();
  answers_.pop_front();
  if (answer.action == Action::Cancel) {
    dialog->reject();
    return;
  }
  // With the file-name box focused, the dialog may keep what was typed there
  // over selectFile() and the call never returns.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  if (answer.action == Action::SelectFolder) {
    // A folder dialog returns the folder it shows when no name is typed.
    dialog->setDirectory(answer.path);
    dialog->selectFile(QString());
  } else {
    dialog->selectFile(answer.path);
  }
  // accept() is protected in QFileDialog but public and virtual in QDialog.
  static_cast<QDialog*>(dialog)->accept();
}

void DialogDriver::handle_face_dialog(QDialog* dialog) {
  auto* list = dialog != nullptr ? dialog->findChild<QListWidget*>() : nullptr;
  auto* question = dialog != nullptr ? dialog->findChild<QLabel*>() : nullptr;
  if (list == nullptr) return;
  QStringList rows;
  for (int row = 0; row < list->count(); ++row) rows << list->item(row)->text();
  face_dialogs_.append(
      {dialog->windowTitle(), question ? question->text() : QString(), rows, list->currentRow()});
  const bool queued = !answers_.empty() && (answers_.front().action == Action::PickFace ||
                                            answers_.front().action == Action::Cancel);
  if (!queued || answers_.front().action == Action::Cancel) {
    if (queued)
      answers_.pop_front();
    else
      unanswered_ << dialog->windowTitle();
    dialog->reject();
    return;
  }
  list->setCurrentRow(std::min(answers_.front().row, list->count() - 1));
  answers_.pop_front();
  dialog->accept();
}

void DialogDriver::handle_message_box(QMessageBox* box) {
  messages_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                    box->parentWidget() != nullptr, box->textFormat()});
  QMessageBox::StandardButton wanted = QMessageBox::Ok;
  if (!buttons_.empty()) {
    wanted = buttons_.front();
    buttons_.pop_front();
  }
  QAbstractButton* button = box->button(wanted);
  if (button == nullptr) button = box->escapeButton();
  if (button == nullptr) button = box->defaultButton();
  if (button != nullptr) {
    button->click();
  } else {
    box->done(QMessageBox::Ok);
  }
}

}  // namespace glyphkiln::test
