// The Filter tab's service as functions, without a window: the character set
// it gives the subsetting command, the names of the files it writes, and what
// it takes for the command having written its output. A fake command on PATH
// stands in for glyphkiln-subset; the real one is tst_subset_tool's, and the
// window's use of all this is tst_file_tools'.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "sub_font.h"

// Checks three glyphkiln functions: one reduces a text to its distinct characters, a pair derives
// output names from a font's path, and one runs the subsetting command and judges its result.
// Slots ending in _data fill a table of rows, and the slot of the same name without the suffix
// runs once per row, reading it with QFETCH. initTestCase puts a scratch folder first on PATH, the
// last test writes a shell script there as the command, and cleanupTestCase puts PATH back.
class TestSubFont : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void character_set_leaves_out_white_space_and_repeats_data();
  void character_set_leaves_out_white_space_and_repeats();
  void output_names_follow_the_base_name_rules_data();
  void output_names_follow_the_base_name_rules();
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
  // The scratch folder goes in front so that the fake is found first. The old entries must stay
  // behind it, because the fake's own script calls mv.
  qputenv("PATH", QFile::encodeName(scratch_.filePath(QStringLiteral("bin"))) + ':' +
                      original_path_);
}

void TestSubFont::cleanupTestCase() {
  qputenv("PATH", original_path_);
}

void TestSubFont::character_set_leaves_out_white_space_and_repeats_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("characters");
  // Characters come back in order of first appearance: the second l and o, and the l of "World",
  // are already there and fall out.
  QTest::newRow("two spaces and a line feed dropped") << "Hello,  World\n"
                                                      << "Helo,Wrd";
  QTest::newRow("only spaces and line feeds give nothing") << "  \n \r\n\t"
                                                           << "";
  const QString every_space = QString::fromUcs4(
      U"\t\n\v\f\r\x1C\x1D\x1E\x1F \x85\xA0\u1680\u2000\u2001\u2002\u2003\u2004\u2005"
      U"\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000");
  // Guards the literal above: a \x escape swallows every hex digit after it, so a careless edit
  // could merge two characters unnoticed. All are in the BMP, so size() counts code points here.
  QCOMPARE(every_space.size(), 29);
  // The trailing x shows that the rest of the text survives, which an all-blank input could not.
  QTest::newRow("all 29 white-space code points dropped") << every_space + "x"
                                                          << "x";
  QTest::newRow("near white space stays (U+200B, U+FEFF, U+180E)")
      << QString::fromUcs4(U"\u200B\uFEFF\u180E") << QString::fromUcs4(U"\u200B\uFEFF\u180E");
  QTest::newRow("a character outside the BMP counts once")
      << QString::fromUcs4(U"\U0001F600a\U0001F600") << QString::fromUcs4(U"\U0001F600a");
  // Characters with a meaning to a shell come back as they are, neither dropped nor escaped; just
  // the second hyphen goes.
  QTest::newRow("punctuation and symbols stay, each once") << "\"';&|$}{--"
                                                           << "\"';&|$}{-";
}

void TestSubFont::character_set_leaves_out_white_space_and_repeats() {
  QFETCH(QString, text);
  QFETCH(QString, characters);
  QCOMPARE(glyphkiln::subset_character_set(text), characters);
}

