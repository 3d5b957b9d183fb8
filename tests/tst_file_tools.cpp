// The Filter, Convert and Base64 tabs of the real window, offscreen, with
// their dialogs answered by the dialog driver and a fake "xdg-open" on PATH.
// Written fonts are read back by fontTools and checked by ots-sanitize.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "base64_view.h"
#include "build_settings.h"
#include "busy_task.h"
#include "debian_fonts.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_builder.h"
#include "main_window.h"
#include "sub_font.h"

using glyphkiln::test::DialogDriver;
using glyphkiln::test::FakeOpener;

namespace {

// The build defines GLYPHKILN_SUBSET_TOOL_DIR as a string literal, since QStringLiteral accepts
// nothing else. init() hands this folder to every FakeOpener, and a test that wants another tool
// replaces it through use_tool_dir().
const QString kToolDir = QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR);
const QString kFontFacts = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/font_facts.py");
const QString kDejaVuTtf = glyphkiln::test::kDejaVuSans.path();
const QString kDejaVuWoff2 = glyphkiln::test::kDejaVuSansWoff2.path();
const QString kCantarell = glyphkiln::test::kCantarell.path();
const QString kDroid = glyphkiln::test::kDroidSansFallback.path();
const QString kNeedFont = QStringLiteral("You need to choose a font first");

// Positions of the tabs in the QTabWidget, passed straight to tabText(), widget() and
// setCurrentIndex(). They start at 1, so a tab moved or inserted in the window means changing
// these numbers too.
enum Tab { kFilter = 1, kConvert = 2, kBase64 = 3 };

// What a finished child process left behind. An exit_code of -1 stands for a process that did not
// exit normally, so a check for 0 fails for a crash as well as for an ordinary error code.
struct Run {
  int exit_code = -1;
  QByteArray out;
  QByteArray err;
};

// Runs a helper program to its end and collects both output streams. waitForFinished() is also
// false for a program that could not be started, so a missing helper aborts the whole test program
// here, just as one still running after 120 seconds does.
Run run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120'000)) qFatal("%s did not finish", qPrintable(program));
  // QProcess gives a meaningful exit code just for a normal exit, so a process killed by a signal
  // is mapped to -1 here.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput(), process.readAllStandardError()};
}

// Has the Python script read the font at `path` and returns the JSON object it prints. A failed
// read is a warning here, not a test failure: output that is not JSON gives an empty object, and
// it is left to the caller's comparisons to notice the missing facts.
QJsonObject font_facts(const QString& path, const QString& chars = {},
                       const QStringList& options = {}) {
  // The options go before the path, and `chars` comes last. It is passed even when empty, so the
  // script gets the same number of positional arguments either way.
  const Run facts = run(QStringLiteral("/usr/bin/python3"),
                        QStringList{kFontFacts} + options + QStringList{path, chars});
  if (facts.exit_code != 0)
    qWarning("fontTools cannot read %s: %s", qPrintable(path), facts.err.constData());
  return QJsonDocument::fromJson(facts.out).object();
}

