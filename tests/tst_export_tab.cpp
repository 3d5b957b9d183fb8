// The Export tab on the real window, offscreen: when the glyph table fills
// itself, what its rows hold, the check boxes, the SVG export and the copy
// key. Fonts are built in code (small ones) or taken from Debian's DejaVu
// package (a large one); dialogs are answered by the dialog driver and the
// file manager is a fake that records its arguments.
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "build_settings.h"
#include "custom_widget_delegate.h"
#include "debian_fonts.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_builder.h"
#include "main_window.h"

using glyphkiln::test::DialogDriver;
using glyphkiln::test::FakeOpener;

Q_DECLARE_METATYPE(glyphkiln::test::FontSpec)

namespace {

// What the table shows for the font of small_font() below: glyph 0 has no
// code point, glyph 2 is reached from U+4E00.
const QStringList kUnicodes{QStringLiteral("None"), QStringLiteral("0x41"),
                            QStringLiteral("0x4e00"), QStringLiteral("0x42")};
const QStringList kNames{QStringLiteral(".notdef"), QStringLiteral("A"), QStringLiteral("uni4E00"),
                         QStringLiteral("B")};

// The glyph document of every mapped glyph of small_font(): a 600-unit
// advance, typo ascender 800 and descender -200, one 400 x 700 rectangle.
const QString kMappedGlyphSvg = QStringLiteral(
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 600 1000\">\n"
    "    <g transform=\"scale(1, -1)\">\n"
    "        <path d=\"M100 0L100 700L500 700L500 0L100 0Z\"/>\n"
    "    </g>\n"
    "</svg>\n");

glyphkiln::test::FontSpec small_font() {
  return glyphkiln::test::simple_font({{U'A', "A"}, {U'\u4E00', "uni4E00"}, {U'B', "B"}});
}

}  // namespace

class TestExportTab : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void tab_is_laid_out_as_designed();
  void small_font_loads_with_export_tab_current_only();
  void load_glyphs_loads_a_large_font();
  void rows_show_check_box_image_data_code_point_and_name();
  void icons_fall_back_to_hhea_without_win_metrics_data();
  void icons_fall_back_to_hhea_without_win_metrics();
  void unreadable_font_leaves_the_table_as_it_was();
  void failed_load_is_tried_again_on_the_next_visit();
  void rows_follow_the_file_as_the_load_finds_it_data();
  void rows_follow_the_file_as_the_load_finds_it();
  void checked_rows_follow_the_boxes_in_checking_order();
  void export_writes_checked_glyphs_in_checking_order();
  void export_keeps_the_document_seen_when_checking();
  void export_with_nothing_checked_still_opens_the_folder();
  void cancelled_export_writes_and_opens_nothing();
  void failed_write_stops_the_export_and_names_the_file();
  void reload_empties_the_checked_list();
  void new_font_not_loaded_leaves_nothing_of_the_old_data();
  void new_font_not_loaded_leaves_nothing_of_the_old();
  void table_emptied_for_a_large_font_fills_again_for_the_shown_one();
  void long_summary_scrolls_and_can_be_copied();
  void short_summary_is_shown_whole_with_the_link_below();
  void copy_key_copies_the_current_cell_text();
  void tab_leaves_the_table_for_the_next_widget();

 private:
  QString write_font(const QString& name, const glyphkiln::test::FontSpec& spec);
  QStringList exported_files();
  void choose(const QString& path);
  void toggle_check(int row);
  QStringList column(int column) const;
  QStringList opener_calls() const;

  QTemporaryDir scratch_;
  QString small_font_path_;
  FakeOpener* opener_ = nullptr;
  MainWindow* window_ = nullptr;
  DialogDriver* dialogs_ = nullptr;
  QTableView* table_ = nullptr;
  QAbstractItemModel* model_ = nullptr;
};

void TestExportTab::initTestCase() {
  QVERIFY(scratch_.isValid());
  REQUIRE_DEBIAN_FONTS(glyphkiln::test::kDejaVuSans);
  small_font_path_ = write_font(QStringLiteral("small.ttf"), small_font());
}

// An opener of its own for each test, so that one started late by an earlier
// test (it is not waited for) cannot count as a call of the next.
void TestExportTab::init() {
  opener_ = new FakeOpener;
  dialogs_ = new DialogDriver;
  window_ = new MainWindow;
  window_->show();
  table_ = window_->findChild<QTableView*>(QStringLiteral("table_view"));
  QVERIFY(table_ != nullptr);
  model_ = table_->model();
}

