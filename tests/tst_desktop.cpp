// The window's reach outside itself: the message box and the folder opener,
// and the dialog driver that the window tests answer dialogs with.
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "desktop.h"
#include "dialog_driver.h"
#include "fake_opener.h"

using glyphkiln::test::DialogDriver;
using glyphkiln::test::FakeOpener;

class TestDesktop : public QObject {
  Q_OBJECT

 private slots:
  void message_box_is_a_parentless_information_box();
  void message_is_shown_as_written_data();
  void message_is_shown_as_written();
  void open_directory_passes_the_folder_as_one_argument_data();
  void open_directory_passes_the_folder_as_one_argument();
  void driver_answers_static_dialogs();
};

void TestDesktop::message_box_is_a_parentless_information_box() {
  DialogDriver dialogs;
  show_message_box(QStringLiteral("You need to choose a font first"));
  QCOMPARE(dialogs.messages().size(), 1);
  const DialogDriver::Message& box = dialogs.messages().front();
  QCOMPARE(box.title, QStringLiteral("Message"));
  QCOMPARE(box.text, QStringLiteral("You need to choose a font first"));
  QCOMPARE(box.icon, QMessageBox::Information);
  QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(!box.has_parent);
}

void TestDesktop::message_is_shown_as_written_data() {
  QTest::addColumn<QString>("message");
  QTest::newRow("a file name that looks like a heading")
      << QStringLiteral("Cannot open <h1>odd <u>x.ttf: the file is not a font.");
  QTest::newRow("a name with a tag and an ampersand")
      << QStringLiteral("Cannot open <i>Sans</i> &amp; Co.ttf: it is empty.");
}

// The message quotes names the user and the font chose: what the box shows
// is that text, letter for letter, never markup read from it.
void TestDesktop::message_is_shown_as_written() {
  QFETCH(QString, message);
  QVERIFY(Qt::mightBeRichText(message));  // what the box's automatic format would take as markup
  DialogDriver dialogs;
  show_message_box(message);
  QCOMPARE(dialogs.messages().size(), 1);
  QCOMPARE(dialogs.messages().front().text, message);
  QCOMPARE(dialogs.messages().front().text_format, Qt::PlainText);
}

void TestDesktop::open_directory_passes_the_folder_as_one_argument_data() {
  QTest::addColumn<QString>("folder");
  QTest::newRow("folder with spaces") << QStringLiteral("/tmp/my exported glyphs");
  // A shell would expand "$HOME", split on the spaces and choke on the quote.
  QTest::newRow("folder with shell characters") << QStringLiteral("/tmp/it's $HOME & \"x\"; ls");
  QTest::newRow("non-ASCII folder, trailing slash kept") << QStringLiteral("/tmp/字形 ÿ/");
}

void TestDesktop::open_directory_passes_the_folder_as_one_argument() {
  QFETCH(QString, folder);
  FakeOpener opener;
  open_directory(folder);
  // Detached: the opener finishes on its own time.
  QTRY_COMPARE_WITH_TIMEOUT(opener.calls(), QList<QStringList>{{folder}}, 10000);
}

// Other window tests lean on the driver; a dialog it fails to answer would
// hang them, so its three answers and its fallback are checked here once.
void TestDesktop::driver_answers_static_dialogs() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString file = folder.filePath(QStringLiteral("a font.ttf"));
  QFile touch(file);
  QVERIFY(touch.open(QIODevice::WriteOnly));
  touch.close();

  DialogDriver dialogs;
  dialogs.answer_file_dialog(file);
  dialogs.answer_folder_dialog(folder.path());
  dialogs.cancel_next_dialog();
  const QString filter = QStringLiteral("TTF Files (*.ttf *.woff *.woff2)");
  QCOMPARE(QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open"), QString(), filter), file);
  QCOMPARE(QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Directory")),
           folder.path());
  QCOMPARE(QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Select Directory")),
           QString());
  QVERIFY(dialogs.all_answers_used());
  QVERIFY(dialogs.unanswered().isEmpty());

  QCOMPARE(QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Unexpected")), QString());
  QCOMPARE(dialogs.unanswered(), QStringList{QStringLiteral("Unexpected")});
  QCOMPARE(dialogs.file_dialogs().size(), 4);
  QCOMPARE(dialogs.file_dialogs().front().filters, QStringList{filter});
  QCOMPARE(dialogs.file_dialogs().front().file_mode, QFileDialog::ExistingFile);
  QCOMPARE(dialogs.file_dialogs().at(1).file_mode, QFileDialog::Directory);
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
