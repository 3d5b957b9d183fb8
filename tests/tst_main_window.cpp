// The frame of the real window: top bar, tabs, menus, the font guard and the
// choice of a font, with its dialogs answered by the dialog driver.
#include <unistd.h>

#include <QAction>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>

#include "app_arguments.h"
#include "build_settings.h"
#include "collection.h"
#include "container.h"
#include "dialog_driver.h"
#include "font_builder.h"
#include "identity.h"
#include "main_window.h"

using glyphkiln::test::DialogDriver;

namespace {

// Everything written to file descriptor 1 while it lives: the console lines
// go to the process's standard output, not through Qt's message handler.
// QtTest logs Qt's warnings to standard output too, so while capturing they
// are sent to standard error instead.
class StdoutCapture {
 public:
  // Order matters here: the handler is switched before descriptor 1 moves, so a Qt warning raised
  // while the file is being opened already goes to standard error and cannot end up in the
  // capture.
  StdoutCapture() {
    // Text that stdio still buffers belongs to the time before the capture. Without this flush it
    // would be written later, through the redirected descriptor, and turn up at the start of the
    // result.
    std::fflush(stdout);
    previous_handler_ = qInstallMessageHandler(&to_stderr);
    if (!file_.open()) qFatal("cannot create a file to capture standard output");
    // dup2() closes whatever descriptor 1 referred to, so this duplicate is the only way back to
    // the real standard output.
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(file_.handle(), STDOUT_FILENO);
  }
  // The redirection ends with this call, not with the object's life, so call it once per capture.
  // Do so before comparing the result, because QtTest reports on standard output too.
  QByteArray finish() {
    // Pushes what the code under test left in the stdio buffer into the file while descriptor 1
    // still points there. After the next dup2 it would reach the real output and be missing from
    // the result.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    qInstallMessageHandler(previous_handler_);
    // Descriptor 1 was a duplicate of the file's own handle and shared its offset, so the position
    // now stands after the last byte written. Reading without the seek would return nothing.
    file_.seek(0);
    return file_.readAll();
  }

 private:
  static void to_stderr(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }

  QTemporaryFile file_;
  QtMessageHandler previous_handler_ = nullptr;
  int saved_ = -1;
};

// The two lines expected for one selection, as UTF-8 bytes so that they compare directly with
// captured output. The path is filled in last, so a "%1" inside it is not mistaken for a
// placeholder. A 314275-byte file gives "文件大小: 314275 字节" and then the path line.
QByteArray console_lines(qint64 size, const QString& path) {
  return QStringLiteral("文件大小: %1 字节\n所选文件路径: %2\n").arg(size).arg(path).toUtf8();
}

// The leading space is part of the note: the label is expected to read exactly path plus this
// string. Rendered as rich text it shows as " size is large", which the markup test relies on.
const QString kLargeNote = QStringLiteral(" <b style=\"color:red;\">size is large</b>");

QLabel* path_label(MainWindow& window) {
  return window.findChild<QLabel*>(QStringLiteral("filePath"));
}

// Compares the raw action text, mnemonic marker included, so the File menu is found as "&File" and
// not as "File". The result is null when no title matches.
QMenu* menu_titled(MainWindow& window, const QString& title) {
  for (QAction* action : window.menuBar()->actions()) {
    if (action->text() == title) return action->menu();
  }
  return nullptr;
}

// Returns -1 when there is no table or no model, which keeps that case apart from a table that
// exists but holds 0 rows. Tests use the row count to tell which font, if any, is loaded.
int table_rows(MainWindow& window) {
  auto* view = window.findChild<QTableView*>();
  return view != nullptr && view->model() != nullptr ? view->model()->rowCount() : -1;
}

// A face of the test collection: its style names it, and it has one glyph
// besides .notdef and "A" for each letter of `extra`.
glyphkiln::ByteBuffer styled_face(const std::string& style, const std::string& extra) {
  using namespace glyphkiln::test;
  std::vector<std::pair<char32_t, std::string>> glyphs{{U'A', "A"}};
  // Takes one byte per letter, so `extra` must be ASCII. An empty string gives a face of 2 glyphs,
  // .notdef and "A"; "BC" gives 4.
  for (char letter : extra) glyphs.emplace_back(char32_t(letter), std::string(1, letter));
  FontSpec spec = simple_font(std::move(glyphs));
  // Name ID 4 is the full name and ID 6 the PostScript name. The face dialog is expected to join
  // them, so the style "Regular" is listed as "Pair Regular (Pair-Regular)".
  spec.names = {{3, 1, 0x409, 4, "Pair " + style, std::nullopt},
                {3, 1, 0x409, 6, "Pair-" + style, std::nullopt}};
  return build_font(spec);
}

// A drop on the window as the toolkit delivers it: the drag enters, then
// the data is dropped, the file manager proposing to move it.
bool drop_on(MainWindow& window, const QList<QUrl>& urls, Qt::DropAction* taken_as) {
  // Both events only point at this object, so it has to outlive the two sendEvent() calls.
  QMimeData data;
  data.setUrls(urls);
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QDragEnterEvent enter(QPoint(20, 20), offered, &data, Qt::LeftButton, Qt::NoModifier);
  // Proposes a move on purpose. If the window merely accepted the proposal, the drop would be
  // reported back as a move and not as the copy the test expects.
  enter.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&window, &enter);
  // A toolkit sends no drop to a widget that refused the drag, so the helper stops here too and
  // leaves `taken_as` untouched.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(20, 20), offered, &data, Qt::LeftButton, Qt::NoModifier);
  drop.setDropAction(Qt::MoveAction);
  QApplication::sendEvent(&window, &drop);
  *taken_as = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  // True says only that the drag was let in. Whether the drop itself was accepted is told by
  // `taken_as`, which is Qt::IgnoreAction for a refused one.
  return true;
}

