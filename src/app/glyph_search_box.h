#pragma once
// The Export tab's search field: finds glyphs in the loaded table by what a
// user types (a character, a code point, part of a glyph or Unicode name, see
// find_glyphs), selects them one after another with Enter, best match first,
// and says where it is ("3 of 120", "No match"). It only selects rows: it
// never loads the table and never touches the check boxes.
//
// A query is run once the user stops typing, or presses Enter: on its way to
// "U+6C38" the text is "U" and then "U+6C", which are characters of their own
// (U+006C is "l"), and selecting each would make the table jump about.

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "find_glyphs.h"
#include "font.h"

class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

class GlyphSearchBox : public QWidget {
  Q_OBJECT

 public:
  GlyphSearchBox(QTableView* table, QWidget* parent);

  // The font whose glyphs the table now shows, row N glyph N, or none when
  // the table is empty. A query already typed is run again, and only the
  // label follows: a load selects nothing.
  void set_font(glyphkiln::FontPtr font);

  // How long the field waits after the last key before it searches: the
  // pause after which the toolkit's own type-ahead in a list starts afresh
  // (QApplication::keyboardInputInterval), so both read typing alike.
  static constexpr int kTypingPauseMs = 400;
  // Runs the query typed, if it has not run yet, as the pause or Enter would.
  void run_pending_search();
  bool search_pending() const;

 private:
  void text_changed();
  void enter_pressed();
  void search();
  glyphkiln::GlyphMatches find(const QString& query) const;
  void select_next();
  void select_row(int row);
  void show_status();

  QTableView* table_;
  QLineEdit* field_;
  QLabel* status_;
  QTimer* pause_;
  glyphkiln::FontPtr font_;
  glyphkiln::GlyphMatches matches_;  // glyph IDs, which are the rows
};
