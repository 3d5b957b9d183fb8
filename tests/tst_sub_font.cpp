// The Filter tab's service as a function: what it takes for the subsetting
// command having written its output. A fake command on PATH stands in for
// glyphkiln-subset; the real one is tst_subset_tool's.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "sub_font.h"

class TestSubFont : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void output_must_be_written_by_the_run_data();
  void output_must_be_written_by_the_run();

 private:
  QTemporaryDir scratch_;
  QByteArray original_path_;
};

void TestSubFont::initTestCase() {
  QVERIFY(scratch_.isValid());
  original_path_ = qgetenv("PATH");
  // Only the fake: nothing beside the test program is called glyphkiln-subset.
  QVERIFY(QDir(scratch_.path()).mkdir(QStringLiteral("bin")));
  qputenv("PATH", QFile::encodeName(scratch_.filePath(QStringLiteral("bin"))) + ':' +
                      original_path_);
}

void TestSubFont::cleanupTestCase() {
  qputenv("PATH", original_path_);
}

void TestSubFont::output_must_be_written_by_the_run_data() {
  QTest::addColumn<QString>("script");  // the fake command's body; $3 is --output-file=PATH
  QTest::addColumn<bool>("older_file");  // a file of the output's name is there before the run
  QTest::addColumn<bool>("ok");
  QTest::newRow("written over an older file: made")
      << "printf new > \"${3#--output-file=}.part\"\n"
         "mv \"${3#--output-file=}.part\" \"${3#--output-file=}\"\n"
      << true << true;
  QTest::newRow("written where there was none: made")
      << "printf new > \"${3#--output-file=}\"\n" << false << true;
  QTest::newRow("ends well without writing, an older file of the name left: refused")
      << "exit 0\n" << true << false;
  QTest::newRow("ends well without writing, no file: refused") << "exit 0\n" << false << false;
}

void TestSubFont::output_must_be_written_by_the_run() {
  QFETCH(QString, script);
  QFETCH(bool, older_file);
  QFETCH(bool, ok);
  QFile tool(scratch_.filePath(QStringLiteral("bin/glyphkiln-subset")));
  QVERIFY(tool.open(QIODevice::WriteOnly | QIODevice::Truncate));
  tool.write("#!/bin/sh\n" + script.toUtf8());
  tool.close();
  QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString output = scratch_.filePath(QStringLiteral("Sample-min.ttf"));
  QFile::remove(output);
  if (older_file) {
    QFile older(output);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("old subset");
    older.flush();
    // As a subset made earlier would be: not within the millisecond of this run.
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  }

  const glyphkiln::Result<QStringList> made =
      glyphkiln::sub_font(scratch_.filePath(QStringLiteral("Sample.ttf")), QStringLiteral("Aa"),
                          output);
  QVERIFY2(made.ok() == ok, made.ok() ? "made" : made.reason().c_str());
  if (!ok)
    QCOMPARE(QString::fromStdString(made.reason()),
             QStringLiteral("the subsetting command glyphkiln-subset ended without writing the "
                            "output file"));
}

QTEST_MAIN(TestSubFont)
#include "tst_sub_font.moc"