struct ProgramRun {
  QByteArray out;
  QByteArray err;
  int exit_code = -1;  // -1: still running when stopped
};

// The program as a file manager starts it, in `folder`, until it ends or has
// printed `wait_for` (then it is stopped: the window would wait for a user).
ProgramRun run_program(const QStringList& arguments, const QString& folder,
                       const QByteArray& wait_for = {}) {
  QProcess program;
  // Relative names in the arguments, such as "Small.ttf", are resolved by the program against this
  // folder.
  program.setWorkingDirectory(folder);
  program.start(QStringLiteral(GLYPHKILN_PROGRAM), arguments);
  ProgramRun run;
  QDeadlineTimer deadline(60'000);
  // Polls in steps of at most 50 ms, so that the output of a program that never ends by itself is
  // still collected while it runs. The loop ends when the program exits, when the awaited text has
  // appeared, or after 60 seconds.
  while (!deadline.hasExpired()) {
    if (program.waitForFinished(50)) {
      run.exit_code = program.exitCode();
      break;
    }
    run.out += program.readAllStandardOutput();
    // Searches everything collected so far and not just the latest chunk, since the awaited text
    // may arrive split over two reads. With an empty `wait_for`, only the program's end or the
    // deadline stops the loop.
    if (!wait_for.isEmpty() && run.out.contains(wait_for)) break;
  }
  // Reached with the program alive after the awaited text or after the deadline. It is killed, and
  // `exit_code` keeps its -1 because only a normal end of the loop's wait sets it.
  if (program.state() != QProcess::NotRunning) {
    program.kill();
    program.waitForFinished();
  }
  // Picks up what was written between the last read and the end. A program that exits within the
  // first wait has had none of its output read by the loop.
  run.out += program.readAllStandardOutput();
  run.err = program.readAllStandardError();
  return run;
}

}  // namespace

// Tests of MainWindow, run by QtTest through the private slots; a slot ending in _data supplies
// the rows for the slot of the same name without it. record_url() is a public slot so that
// QDesktopServices can call it without QtTest taking it for a test. The tests share only the
// fixture files made in initTestCase() and the list of opened addresses: each builds its own
// window and, where dialogs can appear, its own dialog driver, so no choice of font carries over.
class TestMainWindow : public QObject {
  Q_OBJECT

 public slots:
  // The browser, as QDesktopServices sees it during a test.
  void record_url(const QUrl& url) { opened_urls_ << url; }

 private slots:
  void initTestCase();
  void frame_has_its_bar_label_and_style();
  void tabs_come_in_fixed_order_with_export_current();
  void menus_have_their_entries_and_no_shortcuts();
  void help_entries_open_the_configured_addresses();
  void web_addresses_keep_their_fixed_parts();
  void guarded_operation_without_font_shows_one_box_data();
  void guarded_operation_without_font_shows_one_box();
  void menu_entry_and_button_choose_the_same_way_data();
  void menu_entry_and_button_choose_the_same_way();
  void size_threshold_sets_note_and_automatic_load_data();
  void size_threshold_sets_note_and_automatic_load();
  void path_with_markup_is_shown_as_it_is_data();
  void path_with_markup_is_shown_as_it_is();
  void cancelling_the_dialog_changes_nothing();
  void unopenable_file_leaves_previous_choice_whole_data();
  void unopenable_file_leaves_previous_choice_whole();
  void selection_prints_two_console_lines_data();
  void selection_prints_two_console_lines();

  void dropped_file_is_chosen_and_others_refused_data();
  void dropped_file_is_chosen_and_others_refused();
  void font_argument_is_the_one_path_data();
  void font_argument_is_the_one_path();
  void program_starts_with_the_font_it_is_given_data();
  void program_starts_with_the_font_it_is_given();
  void path_that_is_no_readable_file_is_told_once();

  void collection_asks_which_face_to_open_data();
  void collection_asks_which_face_to_open();
  void another_face_of_the_same_collection_is_another_font();

 private:
  // Writes `bytes` to a file in the temporary folder and returns its full path, or an empty string
  // if that failed.
  QString write_fixture(const QString& name, const QByteArray& bytes);
  // Chooses `path` through the top-bar button and checks that the dialog
  // was the expected one and answered.
  void choose(MainWindow& window, DialogDriver& dialogs, const QString& path);

  QTemporaryDir dir_;
  // The bytes of Small.ttf, kept as raw material: the size tests pad them with zeros, and the
  // truncation rows encode them to WOFF2 and cut the result in half.
  QByteArray font_bytes_;
  // Small.ttf holds the letter A and Other.ttf the letters B and C. The glyph counts differ, so
  // the number of table rows shows which of the two is loaded.
  QString small_font_;
  QString other_font_;
  QString collection_;  // faces "Pair Regular" (2 glyphs) and "Pair <b>Bold</b>" (4 glyphs)
  QList<QUrl> opened_urls_;
};

QString TestMainWindow::write_fixture(const QString& name, const QByteArray& bytes) {
  const QString path = dir_.filePath(name);
  QFile file(path);
  // Opening for writing truncates, so a name used twice holds only the newer bytes. Folders are
  // not created: a name with a subfolder needs the folder to exist already.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  return path;
}

