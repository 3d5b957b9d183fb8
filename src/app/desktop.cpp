#include "desktop.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#if defined(Q_OS_WIN)
#include <QDesktopServices>
#include <QUrl>
#elif defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#include <QProcess>
#endif

void show_message_box(const QString& message) {
  // Parentless on purpose: the box is application-modal and placed by the
  // toolkit, so every caller gets the same box whatever window it runs from.
  QMessageBox box;
  box.setWindowTitle(QCoreApplication::translate("Desktop", "Message"));
  // Plain text: a message quotes file names and the font's own strings,
  // which a file named "<h1>odd.ttf" must not turn into markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setIcon(QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void open_directory(const QString& directory_path) {
#if defined(Q_OS_WIN)
  // The shell's open action on a folder is Explorer.
  QDesktopServices::openUrl(QUrl::fromLocalFile(directory_path));
#elif defined(Q_OS_LINUX) || defined(Q_OS_MACOS)
#if defined(Q_OS_LINUX)
  const QString opener = QStringLiteral("xdg-open");
#else
  const QString opener = QStringLiteral("open");
#endif
  // An argument list, never a command line: folder names with spaces, quotes
  // or "$" reach the opener untouched. Detached, so the window goes on and
  // the opener's exit status is nobody's concern.
  QProcess::startDetached(opener, QStringList{directory_path});
#else
  show_message_box(QCoreApplication::translate("Desktop", "当前操作系统不支持此功能。"));
#endif
}

QString failure_message(const QString& what, const QString& reason) {
  QString text = what + QStringLiteral(": ") + reason;
  if (!text.endsWith(u'.')) text += u'.';
  return text;
}
