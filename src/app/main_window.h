#pragma once
// The one window. Its methods live in one file per room: main_window.cpp
// (frame, menus, font choice), export_tab.cpp, filter_tab.cpp,
// convert_tab.cpp, base64_tab.cpp and web_tab.cpp.

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <optional>

#include "font.h"
#include "glyph_record.h"

class Base64View;
class WebTab;
struct SitePages;
class GlyphSearchBox;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QTextEdit;

// The win metrics that every Icon cell of one load scales its image by,
// worked out once from the font the load opened.
struct WinMetrics {
  int ascender = 0;   // usWinAscent
  int descender = 0;  // -usWinDescent
};

// A checked glyph as it was when its box was checked.
struct CheckedEntry {
  int row = 0;
  QString unicode;  // the Unicode cell's text
  QString svg;      // the glyph's SVG document
  friend bool operator==(const CheckedEntry&, const CheckedEntry&) = default;
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow();

  // 0 Export, 1 Filter, 2 Convert, 3 Base64, 4 Web.
  int get_current_tab_index() const;

  // File size in bytes: above it the path label warns "size is large"; below
  // it a fresh selection loads the glyph table at once. Exactly this size
  // gets neither.
  static constexpr qint64 large_file_threshold = 314276;

  // Read-only views of the window's state, for tests and tools.
  const QString& fontPath() const { return font_path; }
  std::optional<std::uint32_t> fontFace() const { return font_face; }
  const QString& renderFontPath() const { return render_font_path; }
  const glyphkiln::FontPtr& currentFont() const { return font; }
  const QList<CheckedEntry>& checkedRows() const { return checked_rows; }

 public slots:
  void openFileDialog();
  // The one way in for a font, shared by the file dialog, a drop on the
  // window and a path given on the command line.
  void select_font(const QString& path);
  void show_website();
  void open_documentation();
  void show_about();

  // Export tab
  void render_data();
  void load_font_glyph();
  void tab_changed(int index);
  void on_item_changed(QStandardItem* item);
  void saveFiles();

  // Filter, Convert and Base64 tabs
  void save_files_sub();
  void on_convert_click();
  void onGetBase64();
  void onCopyBase64();
  void onCopyFontFace();

  // Web tab
  void make_web_kit();
  void copy_web_kit_css();
  void open_web_kit_preview();

 protected:
  // One local file dropped anywhere on the window is chosen as from the
  // dialog; anything else dropped is refused with a message.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void initUI();
  void initMenu();
  void initFirstUI();
  void initTwoUI();
  void initThreeUI();
  void initBase64UI();
  void initWebUI();
  // The Web tab's family list and plan for the chosen font, made when the
  // tab is in view and the font is not the one they show.
  void refresh_web_tab();
  void show_web_plan();
  // The plan a worker made, shown when it is the one the tab waits for.
  void show_made_web_plan();
  // No kit made yet for the font the tab shows.
  void forget_web_kit();
  // The Web tab's fallback choice, when the user picks row `row`.
  void choose_web_fallback(int row);
  // The fallback face and font-family stack shown for the tab's face.
  void show_web_fallback();
  // The Web tab's site: pages whose characters the kit is limited to or
  // led by, chosen as files or as a folder, and the choice in force.
  void choose_site_pages(bool folder);
  void show_site_pages(std::shared_ptr<const SitePages> site);
  // The preload lines of the last kit's pages, and one page's lines.
  void show_preload_pages();
  void show_preload_links(int row);

  // The font guard: true when a font has been chosen; otherwise tells the
  // user "You need to choose a font first" and returns false.
  bool font_guard();
  // The chosen font, or face of a collection, as every tab names it.
  glyphkiln::FontSource font_source() const { return {font_path, font_face}; }
  // The font at `source`, or nothing after telling the user why not, with
  // `what` ("Cannot open %1") given the file's name.
  static glyphkiln::FontPtr open_font(const glyphkiln::FontSource& source, const QString& what);
  // A font a selection opened: for a collection, with the face picked and
  // the name the path label shows after the path.
  struct ChosenFont {
    glyphkiln::FontPtr font;
    std::optional<std::uint32_t> face;
    QString face_name;
  };
  std::optional<ChosenFont> open_chosen_font(const QString& path);
  void open_dropped(const QList<QUrl>& urls);

  // The Export tab's rule for a fresh selection of a file of `size` bytes.
  void load_after_selection(qint64 size);
  void add_row(const glyphkiln::GlyphRecord& element, const WinMetrics& metrics);
  // Empties the glyph table and what hangs on its rows: the checked glyphs
  // and the font the rows kept alive.
  void clear_glyphs();
  // Whether the glyph table was last filled for the chosen font (and face).
  bool table_shows_chosen_font() const {
    return render_font_path == font_path && render_font_face == font_face;
  }

  // The chosen file, and the one font the window holds open from it: opened
  // by the selection, then replaced by each glyph-table load with the font
  // that load opened, which is the font every row draws from.
  QString font_path;
  // Which face of the collection at font_path; none for a single font.
  std::optional<std::uint32_t> font_face;
  // The chosen font as the path label names it: the path, and after it the
  // name of the face of a collection.
  QString font_title;
  glyphkiln::FontPtr font;
  // The font_path the glyph table was last filled for; empty again once a
  // new font that is not loaded at once has emptied it. With it the face,
  // for another face of the same collection is another font.
  QString render_font_path;
  std::optional<std::uint32_t> render_font_face;
  QWidget* central_widget = nullptr;
  QPushButton* button = nullptr;
  QLabel* filePath = nullptr;
  QTabWidget* tabs = nullptr;

  QStandardItemModel* model = nullptr;
  QTableView* table_view = nullptr;
  QList<CheckedEntry> checked_rows;
  QLabel* font_info = nullptr;
  GlyphSearchBox* glyph_search = nullptr;

  QTextEdit* tab2_text_edit = nullptr;
  QComboBox* tab3_comboBox = nullptr;
  Base64View* base64_text_edit = nullptr;
  QLabel* base64_note = nullptr;
  WebTab* web_tab = nullptr;  // its widgets and state, owned by the window (web_tab.cpp)
  // Which font the Base64 text was made from, as the label beside it says:
  // the text stays when another font is chosen. Empty path: none yet.
  glyphkiln::FontSource base64_source{QString()};
  QString base64_title;
  QLabel* base64_source_label = nullptr;
};