// QtTest runs this before the first _data function, which is why data rows may already use the
// fixture paths. If a check fails here, the remaining tests are not run.
void TestMainWindow::initTestCase() {
  QVERIFY(dir_.isValid());
  using namespace glyphkiln::test;
  const glyphkiln::ByteBuffer one = build_font(simple_font({{U'A', "A"}}));
  const glyphkiln::ByteBuffer two = build_font(simple_font({{U'B', "B"}, {U'C', "C"}}));
  // This QByteArray constructor copies the bytes, so the member stays valid after the local buffer
  // is gone.
  font_bytes_ = QByteArray(reinterpret_cast<const char*>(one.data()), qsizetype(one.size()));
  small_font_ = write_fixture(QStringLiteral("Small.ttf"), font_bytes_);
  other_font_ =
      write_fixture(QStringLiteral("Other.ttf"),
                    QByteArray(reinterpret_cast<const char*>(two.data()), qsizetype(two.size())));
  QVERIFY(!small_font_.isEmpty() && !other_font_.isEmpty());
  const glyphkiln::ByteBuffer pair =
      build_collection({styled_face("Regular", ""), styled_face("<b>Bold</b>", "BC")});
  collection_ =
      write_fixture(QStringLiteral("Pair.ttc"),
                    QByteArray(reinterpret_cast<const char*>(pair.data()), qsizetype(pair.size())));
  QVERIFY(!collection_.isEmpty());
}

// The answer has to be queued before the click, because the click is what brings up the dialog.
// Message boxes are deliberately left to the caller, so this also serves for files that are
// expected to be refused. A failed check returns only from this helper: the test is marked as
// failed, but its next lines still run.
void TestMainWindow::choose(MainWindow& window, DialogDriver& dialogs, const QString& path) {
  dialogs.answer_file_dialog(path);
  QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("button")), Qt::LeftButton);
  QVERIFY(dialogs.all_answers_used());
  QVERIFY(dialogs.unanswered().isEmpty());
}

void TestMainWindow::frame_has_its_bar_label_and_style() {
  MainWindow window;
  // As asked for: once shown, the platform may nudge the window so that its
  // frame stays on the screen (offscreen puts it at y 2).
  QCOMPARE(window.geometry(), QRect(100, 0, 650, 800));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QCOMPARE(window.size(), QSize(650, 800));
  QCOMPARE(window.windowTitle(), QStringLiteral("Glyphkiln"));

  auto* button = window.findChild<QPushButton*>(QStringLiteral("button"));
  QLabel* label = path_label(window);
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
  QVERIFY(button && label && tabs);
  QCOMPARE(button->text(), QStringLiteral("Choose A Font (*.ttf *.woff *.woff2)"));
  QCOMPARE(label->text(), QStringLiteral("No font file selected"));
  QCOMPARE(label->height(), 30);
  // Equal minimum and maximum mean that the height is fixed, not just 30 at this window size.
  QCOMPARE(label->minimumHeight(), label->maximumHeight());

  // Top to bottom in the central widget's layout.
  QLayout* layout = window.centralWidget()->layout();
  QVERIFY(qobject_cast<QVBoxLayout*>(layout));
  QCOMPARE(layout->count(), 3);
  QCOMPARE(layout->itemAt(0)->widget(), button);
  QCOMPARE(layout->itemAt(1)->widget(), label);
  QCOMPARE(layout->itemAt(2)->widget(), tabs);

  // Fusion on the window alone; the children keep the application's style.
  QCOMPARE(window.style()->name(), QStringLiteral("fusion"));
  QVERIFY(window.style() != QApplication::style());
  QCOMPARE(button->style(), QApplication::style());
  // Looks for an existing child because calling QMainWindow::statusBar() would create the very bar
  // that must be absent.
  QCOMPARE(window.findChild<QStatusBar*>(), nullptr);
}

void TestMainWindow::tabs_come_in_fixed_order_with_export_current() {
  MainWindow window;
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
  QVERIFY(tabs);
  // The order is also the numbering other code depends on: index 0 is Export and index 3 is
  // Base64.
  const QStringList expected{"Export", "Filter", "Convert", "Base64", "Web"};
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  QCOMPARE(titles, expected);
  QCOMPARE(tabs->currentIndex(), 0);
  QCOMPARE(window.get_current_tab_index(), 0);
  tabs->setCurrentIndex(3);
  QCOMPARE(window.get_current_tab_index(), 3);
}

void TestMainWindow::menus_have_their_entries_and_no_shortcuts() {
  MainWindow window;
  QStringList titles;
  for (QAction* action : window.menuBar()->actions()) titles << action->text();
  QCOMPARE(titles, (QStringList{"&File", "Help"}));

  const QList<QAction*> file = menu_titled(window, QStringLiteral("&File"))->actions();
  QCOMPARE(file.size(), 2);
  QCOMPARE(file[0]->text(), QStringLiteral("&Open.."));
  QCOMPARE(file[0]->statusTip(), QStringLiteral("This is your button"));
  QVERIFY(file[1]->isSeparator());

  const QList<QAction*> help = menu_titled(window, QStringLiteral("Help"))->actions();
  QCOMPARE(help.size(), 4);
  QCOMPARE(help[0]->text(), QStringLiteral("Report an Issue..."));
  QCOMPARE(help[1]->text(), QStringLiteral("Website"));
  QVERIFY(help[2]->isSeparator());
  QCOMPARE(help[3]->text(), QStringLiteral("About Glyphkiln"));

  // Separators are actions too and are checked along with the rest.
  for (QAction* action : file + help)
    QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->text()));
}