void TestExportTab::cleanup() {
  if (dialogs_ != nullptr) QVERIFY2(dialogs_->unanswered().isEmpty(), "a dialog went unanswered");
  delete window_;
  delete dialogs_;
  delete opener_;
  window_ = nullptr;
  dialogs_ = nullptr;
  opener_ = nullptr;
}

QString TestExportTab::write_font(const QString& name, const glyphkiln::test::FontSpec& spec) {
  const glyphkiln::ByteBuffer bytes = glyphkiln::test::build_font(spec);
  const QString path = scratch_.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path;
}

void TestExportTab::choose(const QString& path) {
  dialogs_->answer_file_dialog(path);
  window_->findChild<QPushButton*>(QStringLiteral("button"))->click();
  QCOMPARE(window_->fontPath(), path);
}

// Space on the current cell is what a keyboard user presses; it goes through
// the view's delegate like a click on the box.
void TestExportTab::toggle_check(int row) {
  table_->setCurrentIndex(model_->index(row, 0));
  QTest::keyClick(table_, Qt::Key_Space);
}

QStringList TestExportTab::column(int column) const {
  QStringList texts;
  for (int row = 0; row < model_->rowCount(); ++row)
    texts << model_->index(row, column).data().toString();
  return texts;
}

QStringList TestExportTab::opener_calls() const {
  return opener_->opened();
}

void TestExportTab::tab_is_laid_out_as_designed() {
  QCOMPARE(column(0), QStringList{});
  const QStringList headers{QStringLiteral("Check"), QStringLiteral("Icon"),
                            QStringLiteral("Unicode"), QStringLiteral("Name")};
  const int widths[] = {50, 60, 80, 120};
  QCOMPARE(model_->columnCount(), 4);
  for (int c = 0; c < 4; ++c) {
    QCOMPARE(model_->headerData(c, Qt::Horizontal).toString(), headers[c]);
    QCOMPARE(table_->columnWidth(c), widths[c]);
  }
  QCOMPARE(table_->verticalHeader()->defaultSectionSize(), 50);
  QVERIFY(!table_->isSortingEnabled());
  auto* delegate = qobject_cast<custom_widget_delegate*>(table_->itemDelegateForColumn(1));
  QVERIFY(delegate != nullptr);
  QCOMPARE(delegate->parent(), window_);
  for (int c : {0, 2, 3}) QCOMPARE(table_->itemDelegateForColumn(c), nullptr);

  auto* load_hint = window_->findChild<QLabel*>(QStringLiteral("load_hint"));
  auto* copy_hint = window_->findChild<QLabel*>(QStringLiteral("copy_hint"));
  QCOMPARE(load_hint->text(),
           QStringLiteral("If the file size is large, it will not be obtained automatically. You "
                          "need to click <b>Load Glyphs</b> to obtain the glyphs. For example, "
                          "Chinese fonts will take more time to draw, which may take more than 1 "
                          "minute."));
  QCOMPARE(copy_hint->text(), QStringLiteral("Select the icon and press <b>Command+C</b> or "
                                             "<b>Ctrl+C</b> to copy the svg string"));
  for (QLabel* hint : {load_hint, copy_hint}) {
    QCOMPARE(hint->minimumWidth(), 162);
    QCOMPARE(hint->maximumWidth(), 162);
    QVERIFY(hint->wordWrap());
    QCOMPARE(hint->styleSheet(), QStringLiteral("font-size: 12px;"));
  }
  auto* info = window_->findChild<QLabel*>(QStringLiteral("font_info"));
  QCOMPARE(info->text(), QString());
  QCOMPARE(info->styleSheet(), QStringLiteral("font-size: 12px;"));
  auto* donation = window_->findChild<QLabel*>(QStringLiteral("donation_link"));
  QCOMPARE(donation->text(), QStringLiteral("<a href=\"%1\">Buy Me A Coffee</a>")
                                 .arg(QString::fromUtf8(glyphkiln::settings::kDonationUrl)));
  QVERIFY(donation->openExternalLinks());
  QCOMPARE(window_->findChild<QPushButton*>(QStringLiteral("export_button"))->text(),
           QStringLiteral("Export Selected Glyphs"));
  QCOMPARE(window_->findChild<QPushButton*>(QStringLiteral("load_button"))->text(),
           QStringLiteral("Load Glyphs"));
}

