#pragma once
// The Export tab's search field: finds glyphs in the loaded table by what a
// user types (a character, a code point, part of a glyph or Unicode name, see
// find_glyphs), selects them one after another with Enter and says where it
// is ("3 of 120", "No match"). It only selects rows: it never loads the table
// and never touches the check boxes.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "font.h"

class QLabel;
class QLineEdit;
class QTableView;

class GlyphSearchBox : public QWidget {
  Q_OBJECT

 public:
  GlyphSearchBox(QTableView* table, QWidget* parent);

  // The font whose glyphs the table now shows, row N glyph N, or none when
  // the table is empty. A query already typed is run again, and only the
  // label follows: a load selects nothing.
  void set_font(glyphkiln::FontPtr font);

 private:
  void search();
  std::vector<std::uint32_t> find(const QString& query) const;
  void select_next();
  void select_row(int row);
  void show_status();

  QTableView* table_;
  QLineEdit* field_;
  QLabel* status_;
  glyphkiln::FontPtr font_;
  std::vector<std::uint32_t> matches_;  // glyph IDs, which are the rows
};
