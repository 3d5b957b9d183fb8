// The Base64 tab: the font file as Base64 text, shown and copied.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>
#include <optional>

#include "build_settings.h"
#include "busy_task.h"
#include "desktop.h"
#include "font_to_base64.h"
#include "main_window.h"

namespace {

// Below this many characters the text area lays the text out in well under
// a tenth of a second, so no busy dialog is worth showing.
constexpr qsizetype kBusyLayoutChars = 500'000;

// What setPlainText() does, less one pass over the text. A paragraph's layout
// data (glyphs and break attributes, some 40 bytes a character) is freed as
// soon as the paragraph is laid out, and placing the cursor right after
// builds it again in full: for one paragraph of 5.4 M characters that second
// pass costs a third of the whole. Keeping it cached through the insertion
// saves the pass; turning the cache off again lets the next relayout (a
// resize) free it, so nothing stays held.
void show_plain_text(QTextEdit* area, const QString& text) {
  area->clear();  // also empties the undo history, as setPlainText() does
  QTextDocument* document = area->document();
  QTextLayout* layout = document->firstBlock().layout();
  layout->setCacheEnabled(true);
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor(document).insertText(text);
  document->setUndoRedoEnabled(undo);
  layout->setCacheEnabled(false);
}

}  // namespace

void MainWindow::initBase64UI() {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  auto* get = new QPushButton(tr("Get And Copy"), page);
  get->setObjectName(QStringLiteral("base64_get_button"));
  layout->addWidget(get);
  base64_text_edit = new QTextEdit(page);
  base64_text_edit->setObjectName(QStringLiteral("base64_text_edit"));
  // The text is one paragraph of millions of characters, and laying it out
  // is what "Get And Copy" costs. Base64 has no word boundaries to respect,
  // so wrapping anywhere still wraps at the widget's width while skipping the
  // search for them; and a scroll bar that is always there keeps its arrival
  // from narrowing the area and laying the whole paragraph out again (see
  // show_plain_text for the last pass saved).
  base64_text_edit->setWordWrapMode(QTextOption::WrapAnywhere);
  base64_text_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(base64_text_edit);
  auto* copy = new QPushButton(tr("Copy"), page);
  copy->setObjectName(QStringLiteral("base64_copy_button"));
  layout->addWidget(copy);
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(QLatin1String(glyphkiln::settings::kBase64ArticleUrl),
                                   tr("How to implement Base64 strings in CSS?")),
                          page);
  link->setObjectName(QStringLiteral("base64_link"));
  link->setOpenExternalLinks(true);
  link->setWordWrap(true);
  layout->addWidget(link);
  connect(get, &QPushButton::clicked, this, &MainWindow::onGetBase64);
  connect(copy, &QPushButton::clicked, this, &MainWindow::onCopyBase64);
  tabs->addTab(page, tr("Base64"));
}

void MainWindow::onGetBase64() {
  if (!font_guard()) return;
  const glyphkiln::Result<QString> text =
      glyphkiln::run_busy(this, tr("Reading the font…"),
                          [source = font_source()] { return glyphkiln::font_to_base64(source); });
  if (!text) {
    show_message_box(failure_message(tr("Cannot read %1").arg(QDir::toNativeSeparators(font_path)),
                                     QString::fromStdString(text.reason())));
    return;
  }
  // Laying out one line of millions of characters is the slow part, and it
  // belongs to the user-interface thread; the busy state shows meanwhile.
  std::optional<glyphkiln::BusyScope> busy;
  if (text->size() > kBusyLayoutChars) busy.emplace(this, tr("Showing the Base64 text…"));
  show_plain_text(base64_text_edit, *text);
  onCopyBase64();
}

void MainWindow::onCopyBase64() {
  // An empty area selects nothing, and copy() then leaves the clipboard as it was.
  base64_text_edit->selectAll();
  base64_text_edit->copy();
}