void TestSubFont::output_names_follow_the_base_name_rules_data() {
  QTest::addColumn<QString>("font_path");
  // A parameter rather than a platform check, so both ways of splitting a path are tested on any
  // system.
  QTest::addColumn<bool>("backslash_separates");
  QTest::addColumn<QString>("subset_name");
  QTest::addColumn<QString>("woff_name");
  QTest::newRow("Windows-style path with a space")
      << "C:/fonts/My Font.ttf" << false << "My Font-min.ttf"
      << "My Font.woff";
  QTest::newRow("WOFF2 keeps its extension") << "/f/Sample.woff2" << false << "Sample-min.woff2"
                                             << "Sample.woff";
  QTest::newRow("no extension") << "/f/Sample" << false << "Sample-min"
                                << "Sample.woff";
  QTest::newRow("leading dot is not an extension") << "/f/.hidden" << false << ".hidden-min"
                                                   << ".hidden.woff";
  // The last dot has nothing but another dot before it, so it starts no extension and "-min" goes
  // at the very end.
  QTest::newRow("only leading dots") << "/f/..ttf" << false << "..ttf-min"
                                     << "..ttf.woff";
  QTest::newRow("last dot splits") << "/f/a.b.c" << false << "a.b-min.c"
                                   << "a.b.woff";
  // The folder must be cut off before the last dot is looked for, or "d/Sample" would pass for the
  // extension.
  QTest::newRow("dot in a folder name only") << "/f.d/Sample" << false << "Sample-min"
                                             << "Sample.woff";
  QTest::newRow("backslash separates on Windows")
      << "C:\\fonts\\My Font.ttf" << true << "My Font-min.ttf"
      << "My Font.woff";
  QTest::newRow("backslash is a name character elsewhere")
      << "/f/a\\b.ttf" << false << "a\\b-min.ttf"
      << "a\\b.woff";
}

void TestSubFont::output_names_follow_the_base_name_rules() {
  QFETCH(QString, font_path);
  QFETCH(bool, backslash_separates);
  QFETCH(QString, subset_name);
  QFETCH(QString, woff_name);
  QCOMPARE(glyphkiln::subset_file_name(font_path, backslash_separates), subset_name);
  QCOMPARE(glyphkiln::converted_file_name(font_path, QStringLiteral("woff"), backslash_separates),
           woff_name);
}

void TestSubFont::output_must_be_written_by_the_run_data() {
  QTest::addColumn<QString>("script");  // the fake command's body; $3 is --output-file=PATH
  QTest::addColumn<bool>("older_file");  // a file of the output's name is there before the run
  QTest::addColumn<bool>("ok");
  // ${3#--output-file=} strips the option's name and leaves the path. The new file is renamed over
  // the older one, so a replaced file must count as written, not just one rewritten in place.
  QTest::newRow("written over an older file: made")
      << "printf new > \"${3#--output-file=}.part\"\n"
         "mv \"${3#--output-file=}.part\" \"${3#--output-file=}\"\n"
      << true << true;
  QTest::newRow("written where there was none: made")
      << "printf new > \"${3#--output-file=}\"\n" << false << true;
  // Exit status 0 and an existing file are not enough together: the file has to come from this
  // run.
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
  // QFile buffers what it writes, so the script must be closed before the command is run.
  tool.close();
  QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString output = scratch_.filePath(QStringLiteral("Sample-min.ttf"));
  // The rows share one scratch folder, so the output of the row before is removed first. The
  // result is ignored because there may be no such file.
  QFile::remove(output);
  if (older_file) {
    QFile older(output);
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write("old subset");
    // Without the flush the buffered bytes would reach the disk when the file closes, after
    // setFileTime, and move the modification time back to now.
    older.flush();
    // As a subset made earlier would be: not within the millisecond of this run.
    QVERIFY(older.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  }

  // Sample.ttf is never created: the fake ignores its input, so the outcome depends on the output
  // file alone.
  const glyphkiln::Result<QStringList> made =
      glyphkiln::sub_font(scratch_.filePath(QStringLiteral("Sample.ttf")), QStringLiteral("Aa"),
                          output);
  QVERIFY2(made.ok() == ok, made.ok() ? "made" : made.reason().c_str());
  // The text is compared too, since a fake that failed to start would also give a result that is
  // not ok.
  if (!ok)
    QCOMPARE(QString::fromStdString(made.reason()),
             QStringLiteral("the subsetting command glyphkiln-subset ended without writing the "
                            "output file"));
}

QTEST_MAIN(TestSubFont)
#include "tst_sub_font.moc"
