// The text of a site's pages as their readers see it: HTML decoded as a
// browser decodes a page no server describes, parsed as a browser parses
// it, with what scripts and styles hold left out.
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "page_text.h"

using glyphkiln::html_text;
using glyphkiln::sniffed_html_encoding;

namespace {

// A literal with the NUL bytes of UTF-16 in it.
template <std::size_t N>
QByteArray bytes(const char (&text)[N]) {
  return QByteArray(text, static_cast<qsizetype>(N - 1));
}

}  // namespace

class TestPageText : public QObject {
  Q_OBJECT

 private slots:
  void page_text_is_what_readers_see_data() {
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QStringList>("unseen");
    QTest::newRow("entities: named (HTML5's too), numeric, 128 as windows-1252's euro")
        << QByteArray("<!doctype html><meta charset=utf-8><p>Caf&eacute; &amp; &#x4E2D;&#25991; &lt;b&gt; "
                      "&#128; &check;</p>")
        << "utf-8" << QStringList{QStringLiteral("Café & 中文 <b> € ✓")} << QStringList{QStringLiteral("&")+"eacute"};
    QTest::newRow("script and style are not text")
        << QByteArray("<meta charset=utf-8><style>p::before { content: 'Ω' }</style><p>Seen</p>"
                      "<script>document.write('Ж')</script><noscript>Ø</noscript>")
        << "utf-8" << QStringList{QStringLiteral("Seen")} << QStringList{QStringLiteral("Ω"), QStringLiteral("Ж")};
    QTest::newRow("attributes people see, not hidden values")
        << QByteArray("<meta charset=utf-8><img alt='Ä'><a title=\"É\">x</a><input placeholder=Ö>"
                      "<button aria-label=Ü></button><input type=submit value=ß><input type=HIDDEN value=ŋ>"
                      "<div data-x=Þ class=ð></div>")
        << "utf-8" << QStringList{"Ä", "É", "Ö", "Ü", "ß"} << QStringList{"ŋ", "Þ", "ð"};
    // 日本語 in Shift_JIS.
    QTest::newRow("Shift_JIS named by <meta>")
        << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"
                      "</head><body>\x93\xfa\x96\x7b\x8c\xea</body></html>")
        << "shift_jis" << QStringList{QStringLiteral("日本語")} << QStringList{};
    QTest::newRow("a byte-order mark wins over <meta>")
        << bytes("\xFF\xFE<\0p\0>\0\x2D\x4E\x87\x65<\0m\0e\0t\0a\0 \0c\0h\0a\0r\0s\0e\0t\0=\0x\0>\0")
        << "utf-16le" << QStringList{QStringLiteral("中文")} << QStringList{};
    QTest::newRow("no word of the encoding: windows-1252")
        << QByteArray("<p>\x93quoted\x94 \xe9t\xe9</p>") << "windows-1252"
        << QStringList{QStringLiteral("“quoted” été")} << QStringList{};
    QTest::newRow("a <meta> past the first 1,024 bytes is too late")
        << (QByteArray("<p>") + QByteArray(1100, 'a') + "</p><meta charset=utf-8><p>\xc3\xa9</p>") << "windows-1252"
        << QStringList{QStringLiteral("Ã©")} << QStringList{};
    QTest::newRow("a broken page: unclosed tags, a stray '<', cut in a tag")
        << QByteArray("<meta charset=utf-8><div><p>one <b>two < three<p>four &amp five<a href=\"x") << "utf-8"
        << QStringList{QStringLiteral("one two < three"), QStringLiteral("four & five")} << QStringList{"href"};
    QTest::newRow("an unknown label counts as none")
        << QByteArray("<meta charset=no-such-code><p>\xe9</p>") << "windows-1252" << QStringList{QStringLiteral("é")}
        << QStringList{};
  }

  void page_text_is_what_readers_see() {
    QFETCH(QByteArray, page);
    QFETCH(QString, encoding);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, unseen);
    const std::string_view view(page.constData(), static_cast<std::size_t>(page.size()));
    QCOMPARE(QString::fromStdString(sniffed_html_encoding(view)), encoding);
    const QString text = QString::fromStdU32String(html_text(view));
    for (const QString& part : seen) QVERIFY2(text.contains(part), qPrintable(text));
    for (const QString& part : unseen) QVERIFY2(!text.contains(part), qPrintable(text));
  }

  // Folders are read all the way down, in name order, pages of the kinds
  // a site is written in alone; a file named itself is read whatever its
  // name; Markdown that is not UTF-8 fails the run.
  void site_folders_give_their_pages_text() {
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
      QDir().mkpath(QFileInfo(dir.filePath(name)).path());
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    write(QStringLiteral("site/b/page.html"), "<meta charset=utf-8><p>Ω</p><script>Ж</script>");
    write(QStringLiteral("site/a.md"), "# Ü");
    write(QStringLiteral("site/notes.txt"), "ñ");
    write(QStringLiteral("site/style.css"), "p::before { content: 'Þ' }");
    write(QStringLiteral("extra.text"), "ŋ");
    auto texts = glyphkiln::read_site_text({dir.filePath(QStringLiteral("site")), dir.filePath(QStringLiteral("extra.text"))});
    QVERIFY2(texts, texts ? "" : texts.reason().c_str());
    QStringList read;
    for (const glyphkiln::SiteText& text : *texts)
      read << QDir(dir.path()).relativeFilePath(text.path) + QLatin1Char('=') + QString::fromStdU32String(text.text).trimmed();
    QCOMPARE(read, (QStringList{"site/a.md=# Ü", "site/b/page.html=Ω", "site/notes.txt=ñ", "extra.text=ŋ"}));
    write(QStringLiteral("latin1.md"), "caf\xe9");
    QVERIFY(!glyphkiln::read_site_text({dir.filePath(QStringLiteral("latin1.md"))}));
    QVERIFY(!glyphkiln::read_site_text({dir.filePath(QStringLiteral("missing"))}));
  }

  // A page may nest as deep as it likes; reading it must not recurse.
  // (The parser's time grows with the square of the depth: 20,000 levels
  // take ten seconds here, 5,000 under one.)
  void deep_page_is_read() {
    const QByteArray page = "<meta charset=utf-8>" + QByteArray("<span>").repeated(5'000) + "deep";
    const QString text = QString::fromStdU32String(
        html_text(std::string_view(page.constData(), static_cast<std::size_t>(page.size()))));
    QVERIFY(text.contains(QStringLiteral("deep")));
  }
};

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_page_text.moc"