void TestMainWindow::help_entries_open_the_configured_addresses() {
  MainWindow window;
  opened_urls_.clear();
  // Catches only the https scheme, so both addresses must use it to be recorded here and not be
  // passed on to the desktop.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "record_url");
  const QList<QAction*> help = menu_titled(window, QStringLiteral("Help"))->actions();
  help[0]->trigger();
  help[1]->trigger();
  // Removed before the comparison, because a failing QCOMPARE returns at once and would leave the
  // handler installed for the tests that follow.
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  QCOMPARE(opened_urls_,
           (QList<QUrl>{QUrl(QString::fromUtf8(glyphkiln::settings::kIssueTrackerUrl)),
                        QUrl(QString::fromUtf8(glyphkiln::settings::kProductPageUrl))}));
}

// Whatever a packager sets, these parts of the addresses are fixed.
void TestMainWindow::web_addresses_keep_their_fixed_parts() {
  const QString domain = QString::fromUtf8(glyphkiln::settings::kOrganizationDomain);
  const QUrl product(QString::fromUtf8(glyphkiln::settings::kProductPageUrl));
  const QUrl article(QString::fromUtf8(glyphkiln::settings::kBase64ArticleUrl));
  const QUrl donation(QString::fromUtf8(glyphkiln::settings::kDonationUrl));
  const QUrl tracker(QString::fromUtf8(glyphkiln::settings::kIssueTrackerUrl));
  QVERIFY(!domain.isEmpty());
  QCOMPARE(product.host(), domain);
  QCOMPARE(product.path(), QStringLiteral("/glyphkiln"));
  QCOMPARE(article.host(), domain);
  QCOMPARE(article.path(), QStringLiteral("/blog/base64"));
  // The added dot demands a real subdomain. With the domain "example.org", "give.example.org"
  // passes, while "example.org" itself and "myexample.org" do not.
  QVERIFY2(donation.host().endsWith(u'.' + domain), qPrintable(donation.toString()));
  QVERIFY(donation.path().isEmpty() || donation.path() == QStringLiteral("/"));
  QVERIFY(tracker.isValid() && !tracker.host().isEmpty());
}

// The entries are slot names, called through the meta-object system. Renaming one of these slots
// in the window, or making it an ordinary method, still compiles but fails this test at run time.
void TestMainWindow::guarded_operation_without_font_shows_one_box_data() {
  QTest::addColumn<QByteArray>("slot");
  QTest::newRow("Load Glyphs") << QByteArray("load_font_glyph");
  QTest::newRow("Export Selected Glyphs") << QByteArray("saveFiles");
  QTest::newRow("Filter tab's Start And Save") << QByteArray("save_files_sub");
  QTest::newRow("Convert tab's Start And Save") << QByteArray("on_convert_click");
  QTest::newRow("Get And Copy") << QByteArray("onGetBase64");
}

void TestMainWindow::guarded_operation_without_font_shows_one_box() {
  QFETCH(QByteArray, slot);
  MainWindow window;
  DialogDriver dialogs;
  // Window and caller live in the same thread, so the slot runs inside this call and its message
  // box has been dealt with by the time it returns. False means that no slot of that name could be
  // called.
  QVERIFY(QMetaObject::invokeMethod(&window, slot.constData()));
  QCOMPARE(dialogs.message_texts(), QStringList{QStringLiteral("You need to choose a font first")});
  QCOMPARE(dialogs.messages().front().title, QStringLiteral("Message"));
  QVERIFY(dialogs.file_dialogs().isEmpty());
  QVERIFY(window.fontPath().isEmpty());
  QCOMPARE(path_label(window)->text(), QStringLiteral("No font file selected"));
}

void TestMainWindow::menu_entry_and_button_choose_the_same_way_data() {
  QTest::addColumn<bool>("from_menu");
  QTest::newRow("top-bar button") << false;
  QTest::newRow("File, &Open..") << true;
}

// A second selection also replaces the font that the first one kept open.
void TestMainWindow::menu_entry_and_button_choose_the_same_way() {
  QFETCH(bool, from_menu);
  MainWindow window;
  DialogDriver dialogs;
  // The first choice is made with the button in both rows; only the second, which has to replace
  // it, varies between button and menu.
  choose(window, dialogs, small_font_);
  dialogs.answer_file_dialog(other_font_);
  if (from_menu) {
    menu_titled(window, QStringLiteral("&File"))->actions().front()->trigger();
  } else {
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("button")), Qt::LeftButton);
  }
  QVERIFY(dialogs.all_answers_used());

  // The last dialog seen is the one from the second selection; the first came from choose().
  const DialogDriver::FileDialogSeen& seen = dialogs.file_dialogs().back();
  QCOMPARE(seen.caption, QStringLiteral("Select font file"));
  // The web formats first, selected; then every font file read, and any file.
  QCOMPARE(seen.filters,
           (QStringList{QStringLiteral("TTF Files (*.ttf *.woff *.woff2)"),
                        QStringLiteral("All Fonts (*.ttf *.otf *.ttc *.otc *.woff *.woff2)"),
                        QStringLiteral("All Files (*)")}));
  QCOMPARE(seen.selected_filter, QStringLiteral("TTF Files (*.ttf *.woff *.woff2)"));
  QCOMPARE(seen.accept_mode, QFileDialog::AcceptOpen);
  QCOMPARE(seen.file_mode, QFileDialog::ExistingFile);
  QCOMPARE(window.fontPath(), other_font_);
  QCOMPARE(path_label(window)->text(), other_font_);
  QVERIFY(window.currentFont());
  QCOMPARE(window.currentFont()->source_path(), other_font_);
  QVERIFY(dialogs.messages().isEmpty());
}

