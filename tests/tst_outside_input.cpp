// Text that comes from the font file is data: name strings with markup are
// shown as they are written, so they can neither make the window fetch
// anything nor open a link by themselves, and glyph names never reach a file
// name.
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "container.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_builder.h"
#include "main_window.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

// Builds one-glyph fonts whose family name or glyph name carries awkward text, opens them in the
// main window and checks what comes out: the summary label, the URLs passed to the desktop and the
// files written. URLs are caught by handlers registered for this object, which append to a shared
// list. Both tests write their font to the same path in one temporary folder, so the later font
// replaces the earlier one.
class TestOutsideInput : public QObject {
  Q_OBJECT

 public slots:
  // Has to stay a slot taking a QUrl, because QDesktopServices calls it by its name given as a
  // string.
  void record_url(const QUrl& url) { opened_ << url.toString(); }

 private slots:
  void markup_in_names_opens_and_fetches_nothing();
  void glyph_names_never_reach_file_names();

 private:
  QString font_with(const QString& family, const std::string& glyph_name);
  QTemporaryDir dir_;
  QStringList opened_;
};

QString TestOutsideInput::font_with(const QString& family, const std::string& glyph_name) {
  FontSpec spec = simple_font({{0x41, glyph_name}});
  // A Windows-platform, US English record with name ID 1, the family name.
  spec.names = {{3, 1, 0x409, 1, family.toStdString(), std::nullopt}};
  const QString path = dir_.filePath(QStringLiteral("font.ttf"));
  if (!write_file(path, build_font(spec))) qFatal("cannot write the font");
  return path;
}

void TestOutsideInput::markup_in_names_opens_and_fetches_nothing() {
  const QString hostile = QStringLiteral(
      "<a href=\"https://example.invalid/x\">x</a><img src=\"https://example.invalid/p.png\">"
      "<img src=\"file:///etc/hostname\"><script>alert(1)</script>");
  // Registered before the window exists, so a URL opened while the font loads is recorded too.
  for (const char* scheme : {"http", "https", "file"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "record_url");

  MainWindow window;
  DialogDriver dialogs;
  dialogs.answer_file_dialog(font_with(hostile, "A"));
  window.openFileDialog();
  QCOMPARE(dialogs.message_texts(), QStringList{});
  auto* summary = window.findChild<QLabel*>(QStringLiteral("font_info"));
  QTextDocument shown;
  // Reads the label's text as HTML. The plain text can match only if the label holds "&lt;a" where
  // the name has "<a".
  shown.setHtml(summary->text());
  QVERIFY(shown.toPlainText().contains(hostile));  // letter for letter, no markup
  summary->grab();                                 // laid out and painted
  QVERIFY(!summary->openExternalLinks());
  QCOMPARE(opened_, QStringList{});

  for (const char* scheme : {"http", "https", "file"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void TestOutsideInput::glyph_names_never_reach_file_names() {
  MainWindow window;
  DialogDriver dialogs;
  dialogs.answer_file_dialog(font_with(QStringLiteral("Plain"), "../../escape"));
  window.openFileDialog();
  auto* model = qobject_cast<QStandardItemModel*>(
      window.findChild<QTableView*>(QStringLiteral("table_view"))->model());
  // Shows that the name did reach the window, so the file checks below test something.
  QCOMPARE(model->item(1, 3)->text(), QStringLiteral("../../escape"));
  model->item(1, 0)->setCheckState(Qt::Checked);

  // Two levels deep on purpose: out/inner/../../escape would land directly in dir_, where the last
  // file listing would find it.
  const QString out = dir_.filePath(QStringLiteral("out/inner"));
  QVERIFY(QDir().mkpath(out));
  FakeOpener opener;
  dialogs.answer_folder_dialog(out);
  window.saveFiles();
  // Row 1 gives the number 2, and the code point gives 0x41.
  QCOMPARE(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("2-0x41.svg")});
  QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("font.ttf")});
  QTRY_COMPARE(opener.opened(), QStringList{out});  // started detached, so it may lag
}

QTEST_MAIN(TestOutsideInput)
#include "tst_outside_input.moc"
