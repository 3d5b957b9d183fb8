// The Export tab: the glyph table with its images, the sidebar, the rule that
// decides when the table is filled, the checked glyphs and their SVG export.
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QStringConverter>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include "build_settings.h"
#include "container.h"
#include "custom_widget_delegate.h"
#include "desktop.h"
#include "get_font_info.h"
#include "get_unicode_glyphs.h"
#include "glyph_search_box.h"
#include "main_window.h"
#include "save_as_svg.h"

namespace {

constexpr int kCheckColumn = 0;
constexpr int kIconColumn = 1;
constexpr int kUnicodeColumn = 2;

// The cells of the glyph table. A CJK font has some 65,000 glyphs, so a row
// must cost little to make and to keep: each cell answers what it has in
// common with its column (flags, the initial check state) from code, and
// stores nothing in the item's role list until something is set on it (the
// user's check). A value set on a cell still wins over the answer from code.
class GlyphCell : public QStandardItem {
 public:
  QVariant data(int role) const override {
    QVariant stored = QStandardItem::data(role);
    if (stored.isValid()) return stored;
    return cell_data(role);
  }

 protected:
  // QStandardItem keeps its flags under this role and reads them through
  // data(), so flags() and the model see what cell_data() gives for it.
  static constexpr int kFlagsRole = Qt::UserRole - 1;
  // The toolkit's default flags less editing: no cell is editable.
  static constexpr Qt::ItemFlags kFlags =
      Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;

  virtual QVariant cell_data(int role) const {
    return role == kFlagsRole ? QVariant(int{kFlags}) : QVariant();
  }
};

class CheckCell final : public GlyphCell {
 protected:
  QVariant cell_data(int role) const override {
    if (role == kFlagsRole) return int{kFlags | Qt::ItemIsUserCheckable};
    if (role == Qt::CheckStateRole) return int{Qt::Unchecked};
    return {};
  }
};

class TextCell final : public GlyphCell {
 public:
  explicit TextCell(QString text) : text_(std::move(text)) {}

 protected:
  QVariant cell_data(int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) return text_;
    return GlyphCell::cell_data(role);
  }

 private:
  QString text_;
};

// The Icon cell holds the glyph handle and builds the glyph's document each
// time it is asked for it (painted, copied, checked): the documents of a CJK
// font add up to ~50 MB of text and most of a second of outline drawing,
// while a user looks at a screenful of them.
class IconCell final : public GlyphCell {
 public:
  IconCell(glyphkiln::GlyphHandle glyph, const WinMetrics& metrics)
      : glyph_(std::move(glyph)), metrics_(metrics) {}

 protected:
  QVariant cell_data(int role) const override {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole: {
        const std::string document = glyphkiln::glyph_svg_document(glyph_);
        return QString::fromLatin1(document.data(), static_cast<qsizetype>(document.size()));
      }
      case CustomRole_width:
        return int{glyph_.advance_width()};
      case CustomRole_ascender:
        return metrics_.ascender;
      case CustomRole_descender:
        return metrics_.descender;
      default:
        return GlyphCell::cell_data(role);
    }
  }

 private:
  glyphkiln::GlyphHandle glyph_;
  WinMetrics metrics_;
};

// Where the font has no win metrics (no OS/2 table, or one too short to hold
// them) or they add up to nothing, the hhea ascent and descent stand in, as
// they do for the glyph documents' view box: a box 0 high would leave every
// Icon cell of the font empty.
WinMetrics win_metrics(const glyphkiln::Font& font) {
  const auto& os2 = font.os2();
  if (os2 && os2->win && os2->win->ascent + os2->win->descent > 0)
    return {os2->win->ascent, -int{os2->win->descent}};
  return {font.hhea().ascent, font.hhea().descent};
}

// The summary's frame: as tall as the text at its width where the sidebar
// has room, so that the donation link follows right below it, and shorter,
// scrolling, where it has not (DejaVu's licence alone is some 40 lines).
class SummaryArea final : public QScrollArea {
 public:
  explicit SummaryArea(QLabel* summary, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(summary);
    // Scroll areas expand by default, and would take the room the stretch
    // below the link is for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }

  QSize sizeHint() const override {
    QSize hint = QScrollArea::sizeHint();
    hint.setHeight(widget()->heightForWidth(viewport()->width()));
    return hint;
  }

 protected:
  // New text in the label and a new width both change the height wanted.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) updateGeometry();
  }
};

