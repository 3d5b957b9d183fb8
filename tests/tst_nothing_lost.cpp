// What the user already has survives a failed write: converting or
// subsetting over an existing file (the source itself included) on a full
// disk or into a read-only folder leaves the old file whole and says so once,
// and the SVG export names the first file it could not write.
#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include "container.h"
#include "debian_fonts.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "main_window.h"
#include "small_disk.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

namespace {

// Runs the main window's convert, subset and SVG export against a small mounted disk that is
// either filled up or made read-only, then looks at what is left there. Files are laid down first,
// and only then is the space or the write access taken away. The window is driven through its own
// methods while a DialogDriver supplies the folder or file chosen and collects the messages shown.
// Without the right to mount the disk, the tests are skipped.
const QString kSource = kDejaVuSans.path();

// A failed read gives an empty buffer, so a victim that has vanished compares unequal to its old
// bytes.
ByteBuffer bytes_of(const QString& path) {
  auto bytes = read_file(path);
  return bytes ? std::move(bytes).value() : ByteBuffer{};
}

// Fills the disk until fewer than `left` bytes are free.
void fill(const SmallDisk& disk, std::size_t left) {
  QFile filler(disk.file(QStringLiteral("filler")));
  if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
  const QByteArray block(4096, 'x');
  // Unbuffered writes reach the disk at once, so the first short or failed write ends the loop.
  while (filler.write(block) == block.size()) {
  }
  // Gives back `left` bytes from the end: a filler of 409600 bytes with 1024 to leave is cut to
  // 408576. The clamp to 0 covers a filler smaller than `left`.
  filler.resize(std::max<qint64>(0, filler.size() - static_cast<qint64>(left)));
  filler.close();
}

}  // namespace

class TestNothingLost : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void failed_writes_keep_the_old_file_data();
  void failed_writes_keep_the_old_file();
  void export_names_the_first_file_it_cannot_write();

 private:
  void choose(MainWindow& window, const QString& path);
  std::unique_ptr<FakeOpener> opener_;
};

void TestNothingLost::initTestCase() {
  REQUIRE_DEBIAN_FONTS(kDejaVuSans);
  opener_ = std::make_unique<FakeOpener>(QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR));
}

void TestNothingLost::cleanupTestCase() {
  opener_.reset();
}

void TestNothingLost::choose(MainWindow& window, const QString& path) {
  DialogDriver dialogs;
  dialogs.answer_file_dialog(path);
  window.openFileDialog();
  // A failed check returns from this helper alone; the calling test runs on, though already marked
  // as failed.
  QCOMPARE(dialogs.message_texts(), QStringList{});
  QCOMPARE(window.fontPath(), path);
}

void TestNothingLost::failed_writes_keep_the_old_file_data() {
  QTest::addColumn<QString>("action");  // "convert" or "subset"
  QTest::addColumn<bool>("read_only");
  QTest::addColumn<QString>("victim");  // the existing file the action writes over
  // Here the source is its own victim, so the old content is the whole font.
  QTest::newRow("converting A.ttf to ttf in place on a full disk") << "convert" << false << "A.ttf";
  QTest::newRow("converting into a read-only folder over A.woff2")
      << "convert" << true << "A.woff2";
  // The victim has to be the name the window picks for its output; under another name the old file
  // would survive untested.
  QTest::newRow("subsetting over A-min.ttf on a full disk") << "subset" << false << "A-min.ttf";
  QTest::newRow("subsetting into a read-only folder over A-min.ttf")
      << "subset" << true << "A-min.ttf";
}

void TestNothingLost::failed_writes_keep_the_old_file() {
  QFETCH(QString, action);
  QFETCH(bool, read_only);
  QFETCH(QString, victim);
  SmallDisk disk(1536);
  if (!disk.mounted()) QSKIP("needs root to mount a small tmpfs");
  const QString font = disk.file(QStringLiteral("A.ttf"));
  QVERIFY(write_file(font, bytes_of(kSource)).ok());
  const ByteBuffer old_victim =
      victim == QStringLiteral("A.ttf") ? bytes_of(font) : ByteBuffer{'o', 'l', 'd'};
  // In the in-place row A.ttf is already there, and the three bytes would destroy the font.
  if (victim != QStringLiteral("A.ttf")) QVERIFY(write_file(disk.file(victim), old_victim).ok());
  // This has to follow the writes above, which need space and write access. The full-disk rows
  // count on the output needing more than the 1024 bytes left.
  if (read_only)
    QVERIFY(disk.make_read_only());
  else
    fill(disk, 1024);

  // Declared after the disk, so the window is destroyed before it.
  MainWindow window;
  choose(window, font);
  // A new driver, so the count below covers this action's messages alone.
  DialogDriver dialogs;
  dialogs.answer_folder_dialog(disk.path());
  if (action == QStringLiteral("convert")) {
    auto* formats = window.findChild<QComboBox*>(QStringLiteral("tab3_comboBox"));
    // "A.woff2" selects "woff2" and "A.ttf" selects "ttf".
    formats->setCurrentText(QFileInfo(victim).suffix());
    window.on_convert_click();
  } else {
    window.findChild<QTextEdit*>()->setPlainText(QStringLiteral("Hello"));
    window.save_files_sub();
  }
  QCOMPARE(dialogs.messages().size(), 1);
  QVERIFY2(dialogs.message_texts()[0].contains(QStringLiteral("Cannot")),
           qPrintable(dialogs.message_texts()[0]));
  QVERIFY(bytes_of(disk.file(victim)) == old_victim);
  // No half-written temporary file stays behind.
  const QStringList left = QDir(disk.path()).entryList(QDir::Files);
  for (const QString& name : left)
    QVERIFY2(name == QStringLiteral("A.ttf") || name == QStringLiteral("filler") || name == victim,
             qPrintable(name));
}

void TestNothingLost::export_names_the_first_file_it_cannot_write() {
  SmallDisk disk(64);
  if (!disk.mounted()) QSKIP("needs root to mount a small tmpfs");
  QVERIFY(disk.make_read_only());
  MainWindow window;
  choose(window, QStringLiteral(GLYPHKILN_SOURCE_DIR "/fuzz/seeds/dejavu-sample.ttf"));
  auto* model = qobject_cast<QStandardItemModel*>(
      window.findChild<QTableView*>(QStringLiteral("table_view"))->model());
  QVERIFY(model->rowCount() > 3);
  model->item(3, 0)->setCheckState(Qt::Checked);
  // Row 0 is ticked after row 3, yet the message must name row 3 (file number 4): the order of
  // ticking decides, not the order of rows.
  model->item(0, 0)->setCheckState(Qt::Checked);
  DialogDriver dialogs;
  dialogs.answer_folder_dialog(disk.path());
  window.saveFiles();
  QCOMPARE(dialogs.messages().size(), 1);
  QVERIFY2(dialogs.message_texts()[0].startsWith(
               QStringLiteral("Cannot write 4-%1.svg: ").arg(model->item(3, 2)->text())),
           qPrintable(dialogs.message_texts()[0]));
}

QTEST_MAIN(TestNothingLost)
#include "tst_nothing_lost.moc"
