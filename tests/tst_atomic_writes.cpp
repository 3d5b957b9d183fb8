// Writing over an existing file leaves either the old file or the whole new
// one, never a torn one, also when the disk is full or read-only.
#include <QDir>
#include <QtTest>

#include "container.h"
#include "small_disk.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

class TestAtomicWrites : public QObject {
  Q_OBJECT

 private slots:
  void failed_write_keeps_the_old_file_data();
  void failed_write_keeps_the_old_file();
};

void TestAtomicWrites::failed_write_keeps_the_old_file_data() {
  QTest::addColumn<bool>("read_only");
  QTest::addColumn<int>("new_size");
  QTest::newRow("disk full") << false << 256 * 1024;
  QTest::newRow("read-only folder") << true << 16;
}

void TestAtomicWrites::failed_write_keeps_the_old_file() {
  QFETCH(bool, read_only);
  QFETCH(int, new_size);
  SmallDisk disk(128);
  if (!disk.mounted()) QSKIP("needs root to mount a small tmpfs");
  const ByteBuffer old_bytes(40 * 1024, 0x11);
  const QString path = disk.file(QStringLiteral("A.ttf"));
  QVERIFY(write_file(path, old_bytes).ok());
  if (read_only) QVERIFY(disk.make_read_only());

  const Status written = write_file(path, ByteBuffer(static_cast<std::size_t>(new_size), 0x22));
  QVERIFY(!written.ok());
  QVERIFY(!written.reason().empty());
  auto kept = read_file(path);
  QVERIFY(kept.ok());
  QVERIFY(*kept == old_bytes);
  // No temporary file is left behind to fill the disk further.
  QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("A.ttf")});
}

QTEST_GUILESS_MAIN(TestAtomicWrites)
#include "tst_atomic_writes.moc"