void TestExportTab::small_font_loads_with_export_tab_current_only() {
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  QSignalSpy loads(model_, &QAbstractItemModel::rowsInserted);

  choose(small_font_path_);
  QCOMPARE(model_->rowCount(), 4);
  QCOMPARE(window_->renderFontPath(), small_font_path_);

  // Chosen with the Filter tab current: not loaded until the Export tab is
  // opened, and then once only.
  const QString other =
      write_font(QStringLiteral("other.ttf"), glyphkiln::test::simple_font({{U'x', "x"}}));
  tabs->setCurrentIndex(1);
  loads.clear();
  choose(other);
  QVERIFY(loads.isEmpty());
  tabs->setCurrentIndex(0);
  QCOMPARE(column(3), (QStringList{QStringLiteral(".notdef"), QStringLiteral("x")}));
  tabs->setCurrentIndex(2);
  loads.clear();
  tabs->setCurrentIndex(0);
  QVERIFY(loads.isEmpty());

  // The same file again while another tab is current: already shown.
  tabs->setCurrentIndex(3);
  choose(other);
  tabs->setCurrentIndex(0);
  QVERIFY(loads.isEmpty());
  QVERIFY(dialogs_->messages().isEmpty());
}

void TestExportTab::load_glyphs_loads_a_large_font() {
  const QString large_font = glyphkiln::test::kDejaVuSans.path();
  choose(large_font);
  QCOMPARE(model_->rowCount(), 0);
  QCOMPARE(window_->renderFontPath(), QString());

  window_->findChild<QPushButton*>(QStringLiteral("load_button"))->click();
  QCOMPARE(model_->rowCount(), 6253);
  QVERIFY(window_->findChild<QLabel*>(QStringLiteral("font_info"))
              ->text()
              .contains(QStringLiteral("<b>Font Name</b>: DejaVu Sans<br>")));
  QCOMPARE(model_->index(36, 2).data().toString(), QStringLiteral("0x41"));
  QCOMPARE(model_->index(36, 3).data().toString(), QStringLiteral("A"));
  QVERIFY(dialogs_->messages().isEmpty());
}

void TestExportTab::rows_show_check_box_image_data_code_point_and_name() {
  choose(small_font_path_);
  QCOMPARE(column(2), kUnicodes);
  QCOMPARE(column(3), kNames);
  for (int row = 0; row < 4; ++row) {
    const QModelIndex check = model_->index(row, 0);
    QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int{Qt::Unchecked});
    QVERIFY(!check.data(Qt::DisplayRole).isValid());
    QVERIFY(check.flags().testFlag(Qt::ItemIsUserCheckable));
    for (int c = 0; c < 4; ++c) {
      QVERIFY(!model_->index(row, c).flags().testFlag(Qt::ItemIsEditable));
      QVERIFY(model_->index(row, c).flags().testFlag(Qt::ItemIsEnabled));
    }
    // simple_font's OS/2: win ascent 1000, win descent 200.
    const QModelIndex icon = model_->index(row, 1);
    QCOMPARE(icon.data(CustomRole_width).toInt(), row == 0 ? 500 : 600);
    QCOMPARE(icon.data(CustomRole_ascender).toInt(), 1000);
    QCOMPARE(icon.data(CustomRole_descender).toInt(), -200);
  }
  QCOMPARE(model_->index(1, 1).data().toString(), kMappedGlyphSvg);
  QVERIFY(model_->index(0, 1).data().toString().contains(
      QStringLiteral("viewBox=\"0 -800 500 1000\"")));
}

void TestExportTab::icons_fall_back_to_hhea_without_win_metrics_data() {
  QTest::addColumn<glyphkiln::test::FontSpec>("spec");
  glyphkiln::test::FontSpec spec = small_font();
  spec.hhea_ascent = 900;
  spec.hhea_descent = -300;
  spec.os2.reset();
  QTest::newRow("no OS/2 table") << spec;
  spec.os2 = glyphkiln::test::Os2Spec{};
  spec.os2->length = 68;
  QTest::newRow("OS/2 of 68 bytes, ending before the win metrics") << spec;
  spec.os2 = glyphkiln::test::Os2Spec{};
  spec.os2->win_ascent = 0;
  spec.os2->win_descent = 0;
  QTest::newRow("win ascent and descent both 0") << spec;
}

