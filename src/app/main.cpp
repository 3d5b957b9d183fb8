#include <QApplication>
#include <QIcon>

#include "build_settings.h"
#include "main_window.h"

int main(int argc, char* argv[]) {
  // The window reads no argument of its own; all of them go to the toolkit.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(glyphkiln::settings::kApplicationName));
  QApplication::setOrganizationName(QString::fromUtf8(glyphkiln::settings::kOrganizationName));
  QApplication::setOrganizationDomain(QString::fromUtf8(glyphkiln::settings::kOrganizationDomain));
#if defined(Q_OS_WIN)
  // Relative to the working directory; a missing file leaves the default
  // icon, which is fine.
  QApplication::setWindowIcon(QIcon(QStringLiteral("icon.png")));
#endif

  MainWindow window;
  window.show();
  return QApplication::exec();
}