// Both limits are strict around 314276 bytes. 314275 loads the glyphs at once, 314277 brings the
// note, and 314276 gets neither, so turning either comparison into "or equal" breaks the middle
// row.
void TestMainWindow::size_threshold_sets_note_and_automatic_load_data() {
  QTest::addColumn<qint64>("size");
  QTest::addColumn<bool>("note");
  QTest::addColumn<bool>("loaded");
  QTest::newRow("one byte under: no note, loads at once") << qint64(314275) << false << true;
  QTest::newRow("exactly the threshold: neither") << qint64(314276) << false << false;
  QTest::newRow("one byte over: bold red note, no load") << qint64(314277) << true << false;
}

// The fixture is a small valid font padded at the end: sfnt readers go by
// the table directory, so the trailing bytes only change the file's size.
void TestMainWindow::size_threshold_sets_note_and_automatic_load() {
  QFETCH(qint64, size);
  QFETCH(bool, note);
  QFETCH(bool, loaded);
  QByteArray padded = font_bytes_;
  // Fills up with zeros to exactly `size` bytes, which presumes that the unpadded font is smaller
  // than that.
  padded.append(QByteArray(qsizetype(size) - padded.size(), '\0'));
  const QString path = write_fixture(QStringLiteral("Padded %1.ttf").arg(size), padded);
  QCOMPARE(QFileInfo(path).size(), size);

  MainWindow window;
  DialogDriver dialogs;
  choose(window, dialogs, path);
  QVERIFY2(dialogs.messages().isEmpty(), qPrintable(dialogs.message_texts().join(u'\n')));
  QLabel* label = path_label(window);
  QCOMPARE(label->text(), note ? path + kLargeNote : path);
  QCOMPARE(label->textFormat(), note ? Qt::RichText : Qt::PlainText);
  QCOMPARE(window.fontPath(), path);
  QVERIFY(window.currentFont());
  // fontPath() is the font chosen, renderFontPath() the one whose glyphs are loaded. For a file at
  // or over the threshold the first is set while the second stays empty.
  QCOMPARE(window.renderFontPath(), loaded ? path : QString());
}

void TestMainWindow::path_with_markup_is_shown_as_it_is_data() {
  QTest::addColumn<qint64>("size");
  // Size 0 means that the font is written without padding, far enough under the threshold to get a
  // plain-text label.
  QTest::newRow("small file: plain text") << qint64(0);
  QTest::newRow("large file: escaped inside the rich text") << qint64(314277);
}

// What the label shows, read back as a user sees it: a folder named
// "<b>odd</b> &amp;" is neither bold nor an ampersand.
void TestMainWindow::path_with_markup_is_shown_as_it_is() {
  QFETCH(qint64, size);
  const QString folder = QStringLiteral("<b>odd</b> &amp;");
  // write_fixture() creates no folders, so this one must exist before the font is written into it.
  QVERIFY(QDir(dir_.path()).mkpath(folder));
  QByteArray padded = font_bytes_;
  if (size > 0) padded.append(QByteArray(qsizetype(size) - padded.size(), '\0'));
  const QString path = write_fixture(folder + QStringLiteral("/Odd %1.ttf").arg(size), padded);
  QVERIFY(!path.isEmpty());

  MainWindow window;
  DialogDriver dialogs;
  choose(window, dialogs, path);
  QLabel* label = path_label(window);
  // Renders the label's text the way its format demands and reads back the visible characters. If
  // the path went into the rich text unescaped, the folder would come back as "odd &" and the
  // comparison would fail.
  QTextDocument shown;
  if (label->textFormat() == Qt::RichText)
    shown.setHtml(label->text());
  else
    shown.setPlainText(label->text());
  QCOMPARE(label->textFormat(), size > 0 ? Qt::RichText : Qt::PlainText);
  QCOMPARE(shown.toPlainText(), size > 0 ? path + QStringLiteral(" size is large") : path);
}

void TestMainWindow::cancelling_the_dialog_changes_nothing() {
  MainWindow window;
  DialogDriver dialogs;
  choose(window, dialogs, small_font_);
  // Keeps the font itself and not just its path, so that opening the same file again would also
  // count as a change.
  const glyphkiln::FontPtr font = window.currentFont();
  const QString render_path = window.renderFontPath();
  const int rows = table_rows(window);

  dialogs.cancel_next_dialog();
  window.openFileDialog();
  QVERIFY(dialogs.all_answers_used());
  QCOMPARE(window.fontPath(), small_font_);
  QCOMPARE(path_label(window)->text(), small_font_);
  QCOMPARE(window.currentFont(), font);
  QCOMPARE(window.renderFontPath(), render_path);
  QCOMPARE(table_rows(window), rows);
  QVERIFY(dialogs.messages().isEmpty());
}

