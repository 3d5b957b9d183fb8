// The Icon column's painting: where the glyph image goes in a cell, checked
// on what the delegate really draws, and one drawn cell pixel by pixel.
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

#include "custom_widget_delegate.h"

namespace {

// A document whose outline fills its whole view box from the left edge to
// `filled` percent of its width: the drawn pixels then show exactly where
// the image was placed and how the document was stretched over it.
QString box_document(int filled_percent) {
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 -800 1000 1000\">\n"
             "    <g transform=\"scale(1, -1)\">\n"
             "        <path d=\"M0 -200L0 800L%1 800L%1 -200Z\"/>\n"
             "    </g>\n"
             "</svg>\n")
      .arg(filled_percent * 10);
}

// Paints one Icon cell at `cell` into a transparent canvas and gives it.
QImage paint_icon_cell(const QRect& cell, const QString& document, int width, int ascender,
                       int descender, bool selected = false) {
  QStandardItemModel model(1, 2);
  QStandardItem* item = new QStandardItem(document);
  item->setData(width, CustomRole_width);
  item->setData(ascender, CustomRole_ascender);
  item->setData(descender, CustomRole_descender);
  model.setItem(0, 1, item);

  QImage canvas(120, 120, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  QStyleOptionViewItem option;
  option.rect = cell;
  option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
  custom_widget_delegate delegate;
  delegate.paint(&painter, option, model.index(0, 1));
  return canvas;
}

QRect drawn_area(const QImage& image) {
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) area |= QRect(x, y, 1, 1);
  return area;
}

}  // namespace

class TestDelegate : public QObject {
  Q_OBJECT

 private slots:
  void image_is_fitted_and_centred_data();
  void image_is_fitted_and_centred();
  void drawn_cell_is_the_stretched_glyph_and_nothing_else_data();
  void drawn_cell_is_the_stretched_glyph_and_nothing_else();
  void other_columns_are_painted_by_the_base_delegate();
};

void TestDelegate::image_is_fitted_and_centred_data() {
  QTest::addColumn<QRect>("cell");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("win_ascent");
  QTest::addColumn<int>("win_descent");
  QTest::addColumn<QRect>("image");

  const QRect cell(0, 0, 60, 50);
  QTest::newRow("narrow glyph: m 44, 22 x 44 at (19, 3)")
      << cell << 500 << 800 << 200 << QRect(19, 3, 22, 44);
  QTest::newRow("wide glyph: 44 x 22 at (8, 14)")
      << cell << 2000 << 800 << 200 << QRect(8, 14, 44, 22);
  QTest::newRow("square glyph: 44 x 44 at (8, 3)")
      << cell << 1000 << 800 << 200 << QRect(8, 3, 44, 44);
  QTest::newRow("cell as the table passes it: m 43, 21 x 43 at x+19, y+3")
      << QRect(10, 30, 59, 49) << 500 << 800 << 200 << QRect(29, 33, 21, 43);
  QTest::newRow("wide glyph in the table's cell: 43 x 21, truncated")
      << QRect(10, 30, 59, 49) << 2000 << 800 << 200 << QRect(18, 44, 43, 21);
  QTest::newRow("zero-width mark: nothing") << cell << 0 << 800 << 200 << QRect();
  QTest::newRow("win ascent + descent 0: nothing") << cell << 500 << 0 << 0 << QRect();
  QTest::newRow("smaller side 6: nothing") << QRect(0, 0, 60, 6) << 1000 << 800 << 200 << QRect();
  QTest::newRow("smaller side 7: a single pixel")
      << QRect(0, 0, 7, 50) << 1000 << 800 << 200 << QRect(3, 24, 1, 1);
  QTest::newRow("smaller side 7, narrow glyph: rounds to nothing")
      << QRect(0, 0, 7, 50) << 500 << 800 << 200 << QRect();
}

// The pure placement and what paint() really draws must agree.
void TestDelegate::image_is_fitted_and_centred() {
  QFETCH(QRect, cell);
  QFETCH(int, width);
  QFETCH(int, win_ascent);
  QFETCH(int, win_descent);
  QFETCH(QRect, image);

  QCOMPARE(glyph_icon_rect(cell, width, win_ascent, -win_descent), image);
  const QImage canvas = paint_icon_cell(cell, box_document(100), width, win_ascent, -win_descent);
  QCOMPARE(drawn_area(canvas), image);
}

void TestDelegate::drawn_cell_is_the_stretched_glyph_and_nothing_else_data() {
  QTest::addColumn<bool>("selected");
  QTest::newRow("plain cell") << false;
  QTest::newRow("selected cell: no highlight, focus frame or text") << true;
}

// A square glyph in a 60 x 50 cell is a 44 x 44 image at (8, 3); its
// outline fills the left half of the view box, so the left 22 columns of the
// image are black and everything else stays transparent.
void TestDelegate::drawn_cell_is_the_stretched_glyph_and_nothing_else() {
  QFETCH(bool, selected);
  const QImage canvas =
      paint_icon_cell(QRect(0, 0, 60, 50), box_document(50), 1000, 800, -200, selected);
  const QRect black(8, 3, 22, 44);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 70; ++x) {
      const QRgb expected = black.contains(x, y) ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0);
      if (canvas.pixel(x, y) != expected)
        QFAIL(qPrintable(
            QStringLiteral("pixel (%1, %2) is #%3").arg(x).arg(y).arg(canvas.pixel(x, y), 8, 16)));
    }
  }
}

void TestDelegate::other_columns_are_painted_by_the_base_delegate() {
  QStandardItemModel model(1, 3);
  model.setItem(0, 2, new QStandardItem(QStringLiteral("0x4e00")));
  QImage canvas(120, 60, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  {
    QPainter painter(&canvas);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 80, 50);
    option.state = QStyle::State_Enabled;
    custom_widget_delegate().paint(&painter, option, model.index(0, 2));
  }
  QVERIFY(!drawn_area(canvas).isEmpty());  // the text, drawn by QStyledItemDelegate
}

QTEST_MAIN(TestDelegate)
#include "tst_delegate.moc"
