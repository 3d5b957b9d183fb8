#include "glyph_search_box.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>

#include "find_glyphs.h"

namespace {

// A found row becomes current on its Icon cell, so that Ctrl+C in the table
// copies the found glyph's SVG document.
constexpr int kIconColumn = 1;
constexpr int kNameColumn = 3;

}  // namespace

GlyphSearchBox::GlyphSearchBox(QTableView* table, QWidget* parent)
    : QWidget(parent), table_(table) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("glyph_search"));
  field_->setPlaceholderText(tr("永, U+6C38 or a name"));
  field_->setToolTip(
      tr("Find a glyph by its character, its code point (U+6C38, 0x6c38 or 6C38), part of its "
         "glyph name or part of its Unicode name (snowman). Enter goes to the next one."));
  field_->setClearButtonEnabled(true);
  layout->addWidget(field_, 1);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("glyph_search_status"));
  status_->setStyleSheet(QStringLiteral("font-size: 12px;"));
  layout->addWidget(status_);

  connect(field_, &QLineEdit::textChanged, this, &GlyphSearchBox::search);
  connect(field_, &QLineEdit::returnPressed, this, &GlyphSearchBox::select_next);
  // Clicking a found row in the table shows where it lies among the matches.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &GlyphSearchBox::show_status);
}

void GlyphSearchBox::set_font(glyphkiln::FontPtr font) {
  font_ = std::move(font);
  matches_ = find(field_->text());
  show_status();
}

// The names are read from the rows, which hold them already. A copy kept
// here raised the peak memory of repeated loads of a CJK font by 16 MB (the
// heap could no longer give a freed font back), while reading 65,535 names
// from the rows costs a search about 5 ms.
std::vector<std::uint32_t> GlyphSearchBox::find(const QString& query) const {
  if (!font_ || query.isEmpty()) return {};
  const QAbstractItemModel* rows = table_->model();
  return glyphkiln::find_glyphs(
      *font_,
      [rows](std::uint32_t glyph) {
        return rows->index(static_cast<int>(glyph), kNameColumn).data().toString();
      },
      query);
}

// As in a browser's find: the first match at or after the current row, so
// that typing on keeps the place while it still matches.
void GlyphSearchBox::search() {
  matches_ = find(field_->text());
  if (!matches_.empty()) {
    const auto from = static_cast<std::uint32_t>(std::max(table_->currentIndex().row(), 0));
    const auto at = std::lower_bound(matches_.begin(), matches_.end(), from);
    select_row(static_cast<int>(at == matches_.end() ? matches_.front() : *at));
  }
  show_status();
}

// The match after the current row, wrapping from the last to the first.
void GlyphSearchBox::select_next() {
  if (matches_.empty()) return;
  const int current = table_->currentIndex().row();
  auto next = matches_.begin();
  if (current >= 0)
    next = std::upper_bound(matches_.begin(), matches_.end(), static_cast<std::uint32_t>(current));
  select_row(static_cast<int>(next == matches_.end() ? matches_.front() : *next));
}

void GlyphSearchBox::select_row(int row) {
  const QModelIndex icon = table_->model()->index(row, kIconColumn);
  table_->selectionModel()->setCurrentIndex(
      icon, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  table_->scrollTo(icon, QAbstractItemView::PositionAtCenter);
}

void GlyphSearchBox::show_status() {
  if (field_->text().isEmpty()) {
    status_->clear();
    return;
  }
  const auto count = static_cast<qsizetype>(matches_.size());
  if (count == 0) {
    status_->setText(tr("No match"));
    return;
  }
  const int current = table_->currentIndex().row();
  const auto at = current < 0 ? matches_.end()
                              : std::lower_bound(matches_.begin(), matches_.end(),
                                                 static_cast<std::uint32_t>(current));
  if (at != matches_.end() && *at == static_cast<std::uint32_t>(current))
    status_->setText(tr("%1 of %2").arg(at - matches_.begin() + 1).arg(count));
  else
    status_->setText(count == 1 ? tr("1 match") : tr("%1 matches").arg(count));
}