void TestMainWindow::unopenable_file_leaves_previous_choice_whole_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("chosen_before");
  const glyphkiln::Bytes sfnt(reinterpret_cast<const std::uint8_t*>(font_bytes_.constData()),
                              std::size_t(font_bytes_.size()));
  // Starts from a complete, valid WOFF2 file, so that cutting it in half is the only thing wrong
  // with the fixture.
  const glyphkiln::Result<glyphkiln::ByteBuffer> woff2 = glyphkiln::encode_woff2(sfnt);
  QVERIFY(woff2.ok());
  const QByteArray truncated(reinterpret_cast<const char*>(woff2->data()),
                             qsizetype(woff2->size() / 2));
  QTest::newRow("truncated WOFF2 after a good font") << "Foo.woff2" << truncated << true;
  QTest::newRow("text named .ttf after a good font")
      << "notes.ttf" << QByteArray("hello\n") << true;
  QTest::newRow("empty file after a good font") << "empty.woff" << QByteArray() << true;
  QTest::newRow("truncated WOFF2 as first choice") << "First.woff2" << truncated << false;
  // The length 12 is needed because the literal contains zero bytes; without it QByteArray would
  // stop at the first one and keep only "ttcf".
  QTest::newRow("collection of no faces after a good font")
      << "None.ttc" << QByteArray("ttcf\0\1\0\0\0\0\0\0", 12) << true;
}

void TestMainWindow::unopenable_file_leaves_previous_choice_whole() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(bool, chosen_before);
  const QString path = write_fixture(name, bytes);
  // Opens the file directly to learn the reason for the refusal. The test then checks that the
  // window passes that reason on, without fixing the font reader's wording here.
  const glyphkiln::Result<glyphkiln::FontPtr> refused = glyphkiln::Font::open(path);
  QVERIFY(!refused.ok());

  MainWindow window;
  DialogDriver dialogs;
  if (chosen_before) choose(window, dialogs, small_font_);
  // Everything a selection can change is noted first and compared after the refusal. In the row
  // without an earlier choice this is the empty state of a new window, which must survive just the
  // same.
  const QString path_before = window.fontPath();
  const QString label_before = path_label(window)->text();
  const glyphkiln::FontPtr font_before = window.currentFont();
  const QString render_before = window.renderFontPath();
  const int rows_before = table_rows(window);

  choose(window, dialogs, path);
  QCOMPARE(dialogs.message_texts(),
           QStringList{QStringLiteral("Cannot open %1: %2.")
                           .arg(name, QString::fromStdString(refused.reason()))});
  QCOMPARE(window.fontPath(), path_before);
  QCOMPARE(path_label(window)->text(), label_before);
  QCOMPARE(window.currentFont(), font_before);
  QCOMPARE(window.renderFontPath(), render_before);
  QCOMPARE(table_rows(window), rows_before);
}

void TestMainWindow::selection_prints_two_console_lines_data() {
  QTest::addColumn<QString>("path");  // empty: the dialog is cancelled
  QTest::addColumn<bool>("prints");
  QTest::newRow("valid font") << small_font_ << true;
  // The lines are expected even for a file that cannot be opened as a font, so they must not
  // depend on the opening succeeding.
  QTest::newRow("file that is no font still prints")
      << write_fixture(QStringLiteral("Plain text.ttf"), "not a font") << true;
  QTest::newRow("cancelled dialog prints nothing") << QString() << false;
}

void TestMainWindow::selection_prints_two_console_lines() {
  QFETCH(QString, path);
  QFETCH(bool, prints);
  MainWindow window;
  DialogDriver dialogs;
  if (path.isEmpty()) {
    dialogs.cancel_next_dialog();
  } else {
    dialogs.answer_file_dialog(path);
  }
  // Started only after the window is built and the answer queued, so that the result holds just
  // what openFileDialog() prints. The comparison is exact: one extra line from the window fails
  // it.
  StdoutCapture capture;
  window.openFileDialog();
  const QByteArray printed = capture.finish();
  QCOMPARE(printed, prints ? console_lines(QFileInfo(path).size(), path) : QByteArray());
}

void TestMainWindow::dropped_file_is_chosen_and_others_refused_data() {
  QTest::addColumn<QList<QUrl>>("urls");
  QTest::addColumn<QString>("message");  // empty: the file is chosen
  QTest::newRow("one font file") << QList<QUrl>{QUrl::fromLocalFile(small_font_)} << QString();
  QTest::newRow("two font files")
      << QList<QUrl>{QUrl::fromLocalFile(small_font_), QUrl::fromLocalFile(other_font_)}
      << "Cannot open the 2 dropped files: Glyphkiln opens one font at a time.";
  QTest::newRow("an address that is not a file")
      << QList<QUrl>{QUrl(QStringLiteral("https://fonts.example.org/Font.ttf"))}
      << "Cannot open https://fonts.example.org/Font.ttf: only a file on this computer can be "
         "opened.";
}

