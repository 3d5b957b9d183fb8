#pragma once
// Draws the glyph table's Icon column: the cell's SVG document rendered as a
// small image, fitted into the cell by the glyph's proportions and centred.

#include <QRect>
#include <QStyledItemDelegate>

// Item data roles on an Icon cell.
inline constexpr int CustomRole_width = Qt::UserRole + 1;      // advance width
inline constexpr int CustomRole_ascender = Qt::UserRole + 2;   // usWinAscent
inline constexpr int CustomRole_descender = Qt::UserRole + 3;  // -usWinDescent

// Where the glyph image of a cell goes, in the cell's coordinates: a box of
// m x m (m = the cell's smaller side less 6) shrunk on one side to the ratio
// of the advance width to the win height, centred in the cell. Empty when
// there is nothing to draw: a zero-width glyph, a cell too small, or a font
// whose win ascent and descent add up to 0.
QRect glyph_icon_rect(const QRect& cell, int advance_width, int ascender, int descender);

class custom_widget_delegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit custom_widget_delegate(QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};