// What fontTools reads of face `face` of the collection at `path`.
QJsonObject face_facts(const QString& path, int face, const QString& chars = {}) {
  // Asks for the table digests too, which the Base64 part of the collection test compares.
  return font_facts(path, chars,
                    {QStringLiteral("--face"), QString::number(face), QStringLiteral("--digests")});
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: written out
// in the test itself, a rejected font ends that test. The tool's own output becomes the failure
// message.
#define VERIFY_OTS_ACCEPTS(path)                                   \
  do {                                                             \
    const Run ots = run(QStringLiteral("ots-sanitize"), {path});   \
    QVERIFY2(ots.exit_code == 0, (ots.out + ots.err).constData()); \
  } while (false)

// A file that cannot be opened gives the same empty array as a file of no bytes, so an empty
// result alone does not prove that the file exists.
QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, as WriteOnly truncates an existing file. With an empty array it
// leaves a file of zero bytes, which the empty-file test uses. The bytes are flushed when `file`
// goes out of scope, so other processes can read them once this returns.
void write_all(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

void write_script(const QString& path, const QString& body) {
  write_all(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
  // A file just written has no execute permission, and without it the script could not be started
  // as a command. The other permission bits are kept.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// Names of everything in `folder`, sorted. Hidden files and subfolders are listed as well, so a
// leftover dot file or an unexpected folder makes a comparison fail. A folder that does not exist
// gives an empty list.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each row
// gets a new window, dialog driver and opener, while the scratch folder is shared. A test usually
// places a font, chooses it, queues the answer to the coming folder dialog and then clicks. The
// answer must be queued before the click, because the dialog opens while the click is still being
// handled.
class TestFileTools : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void tabs_hold_their_widgets_and_texts();
  void guarded_buttons_need_a_font_data();
  void guarded_buttons_need_a_font();

  void filter_gives_the_tool_three_whole_arguments_data();
  void filter_gives_the_tool_three_whole_arguments();
  void filter_writes_the_subset_with_the_real_tool();
  void filter_warning_is_told_in_one_box_instead_of_the_folder();
  void filter_failure_is_told_once_data();
  void filter_failure_is_told_once();

  void conversion_writes_the_chosen_container_data();
  void conversion_writes_the_chosen_container();
  void conversion_in_place_rewrites_the_source_safely();
  void long_work_waits_in_a_busy_dialog_while_the_window_runs();
  void conversion_failure_is_told_once_data();
  void conversion_failure_is_told_once();

  void get_and_copy_shows_and_copies_the_file_as_stored();
  void get_and_copy_of_a_woff2_copies_it_as_stored();
  void get_and_copy_of_an_empty_file_leaves_the_clipboard();
  void copy_copies_what_the_area_holds();
  void copy_leaves_out_the_line_breaks_of_an_edited_text();
  void base64_read_failure_is_told_once();
  void base64_text_says_which_font_it_was_made_from();

  void face_of_a_collection_is_the_font_in_every_tab_data();
  void face_of_a_collection_is_the_font_in_every_tab();

 private:
  // A fresh folder inside the scratch folder.
  QString make_folder(const QString& name);
  // `source` copied into the scratch folder as `name`.
  QString place_font(const QString& source, const QString& name);
  // Makes `path` the window's font by way of the open dialog. What the dialog driver recorded
  // meanwhile is dropped, so a later message_texts() holds nothing from the choosing itself.
  void choose(const QString& path);
  // PATH for the next run: the fake xdg-open, then `tool_dir` if given.
  void use_tool_dir(const QString& tool_dir);
  // Clicks the button with this object name. The tests look at files, messages and clipboard right
  // after the call, so they count on the button's work being over when it returns.
  void click(const char* button_name);
  QStringList opener_calls() const;

  // One folder for the whole test run, removed with everything in it when the test object is
  // destroyed. Files of earlier tests are still there, which is why make_folder() and place_font()
  // clear their target first.
  QTemporaryDir scratch_;
  // Created in init() and deleted in cleanup(), so these three pointers are valid just while a
  // test function runs.
  FakeOpener* opener_ = nullptr;
  MainWindow* window_ = nullptr;
  DialogDriver* dialogs_ = nullptr;
};

// When a check fails here, Qt Test runs none of the test functions, so a machine without the
// needed fonts does not produce a long list of follow-up failures.
void TestFileTools::initTestCase() {
  QVERIFY(scratch_.isValid());
  REQUIRE_DEBIAN_FONTS(glyphkiln::test::kDejaVuSans, glyphkiln::test::kDejaVuSansWoff2,
                       glyphkiln::test::kDroidSansFallback, glyphkiln::test::kCantarell);
}

// An opener of its own for each test, so that one started late by an earlier
// test (it is not waited for) cannot count as a call of the next.
void TestFileTools::init() {
  // Made before the window and deleted after it, so the fake opener is in place for as long as the
  // window can start one.
  opener_ = new FakeOpener(kToolDir);
  // A known text that no test action produces. Finding it again later proves that the clipboard
  // was not written to.
  QApplication::clipboard()->setText(QStringLiteral("sentinel"));
  dialogs_ = new DialogDriver;
  window_ = new MainWindow;
  window_->show();
  // Away from the Export tab, so that choosing a font loads no glyph table.
  window_->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(kConvert);
}

void TestFileTools::cleanup() {
  // An answer still queued means that a dialog the test expected did not open. A test that checks
  // the result alone would miss that, so it is checked here for all of them, together with the
  // opposite case, a dialog nobody had an answer for.
  if (dialogs_ != nullptr) QVERIFY2(dialogs_->all_answers_used(), "a queued answer was not used");
  if (dialogs_ != nullptr) QVERIFY2(dialogs_->unanswered().isEmpty(), "a dialog went unanswered");
  // The reverse of the order in init(): the window goes while the driver and the opener still
  // exist.
  delete window_;
  delete dialogs_;
  delete opener_;
  window_ = nullptr;
  dialogs_ = nullptr;
  opener_ = nullptr;
}

QString TestFileTools::make_folder(const QString& name) {
  const QString path = scratch_.filePath(name);
  // The same name comes back for each data row and in several tests. Emptying the folder first
  // lets entries() list just what the current run wrote.
  QDir(path).removeRecursively();
  if (!QDir().mkpath(path)) qFatal("cannot make %s", qPrintable(path));
  return path;
}

QString TestFileTools::place_font(const QString& source, const QString& name) {
  const QString path = scratch_.filePath(name);
  // QFile::copy() refuses to overwrite, so a copy left by an earlier row has to go first.
  QFile::remove(path);
  if (!QFile::copy(source, path)) qFatal("cannot copy %s", qPrintable(source));
  // QFile::copy() carries over the permissions of the source. Owner write is added so that
  // write_all() can later replace the content, whatever mode the installed font has.
  QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
  return path;
}

void TestFileTools::choose(const QString& path) {
  // Queued first, because openFileDialog() does not return until its dialog has been answered.
  dialogs_->answer_file_dialog(path);
  window_->openFileDialog();
  QCOMPARE(window_->fontPath(), path);
  // Forgets what was recorded so far, so the checks after the next click see just the messages of
  // that click.
  dialogs_->clear();
}

void TestFileTools::use_tool_dir(const QString& tool_dir) {
  opener_->set_then_on_path(tool_dir);
}

void TestFileTools::click(const char* button_name) {
  auto* button = window_->findChild<QPushButton*>(QLatin1String(button_name));
  // A renamed button is reported by its name instead of crashing on a null pointer.
  QVERIFY2(button != nullptr, button_name);
  button->click();
}

// Positive checks poll for the call (QTRY_COMPARE); checks that it was not
// called wait for every opener started to end (opened_once_done).
QStringList TestFileTools::opener_calls() const {
  return opener_->opened();
}

// ---------------------------------------------------------------------------
// The three tabs as built

void TestFileTools::tabs_hold_their_widgets_and_texts() {
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  QCOMPARE(tabs->tabText(kFilter), QStringLiteral("Filter"));
  QCOMPARE(tabs->tabText(kConvert), QStringLiteral("Convert"));
  QCOMPARE(tabs->tabText(kBase64), QStringLiteral("Base64"));
  // Gives one entry per layout item, in layout order. An item that is a nested layout or a spacer
  // has no widget and yields null, so the indexes used below stay equal to the positions in the
  // layout.
  const auto widgets = [&](int tab) {
    QList<QWidget*> out;
    QLayout* layout = tabs->widget(tab)->layout();
    for (int i = 0; i < layout->count(); ++i) out << layout->itemAt(i)->widget();
    return out;
  };

  const QList<QWidget*> filter = widgets(kFilter);
  QCOMPARE(filter.size(), 2);
  // qobject_cast gives null for another class, so this checks the type of the widget as well as
  // fetching it.
  auto* text = qobject_cast<QTextEdit*>(filter[0]);
  QVERIFY(text != nullptr);
  QCOMPARE(text->toPlainText(), QString());
  QCOMPARE(text->placeholderText(), QString());
  QCOMPARE(qobject_cast<QPushButton*>(filter[1])->text(), QStringLiteral("Start And Save"));

  const QList<QWidget*> convert = widgets(kConvert);
  QCOMPARE(convert.size(), 4);
  auto* label = qobject_cast<QLabel*>(convert[0]);
  QCOMPARE(label->text(), QStringLiteral("Target format:"));
  // Equal minimum and maximum heights fix the label at 30 pixels.
  QCOMPARE(label->minimumHeight(), 30);
  QCOMPARE(label->maximumHeight(), 30);
  auto* combo = qobject_cast<QComboBox*>(convert[1]);
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  // The order matters as well as the names: the first entry is the one selected in a new window,
  // which makes woff2 the default format.
  QCOMPARE(items, (QStringList{"woff2", "woff", "ttf"}));
  QCOMPARE(combo->currentIndex(), 0);
  QCOMPARE(qobject_cast<QPushButton*>(convert[2])->text(), QStringLiteral("Start And Save"));
  QCOMPARE(convert[3], nullptr);  // the stretch below takes the height
  QVERIFY(tabs->widget(kConvert)->layout()->itemAt(3)->spacerItem() != nullptr);

  const QList<QWidget*> base64 = widgets(kBase64);
  // Six layout items, not six widgets: the first is the row of two buttons, so base64[0] is null
  // and the widgets checked below begin at index 1.
  QCOMPARE(base64.size(), 6);
  // A row: "Get And Copy", and beside it "Copy As @font-face".
  QLayout* get_row = tabs->widget(kBase64)->layout()->itemAt(0)->layout();
  QVERIFY(get_row != nullptr);
  QCOMPARE(qobject_cast<QPushButton*>(get_row->itemAt(0)->widget())->text(),
           QStringLiteral("Get And Copy"));
  QCOMPARE(qobject_cast<QPushButton*>(get_row->itemAt(1)->widget())->text(),
           QStringLiteral("Copy As @font-face"));
  auto* source = qobject_cast<QLabel*>(base64[1]);
  QCOMPARE(source->objectName(), QStringLiteral("base64_source"));
  QCOMPARE(source->text(), QString());
  QVERIFY(qobject_cast<Base64View*>(base64[2]) != nullptr);
  QCOMPARE(qobject_cast<QPushButton*>(base64[3])->text(), QStringLiteral("Copy"));
  auto* link = qobject_cast<QLabel*>(base64[4]);
  QCOMPARE(link->text(),
           QStringLiteral("<a href=\"%1\">How to implement Base64 strings in CSS?</a>")
               .arg(QLatin1String(glyphkiln::settings::kBase64ArticleUrl)));
  QVERIFY(QString::fromLatin1(glyphkiln::settings::kBase64ArticleUrl)
              .endsWith(QStringLiteral("/blog/base64")));
  QVERIFY(link->openExternalLinks());
  QVERIFY(link->wordWrap());
  QCOMPARE(qobject_cast<QLabel*>(base64[5])->text(), QString());  // the @font-face note
}

void TestFileTools::guarded_buttons_need_a_font_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("guarded");
  QTest::newRow("Filter, Start And Save") << "filter_start_button" << true;
  QTest::newRow("Convert, Start And Save") << "convert_start_button" << true;
  QTest::newRow("Base64, Get And Copy") << "base64_get_button" << true;
  // Copy works on the text in the area, not on the font. With an empty area it does nothing, so
  // this row expects neither a message nor a change of the clipboard.
  QTest::newRow("Base64, Copy is not guarded") << "base64_copy_button" << false;
}

void TestFileTools::guarded_buttons_need_a_font() {
  QFETCH(QString, button);
  QFETCH(bool, guarded);
  click(button.toLatin1().constData());
  QCOMPARE(dialogs_->message_texts(), guarded ? QStringList{kNeedFont} : QStringList{});
  // The check for a font comes before any question about the output: a guarded button must not ask
  // for a folder first and complain afterwards.
  QVERIFY(dialogs_->file_dialogs().isEmpty());
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

// ---------------------------------------------------------------------------
// Filter

void TestFileTools::filter_gives_the_tool_three_whole_arguments_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("option");  // how the characters reach the tool
  QTest::newRow("a text that fits one argument goes as --text=")
      << QStringLiteral("Hello,  World\n") << QStringLiteral("--text=");
  // Linux refuses one argument over 128 KiB ("Argument list too long").
  QString many;
  // These characters are all different, so reducing the text to a set does not shrink it. Each
  // takes four bytes in UTF-8, and 46,000 × 4 = 184,000 bytes is well over the limit of 131,072
  // for one argument. In a QString each is a surrogate pair, which the hand-over to the tool must
  // not split.
  for (char32_t c = 0x20000; c < 0x20000 + 46000; ++c) many += QString::fromUcs4(&c, 1);
  QTest::newRow("46,000 characters go in a file, as --text-file=")
      << QStringLiteral("Hello,  World\n") + many << QStringLiteral("--text-file=");
}

// A fake tool records its arguments (NUL-separated), the characters it was
// given in a file, and its working directory, and writes the output file,
// as the caller expects of it.
void TestFileTools::filter_gives_the_tool_three_whole_arguments() {
  QFETCH(QString, text);
  QFETCH(QString, option);
  const QString fake = make_folder(QStringLiteral("fake-tool"));
  const QString args_log = scratch_.filePath(QStringLiteral("tool.args"));
  const QString text_log = scratch_.filePath(QStringLiteral("tool.text"));
  const QString cwd_log = scratch_.filePath(QStringLiteral("tool.cwd"));
  // Removes the copy made by an earlier run, so the text compared below can come just from this
  // one.
  QFile::remove(text_log);
  // The script relies on the order of the arguments: $1 is the font, $2 the characters, $3 the
  // output. printf repeats its format for each argument and so ends each with a NUL, which cannot
  // occur inside one. The ${2#...} and ${3#...} forms cut the option name off and leave the path.
  // The text file is copied while the tool runs, as the caller may remove it afterwards. The %s
  // survives arg(), which replaces just % followed by a digit.
  write_script(fake + QStringLiteral("/glyphkiln-subset"),
               QStringLiteral("printf '%s\\0' \"$@\" > '%1'\n"
                              "case \"$2\" in --text-file=*) cp \"${2#--text-file=}\" '%2';; esac\n"
                              "pwd > '%3'\n: > \"${3#--output-file=}\"\n")
                   .arg(args_log, text_log, cwd_log));
  use_tool_dir(fake);
  // The space here, and the space, $, ; and & in the folder name, would be split or interpreted if
  // a shell stood between the window and the tool. They must arrive unchanged, in the tool's
  // arguments and in the call of the opener.
  const QString font = place_font(kDejaVuTtf, QStringLiteral("My Font.ttf"));
  const QString out = make_folder(QStringLiteral("out $dir;&"));
  choose(font);

  window_->findChild<QTextEdit*>(QStringLiteral("tab2_text_edit"))->setPlainText(text);
  dialogs_->answer_folder_dialog(out);
  click("filter_start_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  const QList<QByteArray> args = read_all(args_log).split('\0');
  QCOMPARE(args.size(), 4);  // three arguments, each ended by a NUL
  QCOMPARE(QString::fromUtf8(args[0]), font);
  // The message shows the first 40 bytes at most, since this argument can be very long.
  QVERIFY2(args[1].startsWith(option.toUtf8()), args[1].left(40).constData());
  // Where the characters are depends on the row: behind the = in the argument itself, or in the
  // copy the script made of the text file.
  const QByteArray given =
      option == QStringLiteral("--text=") ? args[1].mid(option.size()) : read_all(text_log);
  QCOMPARE(QString::fromUtf8(given), glyphkiln::subset_character_set(text));
  QCOMPARE(QString::fromUtf8(args[2]),
           QStringLiteral("--output-file=") + out + QStringLiteral("/My Font-min.ttf"));
  // The tool must run in the working directory of the program. pwd ends its output with a line
  // break, hence the trimmed().
  QCOMPARE(QString::fromUtf8(read_all(cwd_log)).trimmed(), QDir::currentPath());
  QTRY_COMPARE(opener_calls(), QStringList{out});
}

void TestFileTools::filter_writes_the_subset_with_the_real_tool() {
  // use_tool_dir() is not called here, so the opener keeps the tool folder it was given in init().
  // The source is a WOFF2, and the subset is expected in the same container with the same
  // extension.
  const QString font = place_font(kDejaVuWoff2, QStringLiteral("Sample.woff2"));
  const QString out = make_folder(QStringLiteral("subset-out"));
  choose(font);
  window_->findChild<QTextEdit*>(QStringLiteral("tab2_text_edit"))
      ->setPlainText(QStringLiteral("Hello,  World\n"));
  dialogs_->answer_folder_dialog(out);
  click("filter_start_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(entries(out), QStringList{QStringLiteral("Sample-min.woff2")});
  // The script is asked about "Hello, World", and "mapped" lists each character the font has once,
  // in order of first appearance: the second and third l and the second o drop out, which gives
  // "Helo, Wrd".
  const QJsonObject facts =
      font_facts(out + QStringLiteral("/Sample-min.woff2"), QStringLiteral("Hello, World"));
  QCOMPARE(facts[QStringLiteral("flavor")].toString(), QStringLiteral("woff2"));
  // The window leaves the spaces out of the text; the tool keeps the space
  // glyph all the same, so a page set in the subset has its own spaces.
  QCOMPARE(facts[QStringLiteral("mapped")].toString(), QStringLiteral("Helo, Wrd"));
  QTRY_COMPARE(opener_calls(), QStringList{out});
}

// The subset is written, and the one box says what it lacks instead of a
// file manager opening over it.
void TestFileTools::filter_warning_is_told_in_one_box_instead_of_the_folder() {
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Sample.ttf"));
  const QString out = make_folder(QStringLiteral("warned-subset"));
  choose(font);
  window_->findChild<QTextEdit*>(QStringLiteral("tab2_text_edit"))
      ->setPlainText(QStringLiteral("中文"));
  dialogs_->answer_folder_dialog(out);
  click("filter_start_button");

  // The list has one element: the sentence about the characters and the line about the 'kern'
  // table share a single box, joined by a line break. Two boxes would give two elements and fail.
  QCOMPARE(
      dialogs_->message_texts(),
      QStringList{QStringLiteral("Wrote the subset of %1 to %2/Sample-min.ttf, but none of the "
                                 "characters is in the font, so the subset has glyphs for "
                                 "none of them.\nthe 'kern' table was left out: it holds "
                                 "nothing for the kept glyphs.")
                      .arg(font, out)});
  QCOMPARE(entries(out), QStringList{QStringLiteral("Sample-min.ttf")});
  QCOMPARE(opener_->opened_once_done(), QStringList{});
}

void TestFileTools::filter_failure_is_told_once_data() {
  QTest::addColumn<QString>("script");  // the fake tool's body; empty: no tool at all
  QTest::addColumn<QString>("reason");
  // The empty script leaves the folder without a tool, so looking it up must fail before anything
  // is started.
  QTest::newRow("no tool beside the program or on PATH")
      << ""
      << "the subsetting command glyphkiln-subset is neither beside the program nor on PATH";
  // The script writes its reason with the tool's name in front. The expected text has neither that
  // prefix nor the line break at the end, as the reason is placed inside a longer sentence.
  QTest::newRow("tool exits non-zero: its own reason is shown")
      << "echo 'glyphkiln-subset: the font is cursed' >&2\nexit 1\n"
      << "the font is cursed";
  QTest::newRow("tool exits non-zero without a reason")
      << "exit 3\n"
      << "glyphkiln-subset ended with exit code 3";
  // Exit code 0 is not enough: the output file has to exist before the window may report success
  // and open the folder.
  QTest::newRow("tool ends well but writes nothing")
      << "exit 0\n"
      << "the subsetting command glyphkiln-subset ended without writing the output file";
  // The shell sends the signal to itself, so the process ends by a signal and has no exit code to
  // report.
  QTest::newRow("tool crashes") << "kill -SEGV $$\n"
                                << "the subsetting command glyphkiln-subset crashed";
}

void TestFileTools::filter_failure_is_told_once() {
  QFETCH(QString, script);
  QFETCH(QString, reason);
  const QString fake = make_folder(QStringLiteral("failing-tool"));
  if (!script.isEmpty()) write_script(fake + QStringLiteral("/glyphkiln-subset"), script);
  use_tool_dir(fake);
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Sample.ttf"));
  const QString out = make_folder(QStringLiteral("failed-subset"));
  choose(font);
  dialogs_->answer_folder_dialog(out);
  click("filter_start_button");

  QCOMPARE(
      dialogs_->message_texts(),
      QStringList{
          QStringLiteral("Cannot subset %1 into %2/Sample-min.ttf: %3.").arg(font, out, reason)});
  // A failed run must not leave a partial or temporary file in the chosen folder.
  QCOMPARE(entries(out), QStringList{});
  QCOMPARE(opener_->opened_once_done(), QStringList{});  // the folder holds nothing new
}

// ---------------------------------------------------------------------------
// Convert

void TestFileTools::conversion_writes_the_chosen_container_data() {
  // `format` is the entry picked in the combo box and `output` the one file expected. `flavor` and
  // `outlines` are what font_facts() must report of it: "sfnt" for a font in no compressed
  // container, and "glyf" or "CFF" for the kind of outlines.
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("format");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("flavor");
  QTest::addColumn<QString>("outlines");
  QTest::newRow("Sample.woff2 to ttf") << kDejaVuWoff2 << "Sample.woff2"
                                       << "ttf"
                                       << "Sample.ttf"
                                       << "sfnt"
                                       << "glyf";
  QTest::newRow("Sample.ttf to woff2") << kDejaVuTtf << "Sample.ttf"
                                       << "woff2"
                                       << "Sample.woff2"
                                       << "woff2"
                                       << "glyf";
  // With no extension to replace, the new one is appended to the whole name.
  QTest::newRow("Sample without extension to woff") << kDejaVuTtf << "Sample"
                                                    << "woff"
                                                    << "Sample.woff"
                                                    << "woff"
                                                    << "glyf";
  // Converting changes the container and not the outlines. The extension follows the chosen
  // format, so a font with CFF outlines ends up in a file named .ttf.
  QTest::newRow("CFF to ttf keeps its CFF outlines") << kCantarell << "Cantarell-Regular.otf"
                                                     << "ttf"
                                                     << "Cantarell-Regular.ttf"
                                                     << "sfnt"
                                                     << "CFF";
}

// fontTools must read back the source's glyphs, character map and metrics.
void TestFileTools::conversion_writes_the_chosen_container() {
  QFETCH(QString, source);
  QFETCH(QString, name);
  QFETCH(QString, format);
  QFETCH(QString, output);
  QFETCH(QString, flavor);
  QFETCH(QString, outlines);
  const QString font = place_font(source, name);
  const QString out = make_folder(QStringLiteral("converted"));
  choose(font);
  window_->findChild<QComboBox*>(QStringLiteral("tab3_comboBox"))->setCurrentText(format);
  dialogs_->answer_folder_dialog(out);
  click("convert_start_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(entries(out), QStringList{output});
  const QString written = out + u'/' + output;
  const Run ots = run(QStringLiteral("ots-sanitize"), {written});
  QVERIFY2(ots.exit_code == 0, (ots.out + ots.err).constData());
  QJsonObject before = font_facts(font);
  QJsonObject after = font_facts(written);
  // take() removes the flavor while reading it. The container is the one fact meant to differ, so
  // it is removed from `before` as well, and everything else must then be equal. An empty result
  // from font_facts() would fail here, before the two objects are compared.
  QCOMPARE(after.take(QStringLiteral("flavor")).toString(), flavor);
  QCOMPARE(after[QStringLiteral("outline_format")].toString(), outlines);
  before.remove(QStringLiteral("flavor"));
  QCOMPARE(after, before);
  QTRY_COMPARE(opener_calls(), QStringList{out});
}

void TestFileTools::conversion_in_place_rewrites_the_source_safely() {
  const QString folder = make_folder(QStringLiteral("in-place"));
  // Copied directly instead of with place_font(), since the font has to lie in the folder that is
  // later chosen for the output. With the format ttf, A.ttf becomes A.ttf: the output path is the
  // source itself.
  const QString font = folder + QStringLiteral("/A.ttf");
  QVERIFY(QFile::copy(kDejaVuTtf, font));
  const QByteArray original = read_all(font);
  choose(font);
  window_->findChild<QComboBox*>(QStringLiteral("tab3_comboBox"))
      ->setCurrentText(QStringLiteral("ttf"));
  dialogs_->answer_folder_dialog(folder);
  click("convert_start_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(entries(folder), QStringList{QStringLiteral("A.ttf")});  // no temporary file left
  // Going from ttf to ttf has to reproduce the file byte for byte, so a truncated or half-written
  // source would show here.
  QCOMPARE(read_all(font), original);
  QTRY_COMPARE(opener_calls(), QStringList{folder});
}

// Work that outlasts the quiet wait shows the busy dialog over the window,
// while the window's event loop runs on. The work waits until the dialog has
// been seen, so how fast the machine is decides nothing.
void TestFileTools::long_work_waits_in_a_busy_dialog_while_the_window_runs() {
  QSemaphore dialog_seen;
  bool busy_was_modal_with_wait_cursor = false;
  QTimer watcher;
  // Polls on the window's thread every 20 ms. Ticks before the busy dialog is up are ignored. The
  // timer stops at the first sight of it, so the semaphore is released once.
  connect(&watcher, &QTimer::timeout, this, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->objectName() != QLatin1String("busy_dialog")) return;
    watcher.stop();
    const QCursor* cursor = QApplication::overrideCursor();
    busy_was_modal_with_wait_cursor = modal->windowModality() == Qt::ApplicationModal &&
                                      cursor != nullptr && cursor->shape() == Qt::WaitCursor &&
                                      modal->windowTitle() == QStringLiteral("Working…");
    dialog_seen.release();
  });
  watcher.start(20);
  // The work blocks in acquire() until the timer handler has released the semaphore. The two can
  // meet just because run_busy() works on another thread while this one goes on handling events:
  // on the same thread the timer could not fire. The value returned by the work comes back as the
  // result.
  const int answer = glyphkiln::run_busy(window_, QStringLiteral("Working…"), [&dialog_seen] {
    dialog_seen.acquire();
    return 42;
  });

  QCOMPARE(answer, 42);  // the handler runs to its end before returning
  QVERIFY(busy_was_modal_with_wait_cursor);
  // Both the wait cursor and the dialog have to be gone once run_busy() has returned, or the
  // window would stay blocked.
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

void TestFileTools::conversion_failure_is_told_once_data() {
  QTest::addColumn<QString>("damage");   // what happens to the chosen font before the click
  QTest::addColumn<QString>("message");  // "@f" the font, "@o" the output folder
  QTest::newRow("font removed after it was chosen") << "remove"
                                                    << "Cannot read @f: No such file or directory.";
  // The reason quotes the letters at the start of the file. The two control bytes that follow PK
  // in the written content do not appear in it.
  QTest::newRow("font overwritten by something else")
      << "overwrite"
      << "Cannot read @f: the file is not a font: it starts with 'PK'.";
  // The expected text stops after the colon, because the reason behind it is not fixed by this
  // test. That is why the message is compared by its beginning.
  QTest::newRow("output name taken by a folder") << "block"
                                                 << "Cannot write @o/Sample.woff: ";
}

void TestFileTools::conversion_failure_is_told_once() {
  QFETCH(QString, damage);
  QFETCH(QString, message);
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Sample.ttf"));
  const QString out = make_folder(QStringLiteral("failed-convert"));
  choose(font);
  // The damage is done after choose(), so it is the conversion that meets it and not the choosing.
  // In the "block" row a folder takes the very name the output file needs.
  if (damage == QLatin1String("remove")) QVERIFY(QFile::remove(font));
  if (damage == QLatin1String("overwrite")) write_all(font, "PK\3\4 an archive, not a font");
  if (damage == QLatin1String("block")) QVERIFY(QDir(out).mkdir(QStringLiteral("Sample.woff")));
  window_->findChild<QComboBox*>(QStringLiteral("tab3_comboBox"))
      ->setCurrentText(QStringLiteral("woff"));
  dialogs_->answer_folder_dialog(out);
  click("convert_start_button");

  const QStringList messages = dialogs_->message_texts();
  QCOMPARE(messages.size(), 1);
  message.replace(QStringLiteral("@f"), font).replace(QStringLiteral("@o"), out);
  QVERIFY2(messages[0].startsWith(message), qPrintable(messages[0]));
  // The blocking folder must still be there, and no temporary file may have been left beside it.
  QCOMPARE(entries(out), damage == QLatin1String("block")
                             ? QStringList{QStringLiteral("Sample.woff")}
                             : QStringList{});
  // In the "block" row nothing may have been written inside the folder either. In the other rows
  // it does not exist, and entries() gives an empty list for that.
  QCOMPARE(entries(out + QStringLiteral("/Sample.woff")), QStringList{});
  QCOMPARE(opener_->opened_once_done(), QStringList{});
}

// ---------------------------------------------------------------------------
// Base64

// A 4 MB font as stored: the clipboard holds its Base64 on one line, while
// the area shows it in lines of 76 characters, 64 lines to a paragraph.
void TestFileTools::get_and_copy_shows_and_copies_the_file_as_stored() {
  const QString font = place_font(kDroid, QStringLiteral("Large.ttf"));
  choose(font);
  click("base64_get_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  const QByteArray file = read_all(font);
  QVERIFY(file.size() > 4'000'000);
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  // Base64 turns each started group of three bytes into four characters, padding included. The
  // integer division counts the groups: 3 bytes give 5 / 3 * 4 = 4 characters, 4 bytes give 6 / 3
  // * 4 = 8.
  QCOMPARE(copied->text().size(), (file.size() + 2) / 3 * 4);
  QVERIFY(copied->text() == QString::fromLatin1(file.toBase64()));
  QVERIFY(QByteArray::fromBase64(copied->text().toLatin1()) == file);
  QVERIFY(!copied->hasHtml());  // nothing for a rich editor to restyle

  auto* area = window_->findChild<Base64View*>(QStringLiteral("base64_text_edit"));
  QVERIFY(area->base64() == copied->text());
  // Lines inside a paragraph are parted by the Unicode line separator and not by a new block, so
  // one block holds many lines. The first paragraph is full, as the text is far longer than 64 ×
  // 76 = 4,864 characters.
  const QStringList lines = area->document()->firstBlock().text().split(QChar::LineSeparator);
  QCOMPARE(lines.size(), Base64View::kLinesPerParagraph);
  for (const QString& line : lines) QCOMPARE(line.size(), Base64View::kLineLength);
  // Both divisions round up, so a last line or paragraph that is not full still counts. 152
  // characters give 227 / 76 = 2 lines and 153 give 228 / 76 = 3; 64 lines give 127 / 64 = 1
  // paragraph and 65 give 128 / 64 = 2.
  const int line_count = static_cast<int>((copied->text().size() + 75) / 76);
  QCOMPARE(area->document()->blockCount(), (line_count + 63) / 64);
  // Left selected, whole.
  QCOMPARE(area->textCursor().selectionStart(), 0);
  // characterCount() includes the separator that ends the last block, and the cursor cannot move
  // past it. The last position is therefore one less than the count.
  QCOMPARE(area->textCursor().selectionEnd(), area->document()->characterCount() - 1);
}

void TestFileTools::get_and_copy_of_a_woff2_copies_it_as_stored() {
  const QString font = place_font(kDejaVuWoff2, QStringLiteral("Sample.woff2"));
  choose(font);
  click("base64_get_button");
  const QString text = QApplication::clipboard()->text();
  // Six characters carry 36 bits: the 32 of the signature and the upper four of the byte after it.
  // Those are zero because a WOFF2 header goes on with the sfnt version, 0x00010000 for this
  // TrueType font.
  QVERIFY(text.startsWith(QStringLiteral("d09GMg")));                 // "wOF2"
  QCOMPARE(QByteArray::fromBase64(text.toLatin1()), read_all(font));  // not decompressed
}

void TestFileTools::get_and_copy_of_an_empty_file_leaves_the_clipboard() {
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Empty.ttf"));
  choose(font);
  // Emptied after it was chosen, so that Get And Copy is what meets the empty file.
  write_all(font, QByteArray());
  auto* area = window_->findChild<Base64View*>(QStringLiteral("base64_text_edit"));
  // Without an earlier text, an area that was left alone would look the same as one that was
  // cleared.
  area->set_base64(QStringLiteral("earlier text"));
  click("base64_get_button");

  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(area->toPlainText(), QString());
  QCOMPARE(area->base64(), QString());
  // An empty file is no error and brings no message, but there is nothing to copy, and what the
  // user had on the clipboard stays.
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

void TestFileTools::copy_copies_what_the_area_holds() {
  auto* area = window_->findChild<Base64View*>(QStringLiteral("base64_text_edit"));
  click("base64_copy_button");  // empty area: nothing to select
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sentinel"));

  area->setFocus();
  // Typed text goes into the document without set_base64(), so this shows that Copy takes the
  // current content and not a stored string.
  QTest::keyClicks(area, QStringLiteral("edited by hand"));
  click("base64_copy_button");
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("edited by hand"));
  QCOMPARE(area->textCursor().selectedText(), QStringLiteral("edited by hand"));
  QCOMPARE(dialogs_->message_texts(), QStringList{});
}

// The user's edit is copied as it is, as one line: the breaks the display
// puts in, and one the user typed, are left out; Ctrl+C on a part of the
// text across a break does the same.
void TestFileTools::copy_leaves_out_the_line_breaks_of_an_edited_text() {
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Edited.ttf"));
  choose(font);
  click("base64_get_button");
  const QString original = QApplication::clipboard()->text();
  auto* area = window_->findChild<Base64View*>(QStringLiteral("base64_text_edit"));

  QTextCursor cursor(area->document());
  // Two characters before the end of the first line, position 74 of 76. Typing XY and Return there
  // puts a typed break close to the line break of the display, so both kinds lie near each other.
  cursor.setPosition(Base64View::kLineLength - 2);
  area->setTextCursor(cursor);
  QTest::keyClicks(area, QStringLiteral("XY"));
  QTest::keyClick(area, Qt::Key_Return);
  click("base64_copy_button");
  // Nothing is missing and nothing but XY is added: the text before the insertion, XY, and the
  // rest from the same place on.
  QCOMPARE(QApplication::clipboard()->text(), original.left(Base64View::kLineLength - 2) +
                                                  QStringLiteral("XY") +
                                                  original.mid(Base64View::kLineLength - 2));

  // The selection runs from position 72 to 84 and so covers 12 positions: two original characters,
  // X and Y, the typed break, the last two characters of the first line, the break of the display,
  // and four characters of the second line.
  cursor.setPosition(Base64View::kLineLength - 4);
  cursor.setPosition(Base64View::kLineLength + 8, QTextCursor::KeepAnchor);
  area->setTextCursor(cursor);
  QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
  // Without the two breaks ten characters are left: original 72 and 73, XY, and original 74 to 79,
  // which is the piece of six.
  QCOMPARE(QApplication::clipboard()->text(), original.mid(Base64View::kLineLength - 4, 2) +
                                                  QStringLiteral("XY") +
                                                  original.mid(Base64View::kLineLength - 2, 6));
}

// The text stays when another font is chosen: the label beside it names the
// font it was made from, and Copy says so when that is not the chosen one.
void TestFileTools::base64_text_says_which_font_it_was_made_from() {
  // The name holds & and a tag on purpose. In a label that guesses its format it could be shown as
  // rich text, with the tag gone, so the label has to be set to plain text.
  const QString first = place_font(kDejaVuTtf, QStringLiteral("A & <b>font.ttf"));
  const QString second = place_font(kDejaVuWoff2, QStringLiteral("B.woff2"));
  auto* source = window_->findChild<QLabel*>(QStringLiteral("base64_source"));
  choose(first);
  click("base64_get_button");
  const QString text = QApplication::clipboard()->text();
  QCOMPARE(source->text(), QStringLiteral("Base64 of ") + first);
  QCOMPARE(source->textFormat(), Qt::PlainText);

  choose(second);
  // Overwritten so that finding the text again below proves that Copy wrote it, and not the
  // earlier Get And Copy.
  QApplication::clipboard()->setText(QStringLiteral("sentinel"));
  click("base64_copy_button");
  QVERIFY(QApplication::clipboard()->text() == text);
  QCOMPARE(source->text(), QStringLiteral("Base64 of ") + first);
  // The message is a note and not a refusal: the copy has been made, and the box names both fonts
  // so the user can tell which one the text belongs to.
  QCOMPARE(dialogs_->message_texts(),
           QStringList{QStringLiteral("Copied the Base64 text of %1, which is not the chosen font "
                                      "%2. Get And Copy makes the text of the chosen font.")
                           .arg(first, second)});

  // Drops the note just checked. The two clicks that follow must add none, because text and chosen
  // font now belong together.
  dialogs_->clear();
  click("base64_get_button");
  click("base64_copy_button");
  QCOMPARE(source->text(), QStringLiteral("Base64 of ") + second);
  QCOMPARE(QByteArray::fromBase64(QApplication::clipboard()->text().toLatin1()), read_all(second));
  QCOMPARE(dialogs_->message_texts(), QStringList{});
}

void TestFileTools::base64_read_failure_is_told_once() {
  const QString font = place_font(kDejaVuTtf, QStringLiteral("Gone.ttf"));
  choose(font);
  QVERIFY(QFile::remove(font));
  auto* area = window_->findChild<Base64View*>(QStringLiteral("base64_text_edit"));
  area->set_base64(QStringLiteral("earlier text"));
  click("base64_get_button");

  QCOMPARE(dialogs_->message_texts(),
           QStringList{QStringLiteral("Cannot read %1: No such file or directory.").arg(font)});
  // Unlike an empty file, a failed read leaves the area as it was, and the clipboard too: there is
  // no new text to take the place of the old one.
  QCOMPARE(area->toPlainText(), QStringLiteral("earlier text"));
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
}

// ---------------------------------------------------------------------------
// A face of a collection

void TestFileTools::face_of_a_collection_is_the_font_in_every_tab_data() {
  QTest::addColumn<int>("face");
  // The output file name without "-min" and extension, derived from the face's PostScript name.
  // Each character outside the permitted ones becomes an underscore, so "Builder Test:Regular"
  // gives "Builder_Test_Regular".
  QTest::addColumn<QString>("stem");
  // A subset has no chosen format to take its extension from, so it follows the outlines: .ttf for
  // TrueType and .otf for CFF. Convert uses the chosen format instead.
  QTest::addColumn<QString>("subset_extension");
  // No character occurs twice, so the list of mapped characters can be compared with this text as
  // it stands.
  QTest::addColumn<QString>("text");
  // The PostScript name "Builder Test:Regular" has a space and a colon, both
  // outside A-Z a-z 0-9 - _.
  QTest::newRow("TrueType face") << 0 << "Builder_Test_Regular"
                                 << ".ttf"
                                 << "Ab";
  // This PostScript name consists of permitted characters and becomes the file name unchanged.
  QTest::newRow("CFF face") << 1 << "Cantarell-Regular"
                            << ".otf"
                            << "Ag?";
}

// A collection built here of a small TrueType font and Cantarell (CFF): the
// face picked is what the Filter, Convert and Base64 tabs write, each output
// a single font named after the face, read back by fontTools and accepted
// by ots-sanitize.
void TestFileTools::face_of_a_collection_is_the_font_in_every_tab() {
  QFETCH(int, face);
  QFETCH(QString, stem);
  QFETCH(QString, subset_extension);
  QFETCH(QString, text);
  glyphkiln::test::FontSpec truetype = glyphkiln::test::simple_font({{U'A', "A"}, {U'b', "b"}});
  // The two records differ in the fourth number, the name ID of the OpenType name table: 4 is the
  // full name and 6 the PostScript name. The colon is in the second.
  truetype.names = {{3, 1, 0x409, 4, "Builder Test Regular", std::nullopt},
                    {3, 1, 0x409, 6, "Builder Test:Regular", std::nullopt}};
  const QByteArray cantarell = read_all(kCantarell);
  // The order decides the face numbers in the data rows: the built TrueType font is face 0,
  // Cantarell face 1.
  const glyphkiln::ByteBuffer pair = glyphkiln::test::build_collection(
      {glyphkiln::test::build_font(truetype),
       glyphkiln::ByteBuffer(cantarell.begin(), cantarell.end())});
  const QString collection = scratch_.filePath(QStringLiteral("Pair.ttc"));
  write_all(collection,
            QByteArray(reinterpret_cast<const char*>(pair.data()), qsizetype(pair.size())));
  const QJsonObject expected = face_facts(collection, face, text);
  // If this were empty, the facts looked up in it would all be undefined, and comparing them with
  // facts missing on the other side would succeed.
  QVERIFY(!expected.isEmpty());

  // A collection brings a second dialog that asks for the face, so two answers are queued, and
  // choose(), which queues one, is not used.
  dialogs_->answer_file_dialog(collection);
  dialogs_->answer_face_dialog(face);
  window_->openFileDialog();
  QCOMPARE(window_->fontFace(), std::optional<std::uint32_t>(face));

  // Filter: the face's requested characters, in a plain font of its own.
  const QString subset_out = make_folder(QStringLiteral("face-subset"));
  window_->findChild<QTextEdit*>(QStringLiteral("tab2_text_edit"))->setPlainText(text);
  dialogs_->answer_folder_dialog(subset_out);
  click("filter_start_button");
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(entries(subset_out), QStringList{stem + QStringLiteral("-min") + subset_extension});
  const QString subset = subset_out + u'/' + stem + QStringLiteral("-min") + subset_extension;
  VERIFY_OTS_ACCEPTS(subset);
  const QJsonObject subset_facts = font_facts(subset, text);  // fails on a collection
  QCOMPARE(subset_facts[QStringLiteral("flavor")].toString(), QStringLiteral("sfnt"));
  // Equality means that each requested character is in the subset.
  QCOMPARE(subset_facts[QStringLiteral("mapped")].toString(), text);
  QCOMPARE(subset_facts[QStringLiteral("names")], expected[QStringLiteral("names")]);

  // Convert: the face whole, in each container.
  for (const QString& format :
       {QStringLiteral("woff2"), QStringLiteral("woff"), QStringLiteral("ttf")}) {
    // A folder per format, so each listing has to show exactly the one file of this round.
    const QString out = make_folder(QStringLiteral("face-") + format);
    window_->findChild<QComboBox*>(QStringLiteral("tab3_comboBox"))->setCurrentText(format);
    dialogs_->answer_folder_dialog(out);
    click("convert_start_button");
    QCOMPARE(dialogs_->message_texts(), QStringList{});
    QCOMPARE(entries(out), QStringList{stem + u'.' + format});
    const QString converted = out + u'/' + stem + u'.' + format;
    VERIFY_OTS_ACCEPTS(converted);
    const QJsonObject facts = font_facts(converted, text);
    // The facts are compared one by one and not as whole objects: `expected` was read with digests
    // and `facts` without them, and the container differs by design.
    for (const char* fact : {"glyph_order", "cmap", "hmtx", "outlines", "names", "mapped"})
      QCOMPARE(facts[QLatin1String(fact)], expected[QLatin1String(fact)]);
  }

  // Base64: a plain font whose tables are the face's, byte for byte.
  click("base64_get_button");
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  const QByteArray decoded = QByteArray::fromBase64(QApplication::clipboard()->text().toLatin1());
  // "ttcf" is the tag a collection starts with, so this rules out that the whole file was encoded
  // instead of the face.
  QVERIFY(!decoded.startsWith("ttcf"));
  const QString from_base64 = scratch_.filePath(QStringLiteral("from-base64.otf"));
  write_all(from_base64, decoded);
  VERIFY_OTS_ACCEPTS(from_base64);
  // Digests are compared here because the tables must be the same bytes, a stricter demand than
  // the equal facts asked of Convert. No characters are asked about, hence the empty second
  // argument.
  const QJsonObject base64_facts = font_facts(from_base64, {}, {QStringLiteral("--digests")});
  QCOMPARE(base64_facts[QStringLiteral("table_digests")],
           expected[QStringLiteral("table_digests")]);
}

// Makes the main() that creates the QApplication and runs the slots. The .moc file has to be
// included after the class, as a Q_OBJECT class defined in a .cpp file has no header from which
// its meta-object code could be built separately.
QTEST_MAIN(TestFileTools)
#include "tst_file_tools.moc"