// A drop is taken in while it is dragged, whatever it holds, so that a
// refusal can say why; one local file is chosen exactly as from the dialog,
// and only ever copied, never moved, by the file manager.
void TestMainWindow::dropped_file_is_chosen_and_others_refused() {
  QFETCH(QList<QUrl>, urls);
  QFETCH(QString, message);
  MainWindow window;
  DialogDriver dialogs;
  QVERIFY(window.acceptDrops());
  // Starts from the other font, so that a refused drop can be seen to leave an existing choice
  // alone and an accepted one to replace it.
  choose(window, dialogs, other_font_);
  const int rows_before = table_rows(window);
  // Forgets the dialogs of the choice just made; the checks below are about the drop alone.
  dialogs.clear();

  StdoutCapture capture;
  Qt::DropAction taken_as = Qt::IgnoreAction;
  QVERIFY2(drop_on(window, urls, &taken_as), "the drag was not taken in");
  if (message.isEmpty()) {
    // The window has to turn the proposed move into a copy. A file manager that is told "move" may
    // delete the user's file afterwards.
    QCOMPARE(taken_as, Qt::CopyAction);
    // Waits, because the choice may be made after the drop event has returned. The capture is
    // finished only after this, or the console lines could be missed.
    QTRY_COMPARE(window.fontPath(), small_font_);
    QCOMPARE(capture.finish(), console_lines(QFileInfo(small_font_).size(), small_font_));
    QCOMPARE(path_label(window)->text(), small_font_);
    // The two rows are .notdef and "A" of Small.ttf; the font chosen before has one letter more.
    QCOMPARE(table_rows(window), 2);  // loaded at once, as after the dialog
    QVERIFY(dialogs.messages().isEmpty());
    return;
  }
  QCOMPARE(taken_as, Qt::IgnoreAction);
  QTRY_COMPARE(dialogs.message_texts(), QStringList{message});
  QCOMPARE(capture.finish(), QByteArray());
  QCOMPARE(window.fontPath(), other_font_);
  QCOMPARE(path_label(window)->text(), other_font_);
  QCOMPARE(table_rows(window), rows_before);
}

void TestMainWindow::font_argument_is_the_one_path_data() {
  QTest::addColumn<QStringList>("arguments");  // after the program's name
  QTest::addColumn<QString>("path");           // relative to the working folder
  QTest::addColumn<QString>("reason");
  QTest::newRow("no argument") << QStringList{} << QString() << QString();
  QTest::newRow("a relative path") << QStringList{"Font.ttf"} << "Font.ttf" << QString();
  QTest::newRow("an absolute path")
      << QStringList{"/usr/share/x.ttf"} << "/usr/share/x.ttf" << QString();
  // The unknown option wins over the valid path beside it: the result is a reason and no path.
  QTest::newRow("an option nobody knows is refused, not passed over")
      << QStringList{"--verbose", "Font.ttf"} << QString() << "unknown option --verbose";
  QTest::newRow("a single-dash option nobody knows is refused")
      << QStringList{"Font.ttf", "-x"} << QString() << "unknown option -x";
  QTest::newRow("a lone dash is a name") << QStringList{"-"} << "-" << QString();
  // "--" ends the options, so the next argument is a path although it begins with a dash. Without
  // it, the row above shows that "-x" is refused.
  QTest::newRow("after --, a name starting with - is a path")
      << QStringList{"--", "-dash.ttf"} << "-dash.ttf" << QString();
  QTest::newRow("two paths") << QStringList{"a.ttf", "b.ttf"} << QString()
                             << "give one font at a time (2 were given)";
}

void TestMainWindow::font_argument_is_the_one_path() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, path);
  QFETCH(QString, reason);
  // The program's own name is put in front because the function expects the complete argument list
  // and has to skip the first entry.
  const glyphkiln::Result<std::optional<QString>> font =
      font_argument(QStringList{QStringLiteral("glyphkiln")} + arguments);
  QCOMPARE(QString::fromStdString(font.reason()), reason);
  if (!font) return;
  // No argument at all is a success without a value, which differs from a refusal: there is no
  // reason, and also no path.
  QCOMPARE(font->has_value(), !path.isEmpty());
  // The outer dereference opens the result, the inner one the optional. The path must come back
  // absolute: "Font.ttf" is joined to the current folder, while "/usr/share/x.ttf" stays as it is.
  if (!path.isEmpty()) QCOMPARE(**font, QDir::current().absoluteFilePath(path));
}

void TestMainWindow::program_starts_with_the_font_it_is_given_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QByteArray>("printed");  // on standard output, in full or until stopped
  QTest::addColumn<int>("exit_code");       // -1: still running, showing the window
  QTest::addColumn<QByteArray>("refusal");  // on standard error, for exit code 2
  const QString folder = QFileInfo(small_font_).path();
  QTest::newRow("a font path, relative to where it starts")
      << QStringList{"-platform", "offscreen", "Small.ttf"}
      << console_lines(QFileInfo(small_font_).size(), small_font_) << -1 << QByteArray();
  // A file that does not exist is reported with size 0 in the console lines, and the program keeps
  // running with its window.
  QTest::newRow("a missing path: the lines, then the window's message")
      << QStringList{"-platform", "offscreen", "Missing.ttf"}
      << console_lines(0, folder + QStringLiteral("/Missing.ttf")) << -1 << QByteArray();
  QTest::newRow("--version with a font: the version alone")
      << QStringList{"--version", "Small.ttf"} << (name_and_version() + u'\n').toUtf8() << 0
      << QByteArray();
  // The refusal is only the beginning of the message, as the test looks for it anywhere in
  // standard error; what follows "[FONT]" is not fixed here.
  QTest::newRow("two fonts: refused before any window")
      << QStringList{"-platform", "offscreen", "Small.ttf", "Other.ttf"} << QByteArray() << 2
      << QByteArray("glyphkiln: give one font at a time (2 were given) (usage: glyphkiln [FONT]");
  QTest::newRow("an unknown option: refused before any window, the font not opened")
      << QStringList{"-platform", "offscreen", "--verbose", "Small.ttf"} << QByteArray() << 2
      << QByteArray("glyphkiln: unknown option --verbose (usage: glyphkiln [FONT]");
}

