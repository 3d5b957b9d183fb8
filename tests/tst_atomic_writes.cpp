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
  QTest::addColumn<bool>("fill_first");
  QTest::addColumn<int>("new_size");
  QTest::newRow("disk too small for the new file") << false << false << 256 * 1024;
  // A write small enough to sit in a write buffer only fails when flushed;
  // Qt's commit() then reported success over an empty file.
  QTest::newRow("disk already full, small write") << false << true << 5000;
  QTest::newRow("read-only folder") << true << false << 16;
}

void TestAtomicWrites::failed_write_keeps_the_old_file() {
  QFETCH(bool, read_only);
  QFETCH(bool, fill_first);
  QFETCH(int, new_size);
  SmallDisk disk(128);
  if (!disk.mounted()) QSKIP("needs root to mount a small tmpfs");
  const ByteBuffer old_bytes(40 * 1024, 0x11);
  const QString path = disk.file(QStringLiteral("A.ttf"));
  QVERIFY(write_file(path, old_bytes).ok());
  if (read_only) QVERIFY(disk.make_read_only());
  if (fill_first) {
    QFile filler(disk.file(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
  }

  const Status written = write_file(path, ByteBuffer(static_cast<std::size_t>(new_size), 0x22));
  QVERIFY(!written.ok());
  QVERIFY(!written.reason().empty());
  auto kept = read_file(path);
  QVERIFY(kept.ok());
  QVERIFY(*kept == old_bytes);
  // No temporary file is left behind to fill the disk further.
  QStringList expected{QStringLiteral("A.ttf")};
  if (fill_first) expected << QStringLiteral("filler");
  QCOMPARE(QDir(disk.path()).entryList(QDir::Files), expected);
}

QTEST_GUILESS_MAIN(TestAtomicWrites)
#include "tst_atomic_writes.moc"
