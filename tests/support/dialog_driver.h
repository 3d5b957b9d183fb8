#pragma once
// Answers the window's modal dialogs from a test, so that code calling the
// static QFileDialog functions or QMessageBox::exec() runs unchanged under
// QT_QPA_PLATFORM=offscreen.
//
// While a driver exists it polls every few milliseconds (also inside the
// nested event loop of a blocking dialog) for a visible file dialog or message
// box and answers it:
//   - a file or folder dialog takes the next queued answer, in the order the
//     answers were queued; with none queued it is cancelled and noted in
//     unanswered(), so a test fails instead of hanging;
//   - a message box is recorded in messages() and closed by pressing the next
//     queued button, or OK (else its escape button) when none is queued.
//
// Usage:
//   glyphkiln::test::DialogDriver dialogs;
//   dialogs.answer_file_dialog(path);
//   window.openFileDialog();              // returns once the dialog is answered
//   QCOMPARE(dialogs.message_texts(), QStringList{});
//   QVERIFY(dialogs.unanswered().isEmpty());

#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>

namespace glyphkiln::test {

class DialogDriver : public QObject {
 public:
  // A message box as it was when shown.
  struct Message {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool has_parent = false;
    Qt::TextFormat text_format = Qt::AutoText;
  };

  // A file or folder dialog as it was when shown, for checks of the call.
  struct FileDialogSeen {
    QString caption;      // window title
    QStringList filters;  // name filters
    QString selected_filter;
    QString directory;    // directory it opened in
    QFileDialog::AcceptMode accept_mode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode file_mode = QFileDialog::AnyFile;
  };

  explicit DialogDriver(QObject* parent = nullptr);

  // Queue answers for the next file or folder dialogs, in order.
  // Selects `path` (an existing file for an open dialog, any name for a save
  // dialog) and accepts.
  void answer_file_dialog(const QString& path);
  // Opens the folder `path` and accepts, as choosing it in a folder dialog.
  void answer_folder_dialog(const QString& path);
  // Cancels the next file or folder dialog.
  void cancel_next_dialog();

  // Picks row `row` of the next face dialog (the last row when it has fewer)
  // and opens it; cancel_next_dialog() cancels it.
  void answer_face_dialog(int row);

  // Queue the button that closes the next message box (e.g. QMessageBox::No
  // on an overwrite question); unqueued boxes get OK or their escape button.
  void answer_message_box(QMessageBox::StandardButton button);

  const QList<Message>& messages() const { return messages_; }
  QStringList message_texts() const;
  const QList<FileDialogSeen>& file_dialogs() const { return file_dialogs_; }
  // A face dialog as it was when shown.
  struct FaceDialogSeen {
    QString caption;
    QString question;
    QStringList rows;
    int selected_row = -1;
  };
  const QList<FaceDialogSeen>& face_dialogs() const { return face_dialogs_; }
  // Captions of dialogs that showed with no answer queued (they were cancelled).
  const QStringList& unanswered() const { return unanswered_; }
  // True when every queued file/folder answer and button has been used.
  bool all_answers_used() const;
  // Forgets what was seen and what is still queued.
  void clear();

 private:
  enum class Action { SelectFile, SelectFolder, PickFace, Cancel };
  struct Answer {
    Action action = Action::Cancel;
    QString path;
    int row = 0;
  };

  void poll();
  void handle_file_dialog(QFileDialog* dialog);
  void handle_message_box(QMessageBox* box);
  void handle_face_dialog(QDialog* dialog);

  QTimer timer_;
  std::deque<Answer> answers_;
  std::deque<QMessageBox::StandardButton> buttons_;
  QList<Message> messages_;
  QList<FileDialogSeen> file_dialogs_;
  QList<FaceDialogSeen> face_dialogs_;
  QStringList unanswered_;
};

}  // namespace glyphkiln::test
