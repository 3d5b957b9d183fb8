#include "glyph_search_box.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

// A found row becomes current on its Icon cell, so that Ctrl+C in the table
// copies the found glyph's SVG document (the table turns its type-ahead off
// on that column, which would build every row's document).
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

  pause_ = new QTimer(this);
  pause_->setObjectName(QStringLiteral("glyph_search_pause"));
  pause_->setSingleShot(true);
  pause_->setInterval(kTypingPauseMs);
  connect(pause_, &QTimer::timeout, this, &GlyphSearchBox::search);
  connect(field_, &QLineEdit::textChanged, this, &GlyphSearchBox::text_changed);
  connect(field_, &QLineEdit::returnPressed, this, &GlyphSearchBox::enter_pressed);
  // Clicking a found row in the table shows where it lies among the matches.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &GlyphSearchBox::show_status);
}

void GlyphSearchBox::set_font(glyphkiln::FontPtr font) {
  font_ = std::move(font);
  matches_ = find(field_->text());
  show_status();
}

// An emptied field has nothing to wait for: its label goes at once.
void GlyphSearchBox::text_changed() {
  if (field_->text().isEmpty()) {
    pause_->stop();
    search();
    return;
  }
  pause_->start();
}

void GlyphSearchBox::run_pending_search() {
  if (!pause_->isActive()) return;
  pause_->stop();
  search();
}

bool GlyphSearchBox::search_pending() const {
  return pause_->isActive();
}

// Enter on a query still waiting runs it: its best match is the one to go to.
void GlyphSearchBox::enter_pressed() {
  if (pause_->isActive())
    run_pending_search();
  else
    select_next();
}

// The names are read from the rows, which hold them already. A copy kept
// here raised the peak memory of repeated loads of a CJK font by 16 MB (the
// heap could no longer give a freed font back), while reading 65,535 names
// from the rows costs a search about 5 ms.
glyphkiln::GlyphMatches GlyphSearchBox::find(const QString& query) const {
  if (!font_ || query.isEmpty()) return {};
  const QAbstractItemModel* rows = table_->model();
  return glyphkiln::find_glyphs(
      *font_,
      [rows](std::uint32_t glyph) {
        return rows->index(static_cast<int>(glyph), kNameColumn).data().toString();
      },
      query);
}

// A match of the whole query is the one meant, the exact one first ("Aacute"
// over "aacute"). Without one, as in a browser's find: the first match at or after the current row, so that
// a query typed on keeps the place while it still matches.
void GlyphSearchBox::search() {
  matches_ = find(field_->text());
  const std::vector<std::uint32_t>& glyphs = matches_.glyphs;
  if (!glyphs.empty() && matches_.whole > 0) {
    select_row(static_cast<int>(glyphs.front()));
  } else if (!glyphs.empty()) {
    const auto from = static_cast<std::uint32_t>(std::max(table_->currentIndex().row(), 0));
    const auto at = std::lower_bound(glyphs.begin(), glyphs.end(), from);
    select_row(static_cast<int>(at == glyphs.end() ? glyphs.front() : *at));
  }
  show_status();
}

// The match after the current one, best first, wrapping from the last to
// the first. From a row that is no match, the next match below it.
void GlyphSearchBox::select_next() {
  const std::vector<std::uint32_t>& glyphs = matches_.glyphs;
  if (glyphs.empty()) return;
  const int current = table_->currentIndex().row();
  const auto at = std::find(glyphs.begin(), glyphs.end(), static_cast<std::uint32_t>(current));
  if (current >= 0 && at != glyphs.end()) {
    select_row(static_cast<int>(at + 1 == glyphs.end() ? glyphs.front() : *(at + 1)));
    return;
  }
  std::optional<std::uint32_t> below;
  for (const std::uint32_t glyph : glyphs)
    if (static_cast<int>(glyph) > current && (!below || glyph < *below)) below = glyph;
  select_row(static_cast<int>(below.value_or(glyphs.front())));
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
  const std::vector<std::uint32_t>& glyphs = matches_.glyphs;
  const auto count = static_cast<qsizetype>(glyphs.size());
  if (count == 0) {
    status_->setText(tr("No match"));
    return;
  }
  const int current = table_->currentIndex().row();
  const auto at = current < 0 ? glyphs.end()
                              : std::find(glyphs.begin(), glyphs.end(),
                                          static_cast<std::uint32_t>(current));
  if (at != glyphs.end())
    status_->setText(tr("%1 of %2").arg(at - glyphs.begin() + 1).arg(count));
  else
    status_->setText(count == 1 ? tr("1 match") : tr("%1 matches").arg(count));
}
