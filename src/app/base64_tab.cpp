// The Base64 tab: the font file as Base64 text, shown and copied.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QTextDocument>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

#include "base64_view.h"
#include "build_settings.h"
#include "busy_task.h"
#include "desktop.h"
#include "embedded_font_face.h"
#include "font_to_base64.h"
#include "main_window.h"

namespace {

// Showing the text takes the user-interface thread some 0.3 s for the 21.9 M
// characters of a 16 MB CJK face (see Base64View); only a text about twice
// as long takes long enough to be worth the busy dialog.
constexpr qsizetype kBusyShowChars = 40'000'000;

// Above this a font inside a style sheet costs every page that includes the
// sheet more than a whole page of text and pictures often does, and the
// user is told so.
constexpr std::size_t kEmbedNoteBytes = 100'000;

}  // namespace

void MainWindow::initBase64UI() {
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  auto* get = new QPushButton(tr("Get And Copy"), page);
  get->setObjectName(QStringLiteral("base64_get_button"));
  auto* get_row = new QHBoxLayout;
  layout->addLayout(get_row);
  get_row->addWidget(get);
  auto* copy_rule = new QPushButton(tr("Copy As @font-face"), page);
  copy_rule->setObjectName(QStringLiteral("base64_font_face_button"));
  get_row->addWidget(copy_rule);
  base64_source_label = new QLabel(page);
  base64_source_label->setObjectName(QStringLiteral("base64_source"));
  base64_source_label->setTextFormat(Qt::PlainText);  // a path is never markup
  base64_source_label->setWordWrap(true);
  layout->addWidget(base64_source_label);
  base64_text_edit = new Base64View(page);
  base64_text_edit->setObjectName(QStringLiteral("base64_text_edit"));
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
  base64_note = new QLabel(page);
  base64_note->setObjectName(QStringLiteral("base64_note"));
  base64_note->setWordWrap(true);
  base64_note->setTextFormat(Qt::PlainText);
  layout->addWidget(base64_note);
  connect(copy_rule, &QPushButton::clicked, this, &MainWindow::onCopyFontFace);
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
  // Showing the text belongs to the user-interface thread; the busy state
  // shows meanwhile where it takes long.
  std::optional<glyphkiln::BusyScope> busy;
  if (text->size() > kBusyShowChars) busy.emplace(this, tr("Showing the Base64 text…"));
  base64_text_edit->set_base64(*text);
  base64_source = font_source();
  base64_title = font_title;
  base64_source_label->setText(tr("Base64 of %1").arg(base64_title));
  onCopyBase64();
}

// The area's copy gives the one line, without the line breaks it shows. An
// empty area selects nothing, and copy() then leaves the clipboard as it was.
// The text stays when another font is chosen, so a copy of it then says
// whose it is: pasted into a style sheet for the chosen font, it would
// silently be another font.
void MainWindow::onCopyBase64() {
  base64_text_edit->selectAll();
  base64_text_edit->copy();
  const bool of_chosen_font = base64_source.path == font_path && base64_source.face == font_face;
  if (base64_source.path.isEmpty() || of_chosen_font || base64_text_edit->document()->isEmpty())
    return;
  show_message_box(tr("Copied the Base64 text of %1, which is not the chosen font %2. "
                      "Get And Copy makes the text of the chosen font.")
                       .arg(base64_title, font_title));
}

// One rule a style sheet can take as it is; the descriptors and its text
// are the web kit's own (font_face_css).
void MainWindow::onCopyFontFace() {
  if (!font_guard()) return;
  const glyphkiln::Result<glyphkiln::EmbeddedFontFace> rule = glyphkiln::run_busy(
      this, tr("Reading the font…"),
      [source = font_source(), font = font] { return glyphkiln::embedded_font_face(source, *font); });
  if (!rule) {
    show_message_box(failure_message(tr("Cannot read %1").arg(QDir::toNativeSeparators(font_path)),
                                     QString::fromStdString(rule.reason())));
    return;
  }
  QApplication::clipboard()->setText(rule->css);
  base64_note->setText(
      rule->font_bytes > kEmbedNoteBytes
          ? tr("Copied the @font-face rule. The font is %1 KB: embedding it makes every page "
               "that includes the style sheet that much heavier. The Web tab slices it instead, "
               "so that a page loads only the characters it uses.")
                .arg(rule->font_bytes / 1000)
          : tr("Copied the @font-face rule."));
}