// Without win metrics the icons' box would be 0 high and every Icon cell
// empty; the hhea ascent and descent stand in, as for the documents.
void TestExportTab::icons_fall_back_to_hhea_without_win_metrics() {
  QFETCH(glyphkiln::test::FontSpec, spec);
  choose(write_font(QStringLiteral("no-win-metrics.ttf"), spec));
  QCOMPARE(model_->rowCount(), 4);
  const QModelIndex icon = model_->index(1, 1);
  QCOMPARE(icon.data(CustomRole_ascender).toInt(), 900);
  QCOMPARE(icon.data(CustomRole_descender).toInt(), -300);

  const QRect cell = table_->visualRect(icon);
  const QImage drawn = table_->viewport()->grab(cell).toImage();
  int dark = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) dark += qGray(drawn.pixel(x, y)) < 64 ? 1 : 0;
  QVERIFY2(dark > 100, qPrintable(QStringLiteral("%1 dark pixels in the Icon cell").arg(dark)));
}

void TestExportTab::unreadable_font_leaves_the_table_as_it_was() {
  const QString path = write_font(QStringLiteral("soon-broken.ttf"), small_font());
  choose(path);
  toggle_check(1);
  const QString summary = window_->findChild<QLabel*>(QStringLiteral("font_info"))->text();

  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("not a font\n");
  file.close();
  window_->findChild<QPushButton*>(QStringLiteral("load_button"))->click();

  QCOMPARE(dialogs_->messages().size(), 1);
  QVERIFY2(dialogs_->messages().front().text.startsWith(
               QStringLiteral("Cannot load the glyphs of soon-broken.ttf: ")),
           qPrintable(dialogs_->messages().front().text));
  QCOMPARE(column(3), kNames);
  QCOMPARE(window_->findChild<QLabel*>(QStringLiteral("font_info"))->text(), summary);
  QCOMPARE(window_->checkedRows().size(), 1);
}

// A load that failed has shown nothing: the next time the Export tab opens
// it tries again, and once the file is a font again it fills the table.
void TestExportTab::failed_load_is_tried_again_on_the_next_visit() {
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  const QString path = write_font(QStringLiteral("mended.ttf"), small_font());
  tabs->setCurrentIndex(1);
  choose(path);
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write("not a font\n");
  file.close();

  tabs->setCurrentIndex(0);
  QCOMPARE(dialogs_->messages().size(), 1);
  QCOMPARE(model_->rowCount(), 0);
  QCOMPARE(window_->renderFontPath(), QString());
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(0);
  QCOMPARE(dialogs_->messages().size(), 2);  // tried again, and told again

  write_font(QStringLiteral("mended.ttf"), small_font());
  tabs->setCurrentIndex(1);
  tabs->setCurrentIndex(0);
  QCOMPARE(column(3), kNames);
  QCOMPARE(window_->renderFontPath(), path);
  QCOMPARE(dialogs_->messages().size(), 2);
}

void TestExportTab::rows_follow_the_file_as_the_load_finds_it_data() {
  QTest::addColumn<bool>("chosen_on_export_tab");
  QTest::newRow("Load Glyphs after the file was rewritten") << true;
  QTest::newRow("Export tab opened after the file was rewritten") << false;
}

// A file rewritten between choosing it and loading it (by the Convert tab,
// say, or the font editor it came from): the rows, their images and the win
// metrics the images are scaled by all come from the file the load read,
// and only that font stays in memory.
void TestExportTab::rows_follow_the_file_as_the_load_finds_it() {
  QFETCH(bool, chosen_on_export_tab);
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  const QString path = write_font(QStringLiteral("rewritten-before-load.ttf"), small_font());
  if (!chosen_on_export_tab) tabs->setCurrentIndex(1);
  choose(path);
  const std::weak_ptr<const glyphkiln::Font> earlier = window_->currentFont();

  glyphkiln::test::FontSpec rewritten = small_font();
  rewritten.os2->win_ascent = 2000;
  rewritten.os2->win_descent = 500;
  rewritten.os2->typo_ascender = 900;
  rewritten.glyphs[1].advance = 900;
  write_font(QStringLiteral("rewritten-before-load.ttf"), rewritten);
  if (chosen_on_export_tab)
    window_->findChild<QPushButton*>(QStringLiteral("load_button"))->click();
  else
    tabs->setCurrentIndex(0);

  QCOMPARE(model_->rowCount(), 4);
  for (int row = 0; row < 4; ++row) {
    const QModelIndex icon = model_->index(row, 1);
    QCOMPARE(icon.data(CustomRole_ascender).toInt(), 2000);
    QCOMPARE(icon.data(CustomRole_descender).toInt(), -500);
  }
  QCOMPARE(model_->index(1, 1).data(CustomRole_width).toInt(), 900);
  QVERIFY(model_->index(1, 1).data().toString().contains(
      QStringLiteral("viewBox=\"0 -900 900 1100\"")));
  QCOMPARE(window_->currentFont()->os2()->win->ascent, 2000);
  QVERIFY2(earlier.expired(), "the font opened before the load is still held");
  QVERIFY(dialogs_->messages().isEmpty());
}

