#include "custom_widget_delegate.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>

QRect glyph_icon_rect(const QRect& cell, int advance_width, int ascender, int descender) {
  const int m = std::min(cell.width(), cell.height()) - 6;
  const int glyph_height = ascender - descender;
  if (m <= 0 || glyph_height == 0) return {};

  // In double, the ratio first and the product truncated: the sizes are then
  // the same on every platform to the pixel (single precision, or rounding
  // instead of truncating, moves some images by one pixel).
  const double ratio = static_cast<double>(advance_width) / glyph_height;
  int fit_width = m;
  int fit_height = m;
  if (advance_width > glyph_height)
    fit_height = static_cast<int>(m / ratio);
  else
    fit_width = static_cast<int>(m * ratio);
  if (fit_width <= 0 || fit_height <= 0) return {};

  return {cell.x() + (cell.width() - fit_width) / 2, cell.y() + (cell.height() - fit_height) / 2,
          fit_width, fit_height};
}

custom_widget_delegate::custom_widget_delegate(QObject* parent) : QStyledItemDelegate(parent) {}

void custom_widget_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  if (index.column() != 1) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QString document = index.data(Qt::DisplayRole).toString();
  if (document.isEmpty()) return;

  const QRect target = glyph_icon_rect(option.rect, index.data(CustomRole_width).toInt(),
                                       index.data(CustomRole_ascender).toInt(),
                                       index.data(CustomRole_descender).toInt());
  if (target.isEmpty()) return;

  // Device pixel ratio 1 whatever the screen: the image has the cell's pixel
  // size in logical units, so it looks the same on every display.
  QPixmap pixmap(target.size());
  pixmap.setDevicePixelRatio(1.0);
  pixmap.fill(Qt::transparent);
  {
    QSvgRenderer renderer(document.toUtf8());
    QPainter image_painter(&pixmap);
    // The renderer's default aspect-ratio mode stretches the view box over the
    // whole image, which the fit above has already given the glyph's shape.
    renderer.render(&image_painter, QRectF(QPointF(0, 0), QSizeF(target.size())));
  }
  painter->drawPixmap(target.topLeft(), pixmap);
}