// The real program: the toolkit takes its own options out, and the path
// left is chosen once the window is up.
void TestMainWindow::program_starts_with_the_font_it_is_given() {
  QFETCH(QStringList, arguments);
  QFETCH(QByteArray, printed);
  QFETCH(int, exit_code);
  QFETCH(QByteArray, refusal);
  // Only a run expected to stay open is stopped on its output. For the others the text is
  // withheld, so the helper waits for them to end and reports a real exit code.
  const ProgramRun run = run_program(arguments, QFileInfo(small_font_).path(),
                                     exit_code == -1 ? printed : QByteArray());
  QCOMPARE(run.exit_code, exit_code);
  QVERIFY2(run.out.endsWith(printed), run.out.constData());
  if (exit_code == 2) QVERIFY2(run.err.contains(refusal), run.err.constData());
}

void TestMainWindow::path_that_is_no_readable_file_is_told_once() {
  MainWindow window;
  DialogDriver dialogs;
  // Goes straight to select_font(), so no file dialog is involved. The message names just the
  // file, not its folder, and comparing the whole list makes a second box a failure.
  window.select_font(QFileInfo(small_font_).path() + QStringLiteral("/Missing.ttf"));
  QCOMPARE(dialogs.message_texts(),
           QStringList{QStringLiteral("Cannot open Missing.ttf: No such file or directory.")});
  QVERIFY(window.fontPath().isEmpty());
  QCOMPARE(path_label(window)->text(), QStringLiteral("No font file selected"));
}

void TestMainWindow::collection_asks_which_face_to_open_data() {
  QTest::addColumn<int>("face");  // -1: the face dialog is cancelled
  QTest::newRow("second face picked") << 1;
  QTest::newRow("face dialog cancelled, like the file dialog") << -1;
}

// Chosen in the dialog, the collection lists its faces by name with the
// first selected; the face picked is then the font, its name after the path
// as plain text.
void TestMainWindow::collection_asks_which_face_to_open() {
  QFETCH(int, face);
  MainWindow window;
  DialogDriver dialogs;
  choose(window, dialogs, other_font_);
  dialogs.clear();
  // Answers are queued in the order in which the dialogs appear: first the file, then the face or
  // its cancellation.
  dialogs.answer_file_dialog(collection_);
  if (face < 0)
    dialogs.cancel_next_dialog();
  else
    dialogs.answer_face_dialog(face);
  window.openFileDialog();
  QVERIFY(dialogs.all_answers_used());
  QVERIFY(dialogs.messages().isEmpty());
  QCOMPARE(dialogs.face_dialogs().size(), 1);
  const DialogDriver::FaceDialogSeen& seen = dialogs.face_dialogs().front();
  QCOMPARE(seen.caption, QStringLiteral("Choose a Face"));
  QCOMPARE(
      seen.question,
      QStringLiteral("Pair.ttc is a font collection of 2 faces. Which one do you want to open?"));
  QCOMPARE(seen.rows,
           (QStringList{"Pair Regular (Pair-Regular)", "Pair <b>Bold</b> (Pair-<b>Bold</b>)"}));
  QCOMPARE(seen.selected_row, 0);

  if (face < 0) {
    QCOMPARE(window.fontPath(), other_font_);
    QCOMPARE(path_label(window)->text(), other_font_);
    // A font file that is not a collection has no face number, which is not the same as face 0.
    QCOMPARE(window.fontFace(), std::nullopt);
    return;
  }
  QCOMPARE(window.fontPath(), collection_);
  // Faces count from 0, so 1 is the second face in the list, "Pair <b>Bold</b>".
  QCOMPARE(window.fontFace(), std::optional<std::uint32_t>(1));
  QCOMPARE(window.currentFont()->face_index(), std::optional<std::uint32_t>(1));
  QCOMPARE(path_label(window)->text(), collection_ + QStringLiteral(" \u2014 Pair <b>Bold</b>"));
  // The face's name contains tags on purpose: as rich text the label would show bold letters in
  // place of the name.
  QCOMPARE(path_label(window)->textFormat(), Qt::PlainText);
  QCOMPARE(table_rows(window), 4);  // the face's glyphs, loaded at once
  // "Load Glyphs" opens the same face again.
  window.load_font_glyph();
  QCOMPARE(table_rows(window), 4);
  QVERIFY(dialogs.messages().isEmpty());
}

// The table follows the face, not only the file: face 0's rows must not stay
// under a label naming face 1, and opening the Export tab loads face 1.
void TestMainWindow::another_face_of_the_same_collection_is_another_font() {
  MainWindow window;
  DialogDriver dialogs;
  auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("tabs"));
  // Face 0 is chosen with Export in front and loads at once. Face 1 is chosen after switching to
  // tab 1, Filter, so its glyphs are not loaded yet.
  for (int face : {0, 1}) {
    if (face == 1) tabs->setCurrentIndex(1);
    dialogs.answer_file_dialog(collection_);
    dialogs.answer_face_dialog(face);
    window.openFileDialog();
    QVERIFY(dialogs.all_answers_used());
  }
  // Face 0's 2 rows are gone although the file path has not changed. Going back to Export then
  // brings the 4 rows of face 1.
  QCOMPARE(table_rows(window), 0);
  tabs->setCurrentIndex(0);
  QCOMPARE(table_rows(window), 4);
  QCOMPARE(window.currentFont()->face_index(), std::optional<std::uint32_t>(1));
  QVERIFY(dialogs.messages().isEmpty());
}

// Supplies main() with an application object. The generated .moc file is included after it because
// the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