void TestExportTab::checked_rows_follow_the_boxes_in_checking_order() {
  choose(small_font_path_);
  toggle_check(2);
  toggle_check(1);
  toggle_check(2);  // unchecked
  toggle_check(2);  // checked again: one entry, now last
  QCOMPARE(model_->index(2, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Checked});

  const QList<CheckedEntry> expected{{1, QStringLiteral("0x41"), kMappedGlyphSvg},
                                     {2, QStringLiteral("0x4e00"), kMappedGlyphSvg}};
  QCOMPARE(window_->checkedRows(), expected);

  toggle_check(1);
  toggle_check(2);
  QCOMPARE(window_->checkedRows(), QList<CheckedEntry>{});
}

void TestExportTab::export_writes_checked_glyphs_in_checking_order() {
  choose(small_font_path_);
  for (int row : {3, 1, 2}) toggle_check(row);
  QTemporaryDir out;
  dialogs_->answer_folder_dialog(out.path());
  window_->findChild<QPushButton*>(QStringLiteral("export_button"))->click();

  QCOMPARE(dialogs_->file_dialogs().size(), 2);
  QCOMPARE(dialogs_->file_dialogs().last().caption, QStringLiteral("Select Directory"));
  QCOMPARE(dialogs_->file_dialogs().last().file_mode, QFileDialog::Directory);
  const QStringList expected{QStringLiteral("2-0x41.svg"), QStringLiteral("3-0x4e00.svg"),
                             QStringLiteral("4-0x42.svg")};
  QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
  for (const QString& name : expected) {
    QFile file(out.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), kMappedGlyphSvg.toUtf8());
  }
  QTRY_COMPARE(opener_calls(), QStringList{out.path()});
}

// The entry keeps the document it was checked with: a font rewritten on disk
// afterwards (by the Convert tab, say) does not change what is exported.
void TestExportTab::export_keeps_the_document_seen_when_checking() {
  const QString path = write_font(QStringLiteral("rewritten.ttf"), small_font());
  choose(path);
  toggle_check(1);
  glyphkiln::test::FontSpec wider = small_font();
  wider.glyphs[1].advance = 900;
  write_font(QStringLiteral("rewritten.ttf"), wider);

  QTemporaryDir out;
  dialogs_->answer_folder_dialog(out.path());
  window_->saveFiles();
  QFile file(out.filePath(QStringLiteral("2-0x41.svg")));
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), kMappedGlyphSvg.toUtf8());
}

void TestExportTab::export_with_nothing_checked_still_opens_the_folder() {
  choose(small_font_path_);
  QTemporaryDir out;
  dialogs_->answer_folder_dialog(out.path());
  window_->findChild<QPushButton*>(QStringLiteral("export_button"))->click();
  QVERIFY(dialogs_->all_answers_used());
  QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
  QTRY_COMPARE(opener_calls(), QStringList{out.path()});
}

void TestExportTab::cancelled_export_writes_and_opens_nothing() {
  choose(small_font_path_);
  toggle_check(1);
  dialogs_->cancel_next_dialog();
  window_->findChild<QPushButton*>(QStringLiteral("export_button"))->click();
  QVERIFY(dialogs_->all_answers_used());
  QCOMPARE(opener_->opened_once_done(), QStringList{});
}