// The glyph table's view. Its type-ahead is off on the Icon column, whose
// display text is the glyph's SVG document: matching a typed letter there
// built every row's document, some 176 ms a key on a 49,000-glyph font, and
// no document starts with a letter anyway. Tab leaves the table, as between
// any other widgets, rather than walking it cell by cell through 65,535 rows;
// the arrow keys move in it.
class GlyphTableView final : public QTableView {
 public:
  explicit GlyphTableView(QWidget* parent) : QTableView(parent) { setTabKeyNavigation(false); }

  void keyboardSearch(const QString& search) override {
    if (currentIndex().column() == kIconColumn) return;
    QTableView::keyboardSearch(search);
  }
};

QLabel* sidebar_label(const QString& rich_text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(rich_text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("font-size: 12px;"));
  return label;
}

QFrame* sunken_line(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QString export_file_name(const CheckedEntry& entry) {
  return QString::number(entry.row + 1) + u'-' + entry.unicode + QStringLiteral(".svg");
}

// In the system's encoding, like the selection lines, flushed so that it
// comes before anything the file manager prints.
void print_export(const QString& folder, const QList<CheckedEntry>& entries) {
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::System);
  out << QStringLiteral("Exporting to ") << folder << u':';
  for (const CheckedEntry& entry : entries) out << u' ' << export_file_name(entry);
  out << '\n';
  out.flush();
}

// The system's line ends (CRLF on Windows); written through write_file, which
// leaves either the whole new file or the old one, never half of it.
glyphkiln::Status write_svg(const QString& path, const QString& document) {
  QByteArray text = document.toUtf8();
#ifdef Q_OS_WIN
  text.replace("\n", "\r\n");
#endif
  return glyphkiln::write_file(
      path, glyphkiln::Bytes(reinterpret_cast<const std::uint8_t*>(text.constData()),
                             static_cast<std::size_t>(text.size())));
}

}  // namespace

void MainWindow::initFirstUI() {
  auto* page = new QWidget(tabs);
  auto* page_layout = new QVBoxLayout(page);
  auto* splitter = new QSplitter(Qt::Horizontal, page);
  page_layout->addWidget(splitter);

  auto* table_pane = new QWidget(splitter);
  auto* table_layout = new QVBoxLayout(table_pane);
  model = new QStandardItemModel(0, 4, this);
  model->setHorizontalHeaderLabels({tr("Check"), tr("Icon"), tr("Unicode"), tr("Name")});
  table_view = new GlyphTableView(table_pane);
  table_view->setObjectName(QStringLiteral("table_view"));
  table_view->setModel(model);
  table_view->verticalHeader()->setDefaultSectionSize(50);
  const int widths[] = {50, 60, 80, 120};
  for (int column = 0; column < 4; ++column) table_view->setColumnWidth(column, widths[column]);
  // Views do not own their delegates: the window does.
  table_view->setItemDelegateForColumn(kIconColumn, new custom_widget_delegate(this));
  table_layout->addWidget(table_view);
  auto* export_button = new QPushButton(tr("Export Selected Glyphs"), table_pane);
  export_button->setObjectName(QStringLiteral("export_button"));
  connect(export_button, &QPushButton::clicked, this, &MainWindow::saveFiles);
  table_layout->addWidget(export_button);

  checked_rows.clear();
  connect(model, &QStandardItemModel::itemChanged, this, &MainWindow::on_item_changed);

  auto* sidebar = new QWidget(splitter);
  auto* side_layout = new QVBoxLayout(sidebar);
  glyph_search = new GlyphSearchBox(table_view, sidebar);
  side_layout->addWidget(glyph_search);
  auto* load_button = new QPushButton(tr("Load Glyphs"), sidebar);
  load_button->setObjectName(QStringLiteral("load_button"));
  connect(load_button, &QPushButton::clicked, this, &MainWindow::load_font_glyph);
  side_layout->addWidget(load_button);
  QLabel* load_hint = sidebar_label(
      tr("If the file size is large, it will not be obtained automatically. You need to click "
         "<b>Load Glyphs</b> to obtain the glyphs. For example, Chinese fonts will take more "
         "time to draw, which may take more than 1 minute."),
      QStringLiteral("load_hint"), sidebar);
  load_hint->setFixedWidth(162);
  side_layout->addWidget(load_hint);
  side_layout->addWidget(sunken_line(sidebar));
  QLabel* copy_hint = sidebar_label(
      tr("Select the icon and press <b>Command+C</b> or <b>Ctrl+C</b> to copy the svg string"),
      QStringLiteral("copy_hint"), sidebar);
  copy_hint->setFixedWidth(162);
  side_layout->addWidget(copy_hint);
  side_layout->addWidget(sunken_line(sidebar));
  font_info = sidebar_label(QString(), QStringLiteral("font_info"), sidebar);
  // A name or licence worth quoting can be selected and copied.
  font_info->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  side_layout->addWidget(new SummaryArea(font_info, sidebar));
  auto* donation = new QLabel(
      QStringLiteral("<a href=\"%1\">%2</a>")
          .arg(QString::fromUtf8(glyphkiln::settings::kDonationUrl), tr("Buy Me A Coffee")),
      sidebar);
  donation->setObjectName(QStringLiteral("donation_link"));
  donation->setOpenExternalLinks(true);
  donation->setWordWrap(true);
  side_layout->addWidget(donation);
  side_layout->addStretch();

  tabs->addTab(page, tr("Export"));
}

