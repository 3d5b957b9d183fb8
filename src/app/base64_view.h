#pragma once
// The Base64 tab's text area. A font's Base64 is one line of millions of
// characters, and a text edit lays a paragraph out whole before it shows any
// of it: "Get And Copy" on a 16 MB CJK face (21.9 M characters) took 10.4 s
// and 1.1 GB of memory with a QTextEdit, even one that wraps anywhere. This
// area shows the text in lines of 76 characters, 64 lines to a paragraph, so
// that only the paragraphs in view are ever laid out: 0.5 s and 260 MB for
// the whole process (bench_file_tools --only base64). It gives the text back
// as the one line it is: the Copy button, Ctrl+C and dragging all leave out
// the line breaks of the display, and those the user typed too, since a data
// address in a style sheet holds none.

#include <QPlainTextEdit>
#include <QString>

class Base64View : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit Base64View(QWidget* parent);

  // Replaces the content with `text`, one line of Base64 (or any text).
  void set_base64(const QString& text);
  // The content as one line: the text given, or the user's edit of it.
  QString base64() const;

  // Line breaks go after this many characters, and paragraph breaks after
  // this many lines: 76 as the `base64` command and MIME wrap, and 64 lines
  // as the piece of the text that one paragraph lays out at a time.
  static constexpr int kLineLength = 76;
  static constexpr int kLinesPerParagraph = 64;

 protected:
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // Kept as given, so that while the user has not edited the area the
  // whole text is copied as it came, without building it again.
  QString text_;
};
