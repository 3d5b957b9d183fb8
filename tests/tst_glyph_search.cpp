// The Export tab's search field on the real window, offscreen: what each kind
// of query finds, Enter from match to match, the pause it waits for while the
// user types, and that searching only ever selects rows (no load, no check
// box touched). What find_glyphs finds for each query is tst_find_glyphs'.
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include "debian_fonts.h"
#include "dialog_driver.h"
#include "font_builder.h"
#include "glyph_search_box.h"
#include "main_window.h"

using glyphkiln::test::DialogDriver;

namespace {

// Glyph IDs (and rows) of search_font().
enum : int {
  kSpace = 1,  // U+0020 and U+00A0
  kA,          // U+0041
  kE,          // U+0065
  kYong,       // U+6C38, "uni6C38"
  kGrin,       // U+1F600, "u1F600"
  kSnowman,    // U+2603 SNOWMAN, named "weather": only its Unicode name says snowman
  kSnowman2,   // U+26C4 SNOWMAN WITHOUT SNOW, "weather.alt"
  kRing1,      // no code point, "Ring.alt1"
  kRing2,      // no code point, "ring.alt2"
  kSmallL,     // U+006C "l", on the way to "U+6C38"
  kCapitalU,   // U+0055 "U", where "U+6C38" starts
  kaacute,     // no code point, "aacute"
  kAacute,     // no code point, "Aacute", after "aacute" in glyph order
};

glyphkiln::test::FontSpec search_font() {
  using glyphkiln::test::rectangle;
  glyphkiln::test::FontSpec spec = glyphkiln::test::simple_font({{U' ', "space"},
                                                                 {U'A', "A"},
                                                                 {U'e', "e"},
                                                                 {U'\u6C38', "uni6C38"},
                                                                 {U'\U0001F600', "u1F600"},
                                                                 {U'\u2603', "weather"},
                                                                 {U'\u26C4', "weather.alt"}});
  for (const char* name : {"Ring.alt1", "ring.alt2", "l", "U", "aacute", "Aacute"})
    spec.glyphs.push_back({name, 600, {rectangle(100, 0, 500, 700)}, {}});
  spec.cmap = glyphkiln::test::unicode_cmap({{0x20, kSpace},
                                             {0x41, kA},
                                             {0x55, kCapitalU},
                                             {0x65, kE},
                                             {0x6C, kSmallL},
                                             {0xA0, kSpace},
                                             {0x2603, kSnowman},
                                             {0x26C4, kSnowman2},
                                             {0x6C38, kYong},
                                             {0x1F600, kGrin}});
  return spec;
}

}  // namespace

class TestGlyphSearch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void query_finds_its_glyphs_data();
  void query_finds_its_glyphs();
  void enter_goes_to_the_next_match_and_wraps();
  void typing_waits_for_a_pause_before_searching();
  void typing_in_the_table_keeps_the_found_icon();
  void found_row_is_scrolled_to_the_middle();
  void search_never_loads_nor_checks();
  void load_runs_the_query_again_without_selecting();

 private:
  void choose(const QString& path);
  void search(const QString& query);
  int current_row() const;
  QList<int> selected_rows() const;
  QString status() const;

  QTemporaryDir scratch_;
  QString font_path_;
  MainWindow* window_ = nullptr;
  DialogDriver* dialogs_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* field_ = nullptr;
  GlyphSearchBox* box_ = nullptr;
};