void TestExportTab::failed_write_stops_the_export_and_names_the_file() {
  choose(small_font_path_);
  for (int row : {3, 1, 2}) toggle_check(row);
  QTemporaryDir out;
  // A folder where the second file should go: it cannot be written.
  QVERIFY(QDir(out.path()).mkdir(QStringLiteral("2-0x41.svg")));
  dialogs_->answer_folder_dialog(out.path());
  window_->saveFiles();

  QCOMPARE(dialogs_->messages().size(), 1);
  QVERIFY2(
      dialogs_->messages().front().text.startsWith(QStringLiteral("Cannot write 2-0x41.svg: ")),
      qPrintable(dialogs_->messages().front().text));
  // The first file stays; the third was never begun.
  QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("4-0x42.svg")});
  QCOMPARE(opener_->opened_once_done(), QStringList{});
}

void TestExportTab::reload_empties_the_checked_list() {
  choose(small_font_path_);
  toggle_check(1);
  toggle_check(3);
  QCOMPARE(window_->checkedRows().size(), 2);
  window_->findChild<QPushButton*>(QStringLiteral("load_button"))->click();
  QCOMPARE(window_->checkedRows(), QList<CheckedEntry>{});
  QCOMPARE(model_->index(1, 0).data(Qt::CheckStateRole).toInt(), int{Qt::Unchecked});

  // Nothing of the earlier load is exported.
  QTemporaryDir out;
  dialogs_->answer_folder_dialog(out.path());
  window_->saveFiles();
  QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{});
}

// What "Export Selected Glyphs" writes now, into a fresh folder.
QStringList TestExportTab::exported_files() {
  QTemporaryDir out;
  dialogs_->answer_folder_dialog(out.path());
  window_->saveFiles();
  return QDir(out.path()).entryList(QDir::Files);
}

void TestExportTab::new_font_not_loaded_leaves_nothing_of_the_old_data() {
  QTest::addColumn<int>("tab");         // current while the second font is chosen
  QTest::addColumn<QString>("second");  // empty: the small font again
  QTest::addColumn<bool>("emptied");
  QTest::addColumn<int>("rows_on_export");  // after switching to the Export tab
  const QString large = glyphkiln::test::kDejaVuSans.path();
  QTest::newRow("large font with the Export tab current: emptied") << 0 << large << true << 0;
  QTest::newRow("large font with the Filter tab current: emptied") << 1 << large << true << 0;
  QTest::newRow("small font with the Convert tab current: emptied, filled on Export")
      << 2 << QStringLiteral("other") << true << 2;
  QTest::newRow("the file the table shows, with the Base64 tab current: kept, one copy held")
      << 3 << QString() << false << 4;
}

// Rows, summary and checked glyphs of one font under a label naming another
// would export the old glyphs under the new file's name.
void TestExportTab::new_font_not_loaded_leaves_nothing_of_the_old() {
  QFETCH(int, tab);
  QFETCH(QString, second);
  QFETCH(bool, emptied);
  QFETCH(int, rows_on_export);
  if (second == QStringLiteral("other"))
    second = write_font(QStringLiteral("other.ttf"), glyphkiln::test::simple_font({{U'x', "x"}}));
  if (second.isEmpty()) second = small_font_path_;
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  auto* info = window_->findChild<QLabel*>(QStringLiteral("font_info"));
  choose(small_font_path_);
  toggle_check(1);
  const QString summary = info->text();

  tabs->setCurrentIndex(tab);
  QSignalSpy loads(model_, &QAbstractItemModel::rowsInserted);
  const glyphkiln::FontPtr shown = window_->currentFont();
  choose(second);
  QCOMPARE(model_->rowCount(), emptied ? 0 : 4);
  // The table kept, the font its rows draw from is the one held: a second
  // opening of the same file would be a second decoded copy.
  if (!emptied) QCOMPARE(window_->currentFont(), shown);
  QCOMPARE(info->text(), emptied ? QString() : summary);
  QCOMPARE(window_->checkedRows().size(), emptied ? 0 : 1);
  QCOMPARE(exported_files(), emptied ? QStringList{} : QStringList{QStringLiteral("2-0x41.svg")});

  tabs->setCurrentIndex(0);
  QCOMPARE(model_->rowCount(), rows_on_export);
  if (!emptied) QVERIFY2(loads.isEmpty(), "the table was loaded again");
}

