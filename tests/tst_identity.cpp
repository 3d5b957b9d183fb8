// Who the program says it is: the identity main() gives the application
// object, and the About box of the Help menu.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "build_settings.h"
#include "identity.h"
#include "main_window.h"

namespace {

const QString kVersion = QString::fromUtf8(glyphkiln::settings::kVersion);

// The About box as it was on screen, read while it is open and then closed.
struct AboutSeen {
  bool shown = false;
  bool active_modal = false;  // the box the user is held in, not merely shown
  QString title;
  QString text;
  QSize icon_size;
  bool icon_drawn = false;
  bool modal_over_window = false;
};

// The About box among the windows on screen, whichever is active: a box that
// is shown but not the active modal widget is still closed here, so that the
// trigger returns and the test fails at once rather than waiting forever.
QMessageBox* about_box_on_screen() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

AboutSeen trigger_about(MainWindow& window) {
  QAction* about = window.findChild<QAction*>(QStringLiteral("about_action"));
  if (about == nullptr) return {};
  AboutSeen seen;
  QTimer::singleShot(0, &window, [&seen, &window] {
    QMessageBox* box = about_box_on_screen();
    if (box == nullptr) return;  // then nothing blocks the trigger either
    seen.shown = true;
    seen.active_modal = box == QApplication::activeModalWidget();
    seen.title = box->windowTitle();
    seen.text = box->text();
    const QImage icon = box->iconPixmap().toImage();
    seen.icon_size = box->iconPixmap().deviceIndependentSize().toSize();
    seen.icon_drawn =
        !icon.isNull() && qAlpha(icon.pixel(icon.width() / 2, icon.height() / 2)) == 255;
    seen.modal_over_window = box->parentWidget() == &window;
    box->done(QMessageBox::Ok);
  });
  about->trigger();
  return seen;
}

}  // namespace

class TestIdentity : public QObject {
  Q_OBJECT

 private slots:
  void identity_names_the_program_and_its_desktop_entry();
  void about_box_shows_icon_name_and_version();
};

void TestIdentity::identity_names_the_program_and_its_desktop_entry() {
  set_application_identity();
  QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Glyphkiln"));
  QCOMPARE(QCoreApplication::applicationVersion(), kVersion);
  QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quillhaven"));
  QCOMPARE(name_and_version(), QStringLiteral("Glyphkiln ") + kVersion);
#if !defined(Q_OS_WIN)
  // Not an icon of its own: the desktop takes it from the named entry.
  QVERIFY(QGuiApplication::windowIcon().isNull());
  QCOMPARE(QGuiApplication::desktopFileName(),
           QString::fromUtf8(glyphkiln::settings::kApplicationId));
#endif
}

void TestIdentity::about_box_shows_icon_name_and_version() {
  MainWindow window;
  window.show();
  const AboutSeen about = trigger_about(window);
  QVERIFY(about.shown);
  QVERIFY(about.active_modal);
  QCOMPARE(about.title, QStringLiteral("About Glyphkiln"));
  QVERIFY2(about.text.contains(QStringLiteral("Glyphkiln ") + kVersion), qPrintable(about.text));
  QVERIFY2(about.text.contains(QString::fromUtf8(glyphkiln::settings::kProductPageUrl)),
           qPrintable(about.text));
  QCOMPARE(about.icon_size, QSize(64, 64));
  QVERIFY(about.icon_drawn);
  QVERIFY(about.modal_over_window);
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
