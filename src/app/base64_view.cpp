#include "base64_view.h"

#include <QFontDatabase>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The display's form of the text: a line separator (a break inside a
// paragraph) every kLineLength characters and a paragraph break every
// kLinesPerParagraph lines. A paragraph of one line each would cost the
// document 288,000 blocks for a CJK face, and three times the time.
QString display_text(const QString& text) {
  constexpr qsizetype kParagraph =
      qsizetype{Base64View::kLineLength} * Base64View::kLinesPerParagraph;
  QString display;
  display.reserve(text.size() + text.size() / Base64View::kLineLength + 1);
  for (qsizetype at = 0; at < text.size(); at += Base64View::kLineLength) {
    if (at > 0) display += at % kParagraph == 0 ? QChar(u'\n') : QChar(QChar::LineSeparator);
    display += QStringView(text).mid(at, Base64View::kLineLength);
  }
  return display;
}

QString one_line(QString text) {
  text.remove(u'\n');
  text.remove(QChar::LineSeparator);
  text.remove(QChar::ParagraphSeparator);
  return text;
}

}  // namespace

Base64View::Base64View(QWidget* parent) : QPlainTextEdit(parent) {
  // Fixed-width, so that the lines are of one length and 0/O, 1/l/I differ.
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Where the area is narrower than a line, Base64 has no word boundaries to
  // respect.
  setWordWrapMode(QTextOption::WrapAnywhere);
}

void Base64View::set_base64(const QString& text) {
  text_ = text;
  setPlainText(display_text(text));  // also leaves the document unmodified
}

QString Base64View::base64() const {
  if (!document()->isModified()) return text_;
  return one_line(toPlainText());
}

QMimeData* Base64View::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  const bool whole =
      cursor.selectionStart() == 0 && cursor.selectionEnd() == document()->characterCount() - 1;
  auto* mime = new QMimeData;
  mime->setText(whole ? base64() : one_line(cursor.selectedText()));
  return mime;
}