// The table emptied for a large file counts as showing no file: choosing the
// earlier small file again on another tab, the Export tab fills it.
void TestExportTab::table_emptied_for_a_large_font_fills_again_for_the_shown_one() {
  auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tabs"));
  choose(small_font_path_);
  choose(glyphkiln::test::kDejaVuSans.path());
  QCOMPARE(model_->rowCount(), 0);
  tabs->setCurrentIndex(1);
  choose(small_font_path_);
  tabs->setCurrentIndex(0);
  QCOMPARE(column(3), kNames);
}

// DejaVu's licence alone is some 40 lines at the sidebar's width; a built
// font with a longer one shows the fault the area mends: text cut off.
void TestExportTab::long_summary_scrolls_and_can_be_copied() {
  glyphkiln::test::FontSpec spec = small_font();
  std::string licence;
  for (int line = 1; line <= 80; ++line) licence += "Licence line " + std::to_string(line) + ". ";
  licence += "The end.";
  spec.names.push_back({3, 1, 0x409, 13, licence, std::nullopt});
  choose(write_font(QStringLiteral("long-licence.ttf"), spec));
  QCoreApplication::processEvents();

  auto* info = window_->findChild<QLabel*>(QStringLiteral("font_info"));
  auto* area = qobject_cast<QScrollArea*>(info->parentWidget()->parentWidget());
  QVERIFY(area != nullptr);
  QVERIFY(area->verticalScrollBar()->maximum() > 0);
  auto* donation = window_->findChild<QLabel*>(QStringLiteral("donation_link"));
  const QRect sidebar = donation->parentWidget()->rect();
  QVERIFY2(sidebar.contains(donation->geometry()), "the donation link is pushed out of view");
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  QVERIFY(info->visibleRegion().boundingRect().bottom() >= info->height() - 1);

  QVERIFY(info->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
  QTextDocument shown;
  shown.setHtml(info->text());
  info->setFocus();
  info->setSelection(0, shown.characterCount() - 1);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(info, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  QCOMPARE(copied, info->selectedText().replace(QChar::LineSeparator, u'\n'));
  QVERIFY(copied.contains(QStringLiteral("\nLicense: Licence line 1. ")));
  QVERIFY(copied.contains(QStringLiteral("The end.\nWeight: 400\n")));
}

void TestExportTab::short_summary_is_shown_whole_with_the_link_below() {
  choose(small_font_path_);
  auto* info = window_->findChild<QLabel*>(QStringLiteral("font_info"));
  auto* area = qobject_cast<QScrollArea*>(info->parentWidget()->parentWidget());
  QVERIFY(area != nullptr);
  // The layout settles over a round or two of events, as the area learns
  // its width.
  QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
  auto* donation = window_->findChild<QLabel*>(QStringLiteral("donation_link"));
  const int gap = donation->geometry().top() - area->geometry().bottom();
  QVERIFY2(gap >= 0 && gap < 20, qPrintable(QStringLiteral("gap of %1 pixels").arg(gap)));
}

void TestExportTab::copy_key_copies_the_current_cell_text() {
  choose(small_font_path_);
  QClipboard* clipboard = QGuiApplication::clipboard();
  table_->setFocus();
  const struct {
    int column;
    QString expected;
  } cases[] = {{1, kMappedGlyphSvg},
               {2, QStringLiteral("0x4e00")},
               {3, QStringLiteral("uni4E00")},
               {0, QStringLiteral("left alone")}};
  for (const auto& copy : cases) {
    clipboard->setText(QStringLiteral("left alone"));
    table_->setCurrentIndex(model_->index(copy.column == 1 ? 1 : 2, copy.column));
    QTest::keyClick(table_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), copy.expected);
  }
}

// Tab moves from widget to widget: out of the table to the button below it,
// not from cell to cell through every row; the arrow keys move in the table.
void TestExportTab::tab_leaves_the_table_for_the_next_widget() {
  choose(small_font_path_);
  window_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(window_));
  table_->setFocus();
  table_->setCurrentIndex(model_->index(1, 1));
  QTest::keyClick(table_, Qt::Key_Down);
  QCOMPARE(table_->currentIndex(), model_->index(2, 1));
  QTest::keyClick(table_, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(),
           window_->findChild<QPushButton*>(QStringLiteral("export_button")));
  QCOMPARE(table_->currentIndex(), model_->index(2, 1));
}

QTEST_MAIN(TestExportTab)
#include "tst_export_tab.moc"