void TestGlyphSearch::initTestCase() {
  QVERIFY(scratch_.isValid());
  REQUIRE_DEBIAN_FONTS(glyphkiln::test::kDejaVuSans);
  const glyphkiln::ByteBuffer bytes = glyphkiln::test::build_font(search_font());
  font_path_ = scratch_.filePath(QStringLiteral("search.ttf"));
  QFile file(font_path_);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void TestGlyphSearch::init() {
  dialogs_ = new DialogDriver;
  window_ = new MainWindow;
  window_->show();
  table_ = window_->findChild<QTableView*>(QStringLiteral("table_view"));
  field_ = window_->findChild<QLineEdit*>(QStringLiteral("glyph_search"));
  box_ = window_->findChild<GlyphSearchBox*>();
  QVERIFY(table_ != nullptr && field_ != nullptr && box_ != nullptr);
}

void TestGlyphSearch::cleanup() {
  QVERIFY2(dialogs_->unanswered().isEmpty(), "a dialog went unanswered");
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  delete window_;
  delete dialogs_;
}

void TestGlyphSearch::choose(const QString& path) {
  dialogs_->answer_file_dialog(path);
  window_->openFileDialog();
  QCOMPARE(window_->fontPath(), path);
}

// As a paste followed by Enter, which runs the query without waiting.
void TestGlyphSearch::search(const QString& query) {
  field_->clear();
  field_->insert(query);
  QTest::keyClick(field_, Qt::Key_Return);
}

int TestGlyphSearch::current_row() const {
  return table_->currentIndex().row();
}

QList<int> TestGlyphSearch::selected_rows() const {
  QList<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows << index.row();
  return rows;
}

QString TestGlyphSearch::status() const {
  return window_->findChild<QLabel*>(QStringLiteral("glyph_search_status"))->text();
}

void TestGlyphSearch::query_finds_its_glyphs_data() {
  QTest::addColumn<QString>("query");
  QTest::addColumn<QList<int>>("found");  // rows, best first
  QTest::newRow("a character") << QStringLiteral("A") << QList<int>{kA};
  QTest::newRow("a CJK character") << QStringLiteral("永") << QList<int>{kYong};
  QTest::newRow("an astral character") << QStringLiteral("😀") << QList<int>{kGrin};
  QTest::newRow("a base with a combining mark: the base")
      << QStringLiteral("e\u0301") << QList<int>{kE};
  QTest::newRow("spaces alone: the space") << QStringLiteral("  ") << QList<int>{kSpace};
  QTest::newRow("code point as U+6C38") << QStringLiteral("U+6C38") << QList<int>{kYong};
  QTest::newRow("code point as 0x6c38") << QStringLiteral("0x6c38") << QList<int>{kYong};
  QTest::newRow("code point as bare 6C38") << QStringLiteral("6C38") << QList<int>{kYong};
  QTest::newRow("code point the table does not show (U+00A0 beside U+0020)")
      << QStringLiteral("u+00a0") << QList<int>{kSpace};
  QTest::newRow("part of a glyph name, any case")
      << QStringLiteral(" RING ") << QList<int>{kRing1, kRing2};
  QTest::newRow("part of a Unicode name")
      << QStringLiteral("snowman") << QList<int>{kSnowman, kSnowman2};
  QTest::newRow("several words of a Unicode name, in any order")
      << QStringLiteral("without snowman") << QList<int>{kSnowman2};
  QTest::newRow("an exact glyph name ranks before the same name in another case")
      << QStringLiteral("Aacute") << QList<int>{kAacute, kaacute};
  QTest::newRow("an exact glyph name, the other way round")
      << QStringLiteral("aacute") << QList<int>{kaacute, kAacute};
  QTest::newRow("a whole Unicode name, any case")
      << QStringLiteral("cjk unified ideograph-6c38") << QList<int>{kYong};
  QTest::newRow("Unicode name of a code point the table does not show")
      << QStringLiteral("No-Break") << QList<int>{kSpace};
  QTest::newRow("no match") << QStringLiteral("nothing like it") << QList<int>{};
  QTest::newRow("a code point beyond Unicode") << QStringLiteral("U+110000") << QList<int>{};
}

// The first match is selected, whole row, current on its Icon cell, and the
// label says where it stands among all of them.
void TestGlyphSearch::query_finds_its_glyphs() {
  QFETCH(QString, query);
  QFETCH(QList<int>, found);
  choose(font_path_);
  QCOMPARE(table_->model()->rowCount(), 14);
  search(query);
  if (found.isEmpty()) {
    QCOMPARE(status(), QStringLiteral("No match"));
    QCOMPARE(selected_rows(), QList<int>{});
    return;
  }
  QCOMPARE(selected_rows(), QList<int>{found.front()});
  QCOMPARE(current_row(), found.front());
  QCOMPARE(table_->currentIndex().column(), 1);
  QCOMPARE(status(), QStringLiteral("1 of %1").arg(found.size()));
}

void TestGlyphSearch::enter_goes_to_the_next_match_and_wraps() {
  choose(font_path_);
  QTest::keyClicks(field_, QStringLiteral("ring"));
  QTest::keyClick(field_, Qt::Key_Return);  // runs the query typed
  QCOMPARE(current_row(), int{kRing1});
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kRing2});
  QCOMPARE(status(), QStringLiteral("2 of 2"));
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kRing1});
  QCOMPARE(status(), QStringLiteral("1 of 2"));

  // From a row the user picked: the next match after it.
  table_->setCurrentIndex(table_->model()->index(kA, 0));
  QCOMPARE(status(), QStringLiteral("2 matches"));
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kRing1});
  table_->setCurrentIndex(table_->model()->index(kRing2, 3));
  QCOMPARE(status(), QStringLiteral("2 of 2"));

  // Best first: the exact name, then the one in another case.
  search(QStringLiteral("Aacute"));
  QCOMPARE(current_row(), int{kAacute});
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kaacute});
  QCOMPARE(status(), QStringLiteral("2 of 2"));

  // Emptied: no label, and Enter leaves the selection where it is.
  field_->clear();
  QCOMPARE(status(), QString());
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kaacute});
}