// The load opens the file as it is now, and everything the table shows comes
// from that one font: the rows, their images and the win metrics they are
// scaled by, so a file rewritten since it was chosen is shown as it now is,
// consistently. The font then replaces the one the selection opened, which
// goes with the old rows: one decoded copy stays in memory. Everything that
// can fail happens before the table is touched, so a file that is no longer
// a readable font leaves the table and the checked glyphs as they were, and
// a load that failed counts as not done: the next visit to the tab tries it
// again.
void MainWindow::render_data() {
  glyphkiln::FontPtr opened = open_font(font_source(), tr("Cannot load the glyphs of %1"));
  if (!opened) return;
  render_font_path = font_path;
  render_font_face = font_face;
  font_info->setText(glyphkiln::summary_text(glyphkiln::get_font_info(*opened)));

  clear_glyphs();
  font = std::move(opened);
  const WinMetrics metrics = win_metrics(*font);
  for (const glyphkiln::GlyphRecord& record : glyphkiln::get_unicode_glyphs(font))
    add_row(record, metrics);
  glyph_search->set_font(font);
}

// A whole row at once: appendRow announces one insertion, while placing the
// items one by one into an empty row costs a change notice per cell and is
// some 60 times slower on a large font.
void MainWindow::add_row(const glyphkiln::GlyphRecord& element, const WinMetrics& metrics) {
  model->appendRow({new CheckCell, new IconCell(element.glyph, metrics),
                    new TextCell(element.unicode.value_or(QStringLiteral("None"))),
                    new TextCell(element.name)});
}

void MainWindow::clear_glyphs() {
  model->removeRows(0, model->rowCount());
  // The rows the entries point at are gone; keeping them would export glyphs
  // no longer shown as checked, perhaps of another font.
  checked_rows.clear();
  glyph_search->set_font(nullptr);
}

void MainWindow::load_font_glyph() {
  if (!font_guard()) return;
  render_data();
}

// A new file that is not loaded now (a large one, or another tab current)
// must not leave the previous file's rows, summary and checked glyphs under
// a label naming it: "Export Selected Glyphs" would write the old glyphs
// under the new file's name. The table is emptied and counts as showing no
// file, so that opening the Export tab fills it where the file is small.
// The very file the table shows, chosen again, keeps it as it is; a load
// that fails leaves the table showing no file.
void MainWindow::load_after_selection(qint64 size) {
  if (get_current_tab_index() == 0 && size < large_file_threshold) render_data();
  if (table_shows_chosen_font()) return;
  clear_glyphs();
  font_info->clear();
  render_font_path.clear();
  render_font_face.reset();
}

void MainWindow::tab_changed(int index) {
  if (index != 0 || font_path.isEmpty() || table_shows_chosen_font()) return;
  if (QFileInfo(font_path).size() < large_file_threshold) render_data();
}

void MainWindow::on_item_changed(QStandardItem* item) {
  if (item->column() != kCheckColumn) return;
  const int row = item->row();
  const QStandardItem* unicode = model->item(row, kUnicodeColumn);
  const QStandardItem* icon = model->item(row, kIconColumn);
  const CheckedEntry entry{row, unicode ? unicode->text() : QString(),
                           icon ? icon->data(Qt::DisplayRole).toString() : QString()};
  if (item->checkState() == Qt::Checked) {
    if (!checked_rows.contains(entry)) checked_rows.append(entry);
  } else {
    checked_rows.removeOne(entry);
  }
}

void MainWindow::saveFiles() {
  if (!font_guard()) return;
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Select Directory"));
  if (folder.isEmpty()) return;

  print_export(folder, checked_rows);
  for (const CheckedEntry& entry : checked_rows) {
    const QString path = folder + u'/' + export_file_name(entry);
    if (const glyphkiln::Status written = write_svg(path, entry.svg); !written) {
      show_message_box(failure_message(tr("Cannot write %1").arg(QFileInfo(path).fileName()),
                                       QString::fromStdString(written.reason())));
      return;
    }
  }
  open_directory(folder);
}
