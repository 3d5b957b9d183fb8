#include "busy_task.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <exception>

namespace glyphkiln {
namespace {

// Work that ends sooner is waited for without any dialog: a dialog that
// flashes up for a few milliseconds is worse than a pause nobody notices.
constexpr int kQuietWaitMs = 200;

// A busy indicator the user cannot dismiss: it closes when the work ends.
class BusyDialog : public QDialog {
 public:
  BusyDialog(QWidget* parent, const QString& label) : QDialog(parent) {
    setObjectName(QStringLiteral("busy_dialog"));
    setWindowTitle(label);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // a busy bar: the work reports no progress
    bar->setTextVisible(false);
    layout->addWidget(bar);
  }

  void reject() override {}  // Escape does not end the wait

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void run_busy_void(QWidget* parent, const QString& label, const std::function<void()>& work) {
  std::exception_ptr failure;
  // A QThread rather than std::thread: the work may use QProcess, whose
  // notifiers need a thread Qt started.
  std::unique_ptr<QThread> worker(QThread::create([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  }));
  QEventLoop loop;
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  worker->start();

  if (!worker->wait(QDeadlineTimer(kQuietWaitMs))) {
    WaitCursor cursor;
    BusyDialog dialog(parent, label);
    dialog.show();
    // `finished` is posted to this thread before isFinished() turns true,
    // so once the check below says "running" the quit is still to come.
    if (!worker->isFinished()) loop.exec();
    worker->wait();
  }
  if (failure) std::rethrow_exception(failure);
}

BusyScope::BusyScope(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<BusyDialog>(parent, label)) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  dialog_->show();
  // Let the dialog and the cursor reach the screen; user input waits, and
  // the modal dialog turns it away from the window once delivered.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyScope::~BusyScope() {
  QApplication::restoreOverrideCursor();
}

}  // namespace glyphkiln