// On its way to "U+6C38" the query is "U", then "U+6C" (U+006C is "l"): the
// table must not jump to either while the user types. The pause after the
// last key runs the query, as Enter does at once.
void TestGlyphSearch::typing_waits_for_a_pause_before_searching() {
  choose(font_path_);
  auto* pause = box_->findChild<QTimer*>(QStringLiteral("glyph_search_pause"));
  QVERIFY(pause != nullptr);
  for (const QChar key : QStringLiteral("U+6C38")) {
    QTest::keyClick(field_, key.toLatin1());
    QCOMPARE(selected_rows(), QList<int>{});
    QVERIFY(box_->search_pending());
  }
  QTRY_COMPARE(current_row(), int{kYong});  // once the pause has run out
  QVERIFY(!box_->search_pending());
  QCOMPARE(status(), QStringLiteral("1 of 1"));

  QTest::keyClick(field_, Qt::Key_Backspace);  // "U+6C3": no glyph, nothing moves
  box_->run_pending_search();
  QCOMPARE(status(), QStringLiteral("No match"));
  QCOMPARE(current_row(), int{kYong});
}

// A found row is current on its Icon cell, whose display text is the glyph's
// SVG document: keys typed in the table do not search that column (it built
// every row's document for each key), and Ctrl+C still copies the document.
void TestGlyphSearch::typing_in_the_table_keeps_the_found_icon() {
  choose(font_path_);
  search(QStringLiteral("A"));
  QCOMPARE(current_row(), int{kA});
  table_->setFocus();
  QTest::keyClicks(table_, QStringLiteral("<s"));  // what every document starts with
  QCOMPARE(current_row(), int{kA});
  QCOMPARE(table_->currentIndex().column(), 1);
  QTest::keyClick(table_, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  QVERIFY2(copied.startsWith(QStringLiteral("<svg")), qPrintable(copied));
  QCOMPARE(copied, table_->currentIndex().data().toString());

  // Type-ahead still works where it is cheap: on the Name column.
  table_->setCurrentIndex(table_->model()->index(0, 3));
  QTest::keyClicks(table_, QStringLiteral("weather"));
  QCOMPARE(current_row(), int{kSnowman});
}

// DejaVu Sans has 6,253 rows, so the found one can sit mid-view. The view
// scrolls by whole rows, so "the middle" is the middle third of it.
void TestGlyphSearch::found_row_is_scrolled_to_the_middle() {
  choose(glyphkiln::test::kDejaVuSans.path());
  window_->findChild<QPushButton*>(QStringLiteral("load_button"))->click();
  QCOMPARE(table_->model()->rowCount(), 6253);
  QCoreApplication::processEvents();  // the view lays out its new rows
  search(QStringLiteral("snowman"));
  QVERIFY(current_row() > 1000);
  QCoreApplication::processEvents();
  const QRect row = table_->visualRect(table_->currentIndex());
  const int third = table_->viewport()->height() / 3;
  QVERIFY2(row.top() >= third && row.bottom() <= 2 * third,
           qPrintable(QStringLiteral("row from %1 to %2 in a view %3 high")
                          .arg(row.top())
                          .arg(row.bottom())
                          .arg(table_->viewport()->height())));
}

// A search is on the loaded table only: a large font chosen and not loaded
// stays unloaded, an empty table finds nothing, and checked boxes stay as
// they are.
void TestGlyphSearch::search_never_loads_nor_checks() {
  search(QStringLiteral("A"));
  QCOMPARE(status(), QStringLiteral("No match"));

  choose(font_path_);
  table_->setCurrentIndex(table_->model()->index(kA, 0));
  QTest::keyClick(table_, Qt::Key_Space);
  QCOMPARE(window_->checkedRows().size(), 1);
  search(QStringLiteral("snowman"));
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(window_->checkedRows().size(), 1);
  QCOMPARE(table_->model()->index(kA, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Checked});
  QCOMPARE(table_->model()->index(kSnowman, 0).data(Qt::CheckStateRole).toInt(),
           int{Qt::Unchecked});

  choose(glyphkiln::test::kDejaVuSans.path());
  search(QStringLiteral("snowman"));
  QCOMPARE(table_->model()->rowCount(), 0);
  QCOMPARE(window_->renderFontPath(), QString());
  QCOMPARE(status(), QStringLiteral("No match"));
}

// A query typed before "Load Glyphs" counts the new rows, and selects none
// of them: a load sets no selection.
void TestGlyphSearch::load_runs_the_query_again_without_selecting() {
  search(QStringLiteral("snowman"));
  choose(font_path_);
  QCOMPARE(status(), QStringLiteral("2 matches"));
  QCOMPARE(selected_rows(), QList<int>{});
  QTest::keyClick(field_, Qt::Key_Return);
  QCOMPARE(current_row(), int{kSnowman});
  QCOMPARE(status(), QStringLiteral("1 of 2"));
}

QTEST_MAIN(TestGlyphSearch)
#include "tst_glyph_search.moc"
