// The Base64 tab's service as a function: the file's bytes as stored, in
// the standard alphabet with padding. The tab's showing and copying of it is
// tst_file_tools'.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "font_to_base64.h"

class TestFontToBase64 : public QObject {
  Q_OBJECT

 private slots:
  void base64_encodes_the_bytes_as_stored_data();
  void base64_encodes_the_bytes_as_stored();
};

void TestFontToBase64::base64_encodes_the_bytes_as_stored_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("3 bytes give 4 characters, no padding") << QByteArray("abc") << "YWJj";
  QTest::newRow("4 bytes give 8 characters ending ==") << QByteArray("abcd") << "YWJjZA==";
  QTest::newRow("empty file gives empty text") << QByteArray() << "";
  QTest::newRow("standard alphabet: + and /") << QByteArray("\xFB\xFF\xBF", 3) << "+/+/";
}

void TestFontToBase64::base64_encodes_the_bytes_as_stored() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QTemporaryDir scratch;
  const QString path = scratch.filePath(QStringLiteral("bytes.bin"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  const glyphkiln::Result<QString> encoded = glyphkiln::font_to_base64(path);
  QVERIFY(encoded.ok());
  QCOMPARE(*encoded, text);
}

QTEST_MAIN(TestFontToBase64)
#include "tst_font_to_base64.moc"
