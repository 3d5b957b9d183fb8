// The Web tab and the Base64 tab's "Copy As @font-face" on the real window,
// offscreen, with dialogs answered by the dialog driver and a fake
// "xdg-open" on PATH. The kit the window makes is compared with what
// glyphkiln-kit makes from the command line; the copied rule is read back
// by fontTools and set by headless Chromium beside the font file itself.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "child_process.h"
#include "data_size.h"
#include "debian_fonts.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_face_css.h"
#include "main_window.h"
#include "web_fonts.h"

using glyphkiln::test::DebianFont;
using glyphkiln::test::DialogDriver;
using glyphkiln::test::FakeOpener;

namespace {

const QString kToolDir = QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR);
const QString kKitTool = QStringLiteral(GLYPHKILN_KIT_TOOL);
const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kNeedFont = QStringLiteral("You need to choose a font first");

constexpr DebianFont kDejaVuBold{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                 "fonts-dejavu-core"};
constexpr DebianFont kDejaVuSerif{"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                  "fonts-dejavu-core"};
constexpr DebianFont kDejaVuExtraLightWoff2{
    "/usr/share/fonts/woff2/dejavu/DejaVuSans-ExtraLight.woff2", "fonts-dejavu-web"};
constexpr DebianFont kNotoCjk{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                              "fonts-noto-cjk"};
constexpr int kNotoSansCjkSc = 2;  // the face of the collection named "Noto Sans CJK SC"

constexpr int kWebTab = 4;
constexpr int kBase64Tab = 3;

using glyphkiln::test::kChromium;
using glyphkiln::test::Run;
using glyphkiln::test::run_program;

// How many slices glyphkiln-kit makes of `font` with `options`: the total
// of its first progress line. The kit is stopped there; the count is all
// this needs, and the whole Noto face would take a minute to make.
int kit_slice_count(const QStringList& font_and_options) {
  QTemporaryDir folder;
  QProcess kit;
  kit.setReadChannel(QProcess::StandardError);  // where the progress lines go
  kit.start(kKitTool, font_and_options + QStringList{QStringLiteral("--output-dir=") + folder.path(),
                                                     QStringLiteral("--progress")});
  static const QRegularExpression progress(QStringLiteral("progress \\d+/(\\d+)"));
  QByteArray errors;
  int total = -1;
  while (total < 0 && kit.waitForReadyRead(120'000)) {
    errors += kit.readAllStandardError();
    const QRegularExpressionMatch match = progress.match(QString::fromUtf8(errors));
    if (match.hasMatch()) total = match.captured(1).toInt();
  }
  kit.kill();
  kit.waitForFinished(10'000);
  return total;
}

QByteArray read_all(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under `folder`, by its path relative to it, with its bytes.
// The manifest lists the kit's files in the order the slices were finished
// on the cores, which differs from run to run; that list is sorted here.
QMap<QString, QByteArray> files_under(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files.insert(QDir(folder).relativeFilePath(path), read_all(path));
  }
  for (const QString& manifest_name : files.keys().filter(QStringLiteral(".glyphkiln-kit.json"))) {
    QJsonObject manifest = QJsonDocument::fromJson(files[manifest_name]).object();
    QStringList listed;
    for (const QJsonValue file : manifest[QStringLiteral("files")].toArray()) listed << file.toString();
    listed.sort();
    manifest[QStringLiteral("files")] = QJsonArray::fromStringList(listed);
    files[manifest_name] = QJsonDocument(manifest).toJson();
  }
  return files;
}

// The url("...") addresses of a style sheet.
QStringList css_urls(const QString& css) {
  static const QRegularExpression url(QStringLiteral("url\\(\"([^\"]*)\"\\)"));
  QStringList urls;
  for (const QRegularExpressionMatch& match : url.globalMatch(css)) urls << match.captured(1);
  return urls;
}

// Every CSS file of the folder names files that are there, and every font
// file in fonts/ is named by one of them.
QString kit_folder_problem(const QString& folder) {
  QSet<QString> named;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.css")}, QDir::Files)) {
    for (const QString& url : css_urls(QString::fromUtf8(read_all(folder + u'/' + name)))) {
      if (!QFile::exists(folder + u'/' + url)) return name + QStringLiteral(" names the missing ") + url;
      named.insert(url);
    }
  }
  for (const QString& name : QDir(folder + QStringLiteral("/fonts")).entryList(QDir::Files | QDir::Hidden))
    if (!named.contains(QStringLiteral("fonts/") + name))
      return QStringLiteral("fonts/") + name + QStringLiteral(" is named by no CSS");
  return {};
}

// What fontTools reads of a font that the rule's descriptors come from.
QJsonObject descriptor_facts(const QString& path, int face) {
  static const char* script = R"(
import json, sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))
name = f["name"]
family = name.getDebugName(16) or name.getDebugName(1)
os2 = f["OS/2"]
print(json.dumps({"family": family, "weight": os2.usWeightClass,
                  "italic": bool(os2.fsSelection & 1), "width": os2.usWidthClass,
                  "postscript": name.getDebugName(6), "mapped": len(f.getBestCmap())}))
)";
  const Run facts = run_program(kPython, {QStringLiteral("-c"), QString::fromLatin1(script), path,
                                  QString::number(face)});
  if (facts.exit_code != 0) qWarning("fontTools: %s", facts.err.constData());
  return QJsonDocument::fromJson(facts.out).object();
}

// How many code points a unicode-range value covers.
qsizetype range_size(const QString& ranges) {
  qsizetype count = 0;
  for (const QString& range : ranges.split(QStringLiteral(", "))) {
    const QStringList ends = range.mid(2).split(u'-');
    count += ends.value(1, ends[0]).toInt(nullptr, 16) - ends[0].toInt(nullptr, 16) + 1;
  }
  return count;
}

QString descriptor(const QString& rule, const QString& name) {
  static const QRegularExpression line(QStringLiteral("^\\s*([a-z-]+): (.*);$"),
                                       QRegularExpression::MultilineOption);
  for (const QRegularExpressionMatch& match : line.globalMatch(rule))
    if (match.captured(1) == name) return match.captured(2);
  return {};
}

// Headless Chromium's screenshot of a page on the disk, with a profile of
// its own so nothing is cached from an earlier page.
QImage screenshot(const QString& page) {
  const QString png = page + QStringLiteral(".png");
  const Run shot = glyphkiln::test::headless_chromium(
      {QStringLiteral("--screenshot=") + png}, QUrl::fromLocalFile(page).toString(), 10'000);
  if (shot.exit_code != 0) qWarning("chromium: %s", shot.err.right(1000).constData());
  return QImage(png).convertToFormat(QImage::Format_RGB32);
}

qsizetype differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  qsizetype count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return count;
}

qsizetype inked_pixels(const QImage& image) {
  qsizetype inked = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) inked += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  return inked;
}

}  // namespace

class TestWebTab : public QObject {
  Q_OBJECT

 public slots:
  // The desktop's URL opener, for the file: addresses the window opens.
  void record_url(const QUrl& url) { recorded_ << url; }

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void buttons_need_a_font_data();
  void buttons_need_a_font();
  void plan_has_the_slices_the_kit_makes_data();
  void plan_has_the_slices_the_kit_makes();
  void family_list_holds_each_style_of_the_family_once();
  void family_scan_reads_the_small_tables_only_data();
  void family_scan_reads_the_small_tables_only();
  void kit_from_the_window_is_the_commands_kit();
  void fallback_choice_is_the_kits_data();
  void fallback_choice_is_the_kits();
  void kit_failure_is_told_once_data();
  void kit_failure_is_told_once();
  void file_in_the_way_is_told_in_the_kits_words();
  void cancel_leaves_the_cleanup_to_the_kit_data();
  void cancel_leaves_the_cleanup_to_the_kit();
  void kit_url_at_a_base_data();
  void kit_url_at_a_base();
  void kit_css_at_a_base_moves_only_the_kits_own_addresses();
  void site_choice_reaches_the_kits_command_data();
  void site_choice_reaches_the_kits_command();
  void pages_that_cannot_be_read_leave_the_choice_in_force();
  void preload_lines_of_the_chosen_page_data();
  void preload_lines_of_the_chosen_page();
  void kit_led_by_a_site_shows_each_pages_preload_lines();
  void copied_css_holds_where_the_kit_is_served_data();
  void copied_css_holds_where_the_kit_is_served();
  void sizes_read_the_same_in_the_preview_the_summary_and_the_tab();
  void font_face_rule_holds_the_font_and_its_descriptors_data();
  void font_face_rule_holds_the_font_and_its_descriptors();
  void copied_rules_set_text_as_the_font_files_do();

 private:
  void choose(const QString& path, int face = -1);
  // Until the Web tab shows the plan it asked for last.
  void wait_for_plan() {
    QTRY_VERIFY_WITH_TIMEOUT(
        find<QLabel>("web_plan_summary")->text() != QStringLiteral("Planning…"), 120'000);
  }
  template <class T>
  T* find(const char* name) const {
    T* widget = window_->findChild<T*>(QLatin1String(name));
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
  }
  QString copied_rule(const QString& path, int face = -1);
  // Pages chosen through the Site button's menu: files, or a folder.
  void choose_site(const QString& path, bool folder);
  // A stand-in glyphkiln-kit, first on PATH after the fake opener, that
  // keeps its arguments and writes `preload` (when not empty) where the
  // kit writes the preload file of DejaVu Sans's kit.
  QStringList arguments_of_stand_in_kit(const QByteArray& preload, const QString& folder);

  QTemporaryDir scratch_;
  FakeOpener* opener_ = nullptr;
  MainWindow* window_ = nullptr;
  DialogDriver* dialogs_ = nullptr;
  QList<QUrl> recorded_;
};

void TestWebTab::initTestCase() {
  QVERIFY(scratch_.isValid());
  // What the window remembers goes to the scratch folder, never to the
  // user's own settings.
  QCoreApplication::setOrganizationName(QStringLiteral("glyphkiln-tests"));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     scratch_.filePath(QStringLiteral("settings")));
  QVERIFY2(QSettings().fileName().startsWith(scratch_.path()), qPrintable(QSettings().fileName()));
  REQUIRE_DEBIAN_FONTS(glyphkiln::test::kDejaVuSans, glyphkiln::test::kDejaVuSansWoff,
                       glyphkiln::test::kDejaVuSansWoff2, glyphkiln::test::kCantarell, kDejaVuBold,
                       kDejaVuSerif, kDejaVuExtraLightWoff2, kNotoCjk);
  QVERIFY2(QFile::exists(kKitTool), qPrintable(kKitTool + " is not built"));
}

void TestWebTab::init() {
  opener_ = new FakeOpener(kToolDir);
  QApplication::clipboard()->setText(QStringLiteral("sentinel"));
  dialogs_ = new DialogDriver;
  window_ = new MainWindow;
  window_->show();
  window_->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(kWebTab);
}

void TestWebTab::cleanup() {
  QVERIFY2(dialogs_->all_answers_used(), "a queued answer was not used");
  QVERIFY2(dialogs_->unanswered().isEmpty(), "a dialog went unanswered");
  delete window_;
  delete dialogs_;
  delete opener_;
}

void TestWebTab::choose(const QString& path, int face) {
  if (face >= 0) dialogs_->answer_face_dialog(face);
  window_->select_font(path);
  QCOMPARE(window_->fontPath(), path);
  dialogs_->clear();
}

QString TestWebTab::copied_rule(const QString& path, int face) {
  window_->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(kBase64Tab);
  choose(path, face);
  find<QPushButton>("base64_font_face_button")->click();
  return QApplication::clipboard()->text();
}

void TestWebTab::choose_site(const QString& path, bool folder) {
  if (folder)
    dialogs_->answer_folder_dialog(path);
  else
    dialogs_->answer_file_dialog(path);
  find<QAction>(folder ? "web_site_folder" : "web_site_files")->trigger();
}

QStringList TestWebTab::arguments_of_stand_in_kit(const QByteArray& preload,
                                                  const QString& folder) {
  QTemporaryDir bin;
  const QString stand_in = bin.filePath(QStringLiteral("glyphkiln-kit"));
  QFile script(stand_in);
  if (!script.open(QIODevice::WriteOnly)) return {};
  script.write(
      "#!/bin/sh\n"
      "for a; do case \"$a\" in --output-dir=*) dir=\"${a#--output-dir=}\";; esac; done\n"
      "printf '%s\\0' \"$@\" > \"$0.arguments\"\n"
      "if [ -f \"$0.preload\" ]; then cp \"$0.preload\" \"$dir/dejavu-sans.preload.json\"; fi\n"
      "echo \"glyphkiln-kit: wrote 1 font files (1 kB; smallest 1 kB, largest 1 kB) to $dir\"\n"
      "echo 'glyphkiln-kit: preload lines for 2 pages in dejavu-sans.preload.json'\n");
  script.close();
  script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  if (!preload.isEmpty()) {
    QFile fixture(stand_in + QStringLiteral(".preload"));
    if (!fixture.open(QIODevice::WriteOnly) || fixture.write(preload) != preload.size()) return {};
  }
  opener_->set_then_on_path(bin.path());
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  opener_->set_then_on_path(kToolDir);
  QStringList arguments =
      QString::fromUtf8(read_all(stand_in + QStringLiteral(".arguments"))).split(QLatin1Char('\0'));
  arguments.removeLast();  // after the last NUL
  return arguments;
}

void TestWebTab::buttons_need_a_font_data() {
  QTest::addColumn<QString>("button");
  QTest::newRow("Web, Make Web Kit") << "web_make_button";
  QTest::newRow("Base64, Copy As @font-face") << "base64_font_face_button";
}

void TestWebTab::buttons_need_a_font() {
  QFETCH(QString, button);
  find<QPushButton>(button.toLatin1().constData())->click();
  QCOMPARE(dialogs_->message_texts(), QStringList{kNeedFont});
  QVERIFY(dialogs_->file_dialogs().isEmpty());
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("sentinel"));
  QVERIFY(!find<QPushButton>("web_copy_css_button")->isEnabled());
  QVERIFY(!find<QPushButton>("web_preview_button")->isEnabled());
}

void TestWebTab::plan_has_the_slices_the_kit_makes_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<int>("slicing");  // the combo box's row
  QTest::addColumn<QString>("kit_slicing");
  QTest::addColumn<QString>("summary_start");  // what the summary says of the slicing
  QTest::addColumn<bool>("strict");
  const QString dejavu = glyphkiln::test::kDejaVuSans.path();
  QTest::newRow("DejaVu Sans by script: one slice per script")
      << dejavu << -1 << 2 << "script" << " slices (by script)" << false;
  QTest::newRow("DejaVu Sans in one file: one slice")
      << dejavu << -1 << 1 << "none" << "1 slice (one file)" << false;
  QTest::newRow("Noto Sans CJK SC, automatic: by frequency")
      << kNotoCjk.path() << kNotoSansCjkSc << 0 << "auto" << "" << false;
  // Open Sans kerns its Greek and Cyrillic letters with the Latin slice's
  // quotation marks: kept together, they make one slice with it.
  QTest::newRow("Open Sans by script, keeping together what the font sets together")
      << QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf") << -1 << 2 << "script"
      << " slices (by script)" << true;
}

void TestWebTab::plan_has_the_slices_the_kit_makes() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(int, slicing);
  QFETCH(QString, kit_slicing);
  QFETCH(QString, summary_start);
  QFETCH(bool, strict);
  choose(font, face);
  // The plan is made on a worker: the window goes on meanwhile, the table
  // waiting for it. A plan asked for before the slicing changed is not
  // shown (for DejaVu Sans "automatic" is one file, for its MATH table, not
  // by script).
  auto* plan = find<QTreeWidget>("web_plan");
  QCOMPARE(find<QLabel>("web_plan_summary")->text(), QStringLiteral("Planning…"));
  QCOMPARE(plan->topLevelItemCount(), 0);
  find<QComboBox>("web_slicing")->setCurrentIndex(slicing);
  if (strict) {
    wait_for_plan();
    find<QCheckBox>("web_strict")->setChecked(true);
  }
  wait_for_plan();
  QStringList kit_arguments{font, QStringLiteral("--slicing=") + kit_slicing};
  if (strict) kit_arguments << QStringLiteral("--strict");
  if (face >= 0) kit_arguments << QStringLiteral("--face-index=%1").arg(face);
  QCOMPARE(plan->topLevelItemCount(), kit_slice_count(kit_arguments));
  const QString summary = find<QLabel>("web_plan_summary")->text();
  // The count itself is the kit's, compared above.
  QVERIFY2(summary.contains(summary_start), qPrintable(summary));
  if (face >= 0) QVERIFY2(summary.contains(QStringLiteral("(by frequency)")), qPrintable(summary));
  // Beside a strict plan's size, the default's; without it, the pairs the
  // cut gives up.
  QCOMPARE(summary.contains(QStringLiteral("without keeping pairs together")), strict);
  if (!strict && slicing == 2)
    QVERIFY2(summary.contains(QStringLiteral("Given up: ")), qPrintable(summary));

  // Each row: a label, how many characters, their ranges, a sample of them.
  int characters = 0;
  for (int row = 0; row < plan->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = plan->topLevelItem(row);
    QVERIFY(!item->text(0).isEmpty());
    QVERIFY(item->text(1).toInt() > 0);
    characters += item->text(1).toInt();
    QVERIFY2(item->text(2).startsWith(QStringLiteral("U+")), qPrintable(item->text(2)));
    QVERIFY(!item->text(3).isEmpty());
    const QString ranges = item->toolTip(2).isEmpty() ? item->text(2) : item->toolTip(2);
    QCOMPARE(range_size(ranges), item->text(1).toInt());
  }
  // Every character the font maps is some slice's own, counted once in the
  // summary; a slice may declare a mark or joiner another slice owns too.
  const int mapped = descriptor_facts(font, std::max(face, 0))[QStringLiteral("mapped")].toInt();
  QVERIFY2(summary.contains(QStringLiteral(" of %1 characters").arg(mapped)), qPrintable(summary));
  QVERIFY(characters >= mapped);
}

// DejaVu Sans in three containers, its Bold, and a font of another family.
void TestWebTab::family_list_holds_each_style_of_the_family_once() {
  const QString folder = scratch_.filePath(QStringLiteral("family"));
  QVERIFY(QDir().mkpath(folder));
  for (const QString& source :
       {glyphkiln::test::kDejaVuSans.path(), glyphkiln::test::kDejaVuSansWoff.path(),
        glyphkiln::test::kDejaVuSansWoff2.path(), kDejaVuBold.path(), kDejaVuSerif.path()})
    QVERIFY(QFile::copy(source, folder + u'/' + QFileInfo(source).fileName()));
  QFile(folder + QStringLiteral("/notes.ttf")).open(QIODevice::WriteOnly);  // not a font

  const auto listed = [&] {
    QStringList rows;
    auto* styles = find<QListWidget>("web_styles");
    for (int row = 0; row < styles->count(); ++row) {
      const QListWidgetItem* item = styles->item(row);
      rows << item->text() + (item->checkState() == Qt::Checked ? " [x]" : " [ ]") +
                  (item->flags() & Qt::ItemIsUserCheckable ? "" : " fixed");
    }
    return rows;
  };
  choose(folder + QStringLiteral("/DejaVuSans.woff2"));
  QCOMPARE(listed(), (QStringList{"Book — DejaVuSans.woff2 [x] fixed",
                                  "Bold — DejaVuSans-Bold.ttf [ ]"}));
  choose(folder + QStringLiteral("/DejaVuSans.woff"));
  QCOMPARE(listed(), (QStringList{"Book — DejaVuSans.woff [x] fixed",
                                  "Bold — DejaVuSans-Bold.ttf [ ]"}));
  choose(folder + QStringLiteral("/DejaVuSans-Bold.ttf"));
  QCOMPARE(listed(), (QStringList{"Bold — DejaVuSans-Bold.ttf [x] fixed",
                                  "Book — DejaVuSans.ttf [ ]"}));
  QCOMPARE(find<QLineEdit>("web_family")->text(), QStringLiteral("DejaVu Sans"));
  QCOMPARE(dialogs_->message_texts(), QStringList{});
}

namespace {

// What this process has read through system calls so far ("rchar").
qint64 bytes_read() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = io.readAll();
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("rchar: (\\d+)")).match(QString::fromLatin1(text));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

}  // namespace

// The family looked for among the installed fonts where they are: the names
// and styles of the other fonts take their small tables, a few kilobytes of
// each, where the whole of every face is megabytes.
void TestWebTab::family_scan_reads_the_small_tables_only_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("face");
  QTest::addColumn<QStringList>("styles");
  QTest::newRow("the same face of three other CJK collections")
      << kNotoCjk.path() << kNotoSansCjkSc
      << QStringList{"Regular — NotoSansCJK-Regular.ttc", "Bold — NotoSansCJK-Bold.ttc"};
  QTest::newRow("twenty-one other single fonts")
      << glyphkiln::test::kDejaVuSans.path() << -1
      << QStringList{"Book — DejaVuSans.ttf", "Bold — DejaVuSans-Bold.ttf",
                     "Bold Oblique — DejaVuSans-BoldOblique.ttf",
                     "ExtraLight — DejaVuSans-ExtraLight.ttf", "Oblique — DejaVuSans-Oblique.ttf",
                     "Condensed Bold — DejaVuSansCondensed-Bold.ttf",
                     "Condensed Bold Oblique — DejaVuSansCondensed-BoldOblique.ttf",
                     "Condensed Oblique — DejaVuSansCondensed-Oblique.ttf",
                     "Condensed — DejaVuSansCondensed.ttf"};
}

void TestWebTab::family_scan_reads_the_small_tables_only() {
  QFETCH(QString, path);
  QFETCH(int, face);
  QFETCH(QStringList, styles);
  const glyphkiln::FontSource source(
      path, face >= 0 ? std::optional<std::uint32_t>(face) : std::nullopt);
  const auto font = glyphkiln::Font::open(source);
  QVERIFY2(font, font.reason().c_str());
  qint64 others = 0;
  const QFileInfo chosen(path);
  for (const QFileInfo& info : chosen.dir().entryInfoList(QDir::Files))
    if (info.fileName() != chosen.fileName()) others += info.size();

  const qint64 before = bytes_read();
  const std::vector<glyphkiln::FamilyFont> found = glyphkiln::family_fonts(source, **font);
  const qint64 read = bytes_read() - before;
  QStringList listed;
  for (const glyphkiln::FamilyFont& family_font : found)
    listed << family_font.style + QStringLiteral(" — ") + QFileInfo(family_font.path).fileName();
  QCOMPARE(listed, styles);
  QVERIFY2(before >= 0 && read < others / 4,
           qPrintable(QStringLiteral("%1 bytes read of %2").arg(read).arg(others)));
}

void TestWebTab::kit_from_the_window_is_the_commands_kit() {
  const QString folder = scratch_.filePath(QStringLiteral("two-styles"));
  QVERIFY(QDir().mkpath(folder));
  for (const QString& source : {glyphkiln::test::kDejaVuSans.path(), kDejaVuBold.path()})
    QVERIFY(QFile::copy(source, folder + u'/' + QFileInfo(source).fileName()));
  const QString regular = folder + QStringLiteral("/DejaVuSans.ttf");
  choose(regular);
  find<QListWidget>("web_styles")->item(1)->setCheckState(Qt::Checked);
  find<QComboBox>("web_slicing")->setCurrentIndex(1);  // one file
  find<QCheckBox>("web_woff")->setChecked(true);
  find<QComboBox>("web_display")->setCurrentText(QStringLiteral("fallback"));
  find<QLineEdit>("web_family")->setText(QStringLiteral("Web Tab Test"));

  const QString from_window = scratch_.filePath(QStringLiteral("kit from the window"));
  const QString from_command = scratch_.filePath(QStringLiteral("kit from the command"));
  QVERIFY(QDir().mkpath(from_window));
  dialogs_->answer_folder_dialog(from_window);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QTRY_COMPARE(opener_->opened(), QStringList{from_window});
  const QString result = find<QLabel>("web_result")->text();
  QVERIFY2(result.startsWith(QStringLiteral("Wrote 4 font files (")) &&
               result.contains(QStringLiteral("smallest")) &&
               result.contains(QStringLiteral("web-tab-test.css")),
           qPrintable(result));

  const Run made = run_program(kKitTool, {regular, folder + QStringLiteral("/DejaVuSans-Bold.ttf"),
                                  QStringLiteral("--output-dir=") + from_command,
                                  QStringLiteral("--slicing=none"), QStringLiteral("--formats=woff2,woff"),
                                  QStringLiteral("--display=fallback"),
                                  QStringLiteral("--family=Web Tab Test"), QStringLiteral("--quiet")});
  QVERIFY2(made.exit_code == 0, made.err.constData());
  const QMap<QString, QByteArray> window_files = files_under(from_window);
  QCOMPARE(window_files.keys(), files_under(from_command).keys());
  QVERIFY(window_files == files_under(from_command));
  QCOMPARE(kit_folder_problem(from_window), QString());

  // Copy CSS gives the kit's CSS, whose addresses are the kit's files.
  find<QPushButton>("web_copy_css_button")->click();
  const QString css = QApplication::clipboard()->text();
  QCOMPARE(css.toUtf8(), window_files.value(QStringLiteral("web-tab-test.css")));
  QStringList urls = css_urls(css);
  urls.sort();
  QStringList fonts = window_files.keys().filter(QRegularExpression(QStringLiteral("^fonts/")));
  QCOMPARE(urls, fonts);
  QCOMPARE(css.count(QStringLiteral("font-display: fallback;")), 2);
  QVERIFY(css.contains(QStringLiteral("font-weight: 700;")));

  // Open Preview: the kit's page, through the desktop's URL opener.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "record_url");
  recorded_.clear();
  find<QPushButton>("web_preview_button")->click();
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  QCOMPARE(recorded_, QList<QUrl>{QUrl::fromLocalFile(from_window + QStringLiteral("/web-tab-test-preview.html"))});
}

namespace {

// The @font-face rules of `css` that declare `family`.
QStringList rules_of(const QString& css, const QString& family) {
  static const QRegularExpression rule(QStringLiteral("@font-face \\{[^}]*\\}"));
  QStringList rules;
  for (const QRegularExpressionMatch& match : rule.globalMatch(css))
    if (descriptor(match.captured(0), QStringLiteral("font-family")) == glyphkiln::css_string(family))
      rules << match.captured(0);
  return rules;
}

// The local("...") names of a rule's src, in order.
QStringList local_names(const QString& rule) {
  static const QRegularExpression local(QStringLiteral("local\\(\"([^\"]*)\"\\)"));
  QStringList names;
  for (const QRegularExpressionMatch& match : local.globalMatch(rule)) names << match.captured(1);
  return names;
}

// Whether the tab's "105.3%" is the CSS's "105.25%" (or "105.2549%") to
// the tab's one decimal.
bool same_percentage(const QString& css, const QString& shown) {
  if (!css.endsWith(u'%') || !shown.endsWith(u'%')) return false;
  return std::abs(css.chopped(1).toDouble() - shown.chopped(1).toDouble()) <= 0.05 + 1e-9;
}

}  // namespace

// The fallback the tab shows is the one the kit writes: its family in the
// CSS or not, one rule per row of the table with the same local fonts and
// overrides, and the manifest's font-family stack. "Font file…" asks for a
// file; Cancel leaves the choice that was in force.
void TestWebTab::fallback_choice_is_the_kits_data() {
  QTest::addColumn<int>("row");  // of the combo box; -1: a font file
  QTest::addColumn<QString>("generic");
  QTest::addColumn<bool>("fallback_face");
  QTest::newRow("Serif: a serif fallback face for a sans-serif font") << 2 << "serif" << true;
  QTest::newRow("None: no fallback face, the font's generic family") << 4 << "sans-serif" << false;
  // The generic family stays the font's own: the file stands in for it.
  QTest::newRow("a font file: DejaVu Serif measured") << -1 << "sans-serif" << true;
}

void TestWebTab::fallback_choice_is_the_kits() {
  QFETCH(int, row);
  QFETCH(QString, generic);
  QFETCH(bool, fallback_face);
  choose(glyphkiln::test::kDejaVuSans.path());
  find<QComboBox>("web_slicing")->setCurrentIndex(1);  // one file
  find<QLineEdit>("web_family")->setText(QStringLiteral("Web Tab Test"));
  auto* fallback = find<QComboBox>("web_fallback");
  const auto shown_stack = [&] { return find<QLineEdit>("web_font_family_stack")->text(); };
  QCOMPARE(shown_stack(), QStringLiteral("\"Web Tab Test\", \"Web Tab Test Fallback\", sans-serif"));
  fallback->setCurrentIndex(2);  // serif
  const QString serif_stack = shown_stack();
  if (row >= 0) {
    fallback->setCurrentIndex(row);
  } else {
    // As the keyboard picks the last row: the file dialog each time.
    dialogs_->cancel_next_dialog();
    QTest::keyClick(fallback, Qt::Key_End);
    QCOMPARE(fallback->currentIndex(), 2);
    QCOMPARE(shown_stack(), serif_stack);
    dialogs_->answer_file_dialog(kDejaVuSerif.path());
    QTest::keyClick(fallback, Qt::Key_End);
    QCOMPARE(find<QLabel>("web_fallback_file")->text(), kDejaVuSerif.path());
  }
  const QString stack = shown_stack();
  QCOMPARE(stack, fallback_face
                      ? QStringLiteral("\"Web Tab Test\", \"Web Tab Test Fallback\", ") + generic
                      : QStringLiteral("\"Web Tab Test\", ") + generic);
  find<QPushButton>("web_copy_stack_button")->click();
  QCOMPARE(QApplication::clipboard()->text(), stack);
  auto* table = find<QTreeWidget>("web_fallback_rules");
  QCOMPARE(table->topLevelItemCount() > 0, fallback_face);
  if (!fallback_face)
    QVERIFY2(!find<QLabel>("web_fallback_note")->text().isEmpty(), "no word of why there is none");

  const QString folder = scratch_.filePath(QStringLiteral("fallback %1").arg(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(folder));
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(opener_->opened_at_least(1), QStringList{folder});
  const QString css = QString::fromUtf8(read_all(folder + QStringLiteral("/web-tab-test.css")));
  QVERIFY2(!rules_of(css, QStringLiteral("Web Tab Test")).isEmpty(), qPrintable(css.left(1000)));
  const QStringList rules = rules_of(css, QStringLiteral("Web Tab Test Fallback"));
  QCOMPARE(rules.size(), table->topLevelItemCount());
  for (int i = 0; i < rules.size(); ++i) {
    const QTreeWidgetItem* shown = table->topLevelItem(i);
    QCOMPARE(local_names(rules[i]).join(QStringLiteral(", ")), shown->text(1));
    const char* overrides[] = {"size-adjust", "ascent-override", "descent-override",
                               "line-gap-override"};
    for (int column = 2; column < 6; ++column) {
      const QString written = descriptor(rules[i], QLatin1String(overrides[column - 2]));
      QVERIFY2(same_percentage(written, shown->text(column)),
               qPrintable(written + QStringLiteral(" shown as ") + shown->text(column)));
    }
  }
  if (row < 0) QVERIFY2(css.contains(QStringLiteral("local(\"DejaVu Serif\")")), qPrintable(css));
  const QJsonObject manifest = QJsonDocument::fromJson(
      read_all(folder + QStringLiteral("/web-tab-test.glyphkiln-kit.json"))).object();
  QCOMPARE(manifest[QStringLiteral("faces")][0][QStringLiteral("font_family")].toString(), stack);
}

// A user's own file where the kit would write its CSS: the kit refuses
// before making anything, and the window says what the kit said.
void TestWebTab::file_in_the_way_is_told_in_the_kits_words() {
  choose(glyphkiln::test::kDejaVuSans.path());
  const QString folder = scratch_.filePath(QStringLiteral("taken"));
  QVERIFY(QDir().mkpath(folder));
  const QString css = folder + QStringLiteral("/dejavu-sans.css");
  {
    QFile users(css);
    QVERIFY(users.open(QIODevice::WriteOnly));
    users.write("body { color: #333 }");
  }
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(),
           QStringList{QStringLiteral("Cannot make the web kit of DejaVuSans.ttf in %1: %2 is not a file of "
                                      "this kit (no manifest of glyphkiln-kit lists it), so the kit will "
                                      "not replace it: move it away or choose another folder.")
                           .arg(folder, css)});
  QCOMPARE(read_all(css), QByteArray("body { color: #333 }"));
  QCOMPARE(files_under(folder).keys(), QStringList{QStringLiteral("dejavu-sans.css")});
}

void TestWebTab::kit_failure_is_told_once_data() {
  QTest::addColumn<QString>("kit_script");  // a stand-in glyphkiln-kit; empty: none at all
  QTest::addColumn<QString>("reason");
  QTest::newRow("no glyphkiln-kit beside the program or on PATH")
      << "" << "the command glyphkiln-kit is neither beside the program nor on PATH.";
  QTest::newRow("the kit's own last line, not its warnings or progress")
      << "echo 'glyphkiln-kit: progress 1/2 X' >&2; echo 'glyphkiln-kit: cannot write x: disk full' >&2;"
         " echo 'glyphkiln-kit: warning: a table was left out' >&2; exit 1"
      << "cannot write x: disk full.";
  QTest::newRow("an exit code with no line") << "exit 7" << "glyphkiln-kit ended with exit code 7.";
  QTest::newRow("a crash") << "kill -SEGV $$" << "glyphkiln-kit crashed.";
}

void TestWebTab::kit_failure_is_told_once() {
  QFETCH(QString, kit_script);
  QFETCH(QString, reason);
  QTemporaryDir bin;
  if (!kit_script.isEmpty()) {
    QFile script(bin.filePath(QStringLiteral("glyphkiln-kit")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + kit_script.toUtf8() + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  }
  opener_->set_then_on_path(bin.path());
  choose(glyphkiln::test::kDejaVuSans.path());
  const QString folder = scratch_.filePath(QStringLiteral("failed"));
  QVERIFY(QDir().mkpath(folder));
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(),
           QStringList{QStringLiteral("Cannot make the web kit of DejaVuSans.ttf in %1: %2")
                           .arg(folder, reason)});
  QCOMPARE(opener_->opened_once_done(), QStringList{});
  QVERIFY(!find<QPushButton>("web_copy_css_button")->isEnabled());
}

void TestWebTab::cancel_leaves_the_cleanup_to_the_kit_data() {
  QTest::addColumn<QString>("kit_script");  // a stand-in glyphkiln-kit; empty: the real one
  QTest::addColumn<QString>("result");      // what the tab then says, from its start
  QTest::addColumn<QStringList>("messages");
  QTest::addColumn<QStringList>("signals_seen");  // by the stand-in
  // Noto Sans CJK SC by frequency, into a folder with an earlier kit of the
  // same family: the kit stops, removes the slices it wrote and exits 3;
  // the earlier CSS and its files stay.
  QTest::newRow("SIGTERM: the kit removes its own files and exits 3")
      << ""
      << "Cancelled: glyphkiln-kit stopped and removed the files it had written to "
      << QStringList{} << QStringList{};
  // A kit that goes on after SIGTERM is killed once the grace period is
  // over; the file it wrote is left, and the user told, for only the kit
  // knows which files are its own.
  QTest::newRow("a kit that does not stop is killed after the grace period, and its files told of")
      << "trap 'echo TERM >> \"$0.signals\"' TERM\n"
         "for a; do case \"$a\" in --output-dir=*) dir=\"${a#--output-dir=}\";; esac; done\n"
         "mkdir -p \"$dir/fonts\" && echo partial > \"$dir/fonts/Stub-00-unfinished.woff2\"\n"
         "echo 'glyphkiln-kit: progress 2/9 Stub' >&2\n"
         "while :; do sleep 1; done"
      << ""
      << QStringList{QStringLiteral(
             "Cannot make the web kit of NotoSansCJK-Regular.ttc in %1: glyphkiln-kit did not "
             "stop within 30 seconds of Cancel and was ended at once, before it could remove the "
             "files it had written.")}
      << QStringList{QStringLiteral("TERM")};
}

void TestWebTab::cancel_leaves_the_cleanup_to_the_kit() {
  QFETCH(QString, kit_script);
  QFETCH(QString, result);
  QFETCH(QStringList, messages);
  QFETCH(QStringList, signals_seen);
  QTemporaryDir bin;
  const QString stand_in = bin.filePath(QStringLiteral("glyphkiln-kit"));
  if (!kit_script.isEmpty()) {
    QFile script(stand_in);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + kit_script.toUtf8() + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    opener_->set_then_on_path(bin.path());
  }
  const QString folder =
      scratch_.filePath(QStringLiteral("cancelled %1").arg(QTest::currentDataTag()));
  const Run earlier = run_program(kKitTool, {glyphkiln::test::kDejaVuSans.path(),
                                     QStringLiteral("--output-dir=") + folder,
                                     QStringLiteral("--slicing=none"),
                                     QStringLiteral("--family=Noto Sans CJK SC"), QStringLiteral("--quiet")});
  QVERIFY2(earlier.exit_code == 0, earlier.err.constData());
  const QMap<QString, QByteArray> before = files_under(folder);
  QVERIFY(before.contains(QStringLiteral("noto-sans-cjk-sc.css")));

  choose(kNotoCjk.path(), kNotoSansCjkSc);
  find<QComboBox>("web_slicing")->setCurrentIndex(3);  // by frequency
  wait_for_plan();
  const int planned = find<QTreeWidget>("web_plan")->topLevelItemCount();
  int total_seen = -1;
  QString label_seen, label_stopping;
  bool shown_stopping = false;
  QTimer canceller;
  connect(&canceller, &QTimer::timeout, this, [&] {
    auto* progress = window_->findChild<QProgressDialog*>(QStringLiteral("web_kit_progress"));
    if (progress == nullptr || !progress->isVisible() || progress->value() < 2) return;
    canceller.stop();
    total_seen = progress->maximum();
    label_seen = progress->labelText();
    const auto buttons = progress->findChildren<QPushButton*>();
    QVERIFY(buttons.size() == 1);
    buttons.front()->click();
    shown_stopping = progress->isVisible();
    label_stopping = progress->labelText();
  });
  canceller.start(20);
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();

  // While the kit stops, the dialog says so.
  QVERIFY(shown_stopping);
  QVERIFY2(label_stopping.startsWith(QStringLiteral("Stopping")), qPrintable(label_stopping));
  for (QString& message : messages) message = message.arg(folder);
  QCOMPARE(dialogs_->message_texts(), messages);
  const QString told = find<QLabel>("web_result")->text();
  QVERIFY2(told.left(result.size()) == result, qPrintable(told));
  QCOMPARE(opener_->opened_once_done(), QStringList{});
  QVERIFY(!find<QPushButton>("web_copy_css_button")->isEnabled());
  if (kit_script.isEmpty()) {
    QCOMPARE(total_seen, planned);
    QVERIFY2(label_seen.contains(QStringLiteral("NotoSansCJKsc-Regular")), qPrintable(label_seen));
    QVERIFY(files_under(folder) == before);
    QCOMPARE(kit_folder_problem(folder), QString());
  } else {
    QCOMPARE(QString::fromUtf8(read_all(stand_in + QStringLiteral(".signals")))
                 .split(u'\n', Qt::SkipEmptyParts),
             signals_seen);
    // The window removed nothing: the earlier kit and the killed kit's file.
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("fonts/Stub-00-unfinished.woff2"), "partial\n");
    QVERIFY(files_under(folder) == expected);
  }
}

void TestWebTab::kit_url_at_a_base_data() {
  QTest::addColumn<QString>("base");
  QTest::addColumn<QString>("url");  // of fonts/Face-00-1a2b.woff2; empty: refused
  QTest::addColumn<QString>("refusal");
  const QString file = QStringLiteral("fonts/Face-00-1a2b.woff2");
  QTest::newRow("no base: the address relative to the CSS file") << "" << file << "";
  QTest::newRow("spaces only are no base") << "  " << file << "";
  QTest::newRow("a rooted path ending in '/'") << "/static/kit/"
                                               << "/static/kit/" + file << "";
  QTest::newRow("a rooted path without the '/' is the folder itself")
      << " /static/kit "
      << "/static/kit/" + file << "";
  QTest::newRow("the site's root") << "/"
                                   << "/" + file << "";
  QTest::newRow("a host and no path") << "https://cdn.example.com"
                                      << "https://cdn.example.com/" + file << "";
  QTest::newRow("a host with a port and a path") << "http://cdn.example.com:8080/kit"
                                                 << "http://cdn.example.com:8080/kit/" + file << "";
  QTest::newRow("a host without a scheme") << "//cdn.example.com/kit/"
                                           << "//cdn.example.com/kit/" + file << "";
  QTest::newRow("a path relative to the page") << "assets/kit"
                                               << "assets/kit/" + file << "";
  QTest::newRow("quote, backslash, space, line break and non-ASCII percent-encoded")
      << "/my \"kit\"\\é\n/"
      << "/my%20%22kit%22%5C%C3%A9%0A/" + file << "";
  QTest::newRow("an escape typed stays one") << "/my%20kit/"
                                             << "/my%20kit/" + file << "";
  QTest::newRow("a query: no file name can follow it") << "/kit/?v=2"
                                                       << ""
                                                       << "has a query or a fragment";
  QTest::newRow("a fragment: no file name can follow it") << "/kit#top"
                                                          << ""
                                                          << "has a query or a fragment";
  QTest::newRow("another scheme") << "javascript:alert(1)"
                                  << ""
                                  << "is not an http or https address";
  QTest::newRow("a file address") << "file:///srv/kit/"
                                  << ""
                                  << "is not an http or https address";
  QTest::newRow("an http address without a host") << "https:///kit/"
                                                  << ""
                                                  << "has no host";
}

void TestWebTab::kit_url_at_a_base() {
  QFETCH(QString, base);
  QFETCH(QString, url);
  QFETCH(QString, refusal);
  const glyphkiln::Result<QString> made =
      glyphkiln::kit_url(base, QStringLiteral("fonts/Face-00-1a2b.woff2"));
  QCOMPARE(made ? *made : QString(), url);
  QVERIFY2(QString::fromStdString(made.reason()).contains(refusal), made.reason().c_str());
  if (made) QCOMPARE(glyphkiln::css_string(*made), QLatin1Char('"') + *made + QLatin1Char('"'));
}

// The kit's own addresses move; an address of another site, a data: URL
// and the rest of the text stay as they are.
void TestWebTab::kit_css_at_a_base_moves_only_the_kits_own_addresses() {
  const QString css = QStringLiteral(
      "/* fonts/a.woff2 */\n@font-face {\n  font-family: \"url(\\\"x\\\")\";\n"
      "  src: url(\"fonts/a.woff2\") format(\"woff2\"),\n"
      "       url(\"https://example.com/b.woff\") format(\"woff\"), "
      "url(\"data:font/woff2;base64,AA==\"),\n"
      "       url(\"/c.ttf\");\n}\n@font-face { src: url(\"fonts/d.woff2\"); }\n");
  const glyphkiln::Result<QString> moved =
      glyphkiln::kit_css_at(css, QStringLiteral("https://cdn.example.com/kit"));
  QVERIFY2(moved, moved.reason().c_str());
  QString expected = css;
  expected.replace(QStringLiteral("url(\"fonts/"),
                   QStringLiteral("url(\"https://cdn.example.com/kit/fonts/"));
  QCOMPARE(*moved, expected);
  QCOMPARE(*glyphkiln::kit_css_at(css, QString()), css);
  QVERIFY(!glyphkiln::kit_css_at(css, QStringLiteral("/kit?v=1")));
}

namespace {

// A small site: two HTML pages and a folder of notes in Markdown.
QString write_site(const QString& folder) {
  QDir().mkpath(folder + QStringLiteral("/blog"));
  QDir().mkpath(folder + QStringLiteral("/notes"));
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile file(folder + u'/' + name);
    if (file.open(QIODevice::WriteOnly)) file.write(text);
  };
  write(QStringLiteral("index.html"),
        "<!doctype html><meta charset=utf-8><title>Abc</title><style>p::after{content:'Z'}</style>"
        "<p>abc &amp; \xc3\xa9</p><script>document.write('Q')</script>");
  write(QStringLiteral("blog/post.html"), "<p>bcd</p>");
  write(QStringLiteral("notes/todo.md"), "xyz\n");
  return folder;
}

// "1 slice (one file) of 5,000 characters, ...": 5000.
int planned_characters(const QString& summary) {
  static const QRegularExpression of(QStringLiteral(" of ([\\d,]+) characters"));
  return of.match(summary).captured(1).remove(u',').toInt();
}

}  // namespace

// The site's paths reach the kit's command with the option the combo box
// names, before the fonts; those that are or hold HTML pages get preload
// lines at the "Served at" address (the kit refuses --pages without an
// HTML page). A limit plans only the pages' characters.
void TestWebTab::site_choice_reaches_the_kits_command_data() {
  QTest::addColumn<QString>("chosen");  // a file or folder under the site's; "" the site's folder
  QTest::addColumn<int>("use");         // the combo box's row
  QTest::addColumn<QString>("base");
  QTest::addColumn<QStringList>("options");  // with SITE for the chosen path
  QTest::addColumn<QString>("label");
  QTest::addColumn<int>("planned");  // the characters the plan counts; -1 the whole font's, led
  // index.html, blog/post.html, notes/todo.md: the space and "&Aabcdéxyz", the
  // title's "A" among them, but neither the style sheet's Z nor the
  // script's Q, nor the Markdown file's line break.
  QTest::newRow("limited to a folder: preload lines at the base")
      << "" << 0 << "https://cdn.example.com/kit/"
      << QStringList{"--text-from=SITE", "--pages=SITE", "--base-url=https://cdn.example.com/kit/"}
      << "3 pages, 11 characters" << 11;
  QTest::newRow("led by a folder") << "" << 1 << "" << QStringList{"--site=SITE", "--pages=SITE"}
                                   << "3 pages, 11 characters" << -1;
  QTest::newRow("led by an HTML file, no base: preload lines with the kit's own addresses")
      << "blog/post.html" << 1 << "" << QStringList{"--site=SITE", "--pages=SITE"}
      << "1 page, 3 characters" << -1;
  QTest::newRow("limited to a Markdown file: no preload lines, so no base either")
      << "notes/todo.md" << 0 << "/static/kit/" << QStringList{"--text-from=SITE"}
      << "1 page, 3 characters" << 3;
  QTest::newRow("led by a folder of Markdown files: no preload lines")
      << "notes" << 1 << "/static/kit/" << QStringList{"--site=SITE"} << "1 page, 3 characters"
      << -1;
}

void TestWebTab::site_choice_reaches_the_kits_command() {
  QFETCH(QString, chosen);
  QFETCH(int, use);
  QFETCH(QString, base);
  QFETCH(QStringList, options);
  QFETCH(QString, label);
  QFETCH(int, planned);
  const QString site =
      write_site(scratch_.filePath(QStringLiteral("site ") + QTest::currentDataTag()));
  const QString path = chosen.isEmpty() ? site : site + u'/' + chosen;
  choose(glyphkiln::test::kDejaVuSans.path());
  find<QComboBox>("web_slicing")->setCurrentIndex(2);  // by script
  wait_for_plan();
  const QString whole = find<QLabel>("web_plan_summary")->text();
  find<QComboBox>("web_site_use")->setCurrentIndex(use);
  choose_site(path, QFileInfo(path).isDir());
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(find<QLabel>("web_site_label")->text(), label);
  wait_for_plan();
  const QString summary = find<QLabel>("web_plan_summary")->text();
  if (planned < 0) {
    QCOMPARE(planned_characters(summary), planned_characters(whole));
    QVERIFY(!find<QTreeWidget>("web_plan")
                 ->findItems(QStringLiteral("site-1"), Qt::MatchExactly)
                 .isEmpty());
  } else {
    QCOMPARE(planned_characters(summary), planned);
  }
  find<QLineEdit>("web_served_at")->setText(base);

  const QString folder = scratch_.filePath(QStringLiteral("kit ") + QTest::currentDataTag());
  QVERIFY(QDir().mkpath(folder));
  const QStringList arguments = arguments_of_stand_in_kit({}, folder);
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(opener_->opened_at_least(1), QStringList{folder});
  const qsizetype fonts = arguments.indexOf(QStringLiteral("--"));
  QVERIFY2(fonts > 0, qPrintable(arguments.join(u' ')));
  QStringList site_options;
  for (const QString& argument : arguments.mid(0, fonts))
    if (argument.contains(
            QRegularExpression(QStringLiteral("^--(text-from|site|pages|base-url)="))))
      site_options << QString(argument).replace(path, QStringLiteral("SITE"));
  QCOMPARE(site_options, options);
  // No preload file was written: the section stays hidden.
  QVERIFY(!find<QWidget>("web_preload")->isVisibleTo(window_));

  // Clear: the whole font, and no site options.
  find<QPushButton>("web_site_clear")->click();
  wait_for_plan();
  QCOMPARE(find<QLabel>("web_plan_summary")->text(), whole);
  QVERIFY(!arguments_of_stand_in_kit({}, folder).join(u' ').contains(path));
  QCOMPARE(opener_->opened_at_least(2), (QStringList{folder, folder}));
}

// A folder with no page in it, and a text file that is not UTF-8: told,
// and the pages chosen before stay.
void TestWebTab::pages_that_cannot_be_read_leave_the_choice_in_force() {
  const QString site = write_site(scratch_.filePath(QStringLiteral("readable")));
  const QString empty = scratch_.filePath(QStringLiteral("no pages"));
  QVERIFY(QDir().mkpath(empty));
  const QString latin1 = scratch_.filePath(QStringLiteral("latin1.txt"));
  {
    QFile file(latin1);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("caf\xe9\n");
  }
  choose(glyphkiln::test::kDejaVuSans.path());
  choose_site(site, true);
  QCOMPARE(find<QLabel>("web_site_label")->text(), QStringLiteral("3 pages, 11 characters"));
  choose_site(empty, true);
  choose_site(latin1, false);
  const QStringList messages = dialogs_->message_texts();
  QCOMPARE(messages.size(), 2);
  QVERIFY2(messages[0].startsWith(QStringLiteral("Cannot take the characters of %1: ").arg(empty)),
           qPrintable(messages[0]));
  QVERIFY2(messages[1].startsWith(QStringLiteral("Cannot take the characters of %1: ").arg(latin1)),
           qPrintable(messages[1]));
  QCOMPARE(find<QLabel>("web_site_label")->text(), QStringLiteral("3 pages, 11 characters"));
}

// The preload file the kit wrote fills the page list; each page's lines
// are copied one per line. A file not of the kit's shape shows no section
// and no message: the kit itself said what it wrote.
void TestWebTab::preload_lines_of_the_chosen_page_data() {
  QTest::addColumn<QByteArray>("preload");  // the file's text; empty: no file
  QTest::addColumn<QStringList>("pages");   // listed
  QTest::addColumn<QStringList>("copied");  // for each page
  const QString link = QStringLiteral(
      "<link rel=\"preload\" as=\"font\" type=\"font/woff2\" crossorigin "
      "href=\"https://cdn.example.com/kit/fonts/DejaVuSans-%1.woff2\">");
  const QString link_a = link.arg(QStringLiteral("00-1a2b3c4d"));
  const QString link_b = link.arg(QStringLiteral("01-5e6f7a8b"));
  // A link as a JSON string, quoted and its quotes escaped.
  const auto json = [](const QString& text) {
    return '"' + QString(text).replace(u'"', QStringLiteral("\\\"")).toUtf8() + '"';
  };
  QTest::newRow("two pages, one with two links")
      << QByteArray(
             R"({"base_url": "https://cdn.example.com/kit/", "face": "DejaVuSans", "pages": [)"
             R"({"page": "site/index.html", "slices": ["site-1"], "links": [)" +
             json(link_a) +
             "]},"
             R"({"page": "site/blog/post.html", "slices": ["site-1", "site-2"], "links": [)" +
             json(link_a) + ", " + json(link_b) + "]}]}")
      << QStringList{"site/index.html", "site/blog/post.html"}
      << QStringList{link_a, link_a + u'\n' + link_b};
  QTest::newRow("a page without a name is passed over, a link that is no text too")
      << QByteArray(R"({"pages": [{"links": ["x"]}, {"page": "a.html", "links": [)" + json(link_b) +
                    R"(, 7, null]}, {"page": "b.html"}]})")
      << QStringList{"a.html", "b.html"} << QStringList{link_b, ""};
  QTest::newRow("malformed JSON") << QByteArray(R"({"pages": [{"page": "a.html", "links": [)")
                                  << QStringList{} << QStringList{};
  QTest::newRow("pages not a list")
      << QByteArray(R"({"pages": {"page": "a.html"}})") << QStringList{} << QStringList{};
  QTest::newRow("a list, not an object")
      << QByteArray(R"([{"page": "a.html"}])") << QStringList{} << QStringList{};
  QTest::newRow("no preload file") << QByteArray() << QStringList{} << QStringList{};
}

void TestWebTab::preload_lines_of_the_chosen_page() {
  QFETCH(QByteArray, preload);
  QFETCH(QStringList, pages);
  QFETCH(QStringList, copied);
  choose(glyphkiln::test::kDejaVuSans.path());
  choose_site(write_site(scratch_.filePath(QStringLiteral("preload site"))), true);
  const QString folder = scratch_.filePath(QStringLiteral("preload ") + QTest::currentDataTag());
  QVERIFY(QDir().mkpath(folder));
  arguments_of_stand_in_kit(preload, folder);
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(opener_->opened_at_least(1), QStringList{folder});
  const QString result = find<QLabel>("web_result")->text();
  QVERIFY2(
      result.endsWith(QStringLiteral("\nPreload lines for 2 pages in dejavu-sans.preload.json")),
      qPrintable(result));
  auto* page = find<QComboBox>("web_preload_page");
  QStringList listed;
  for (int row = 0; row < page->count(); ++row) listed << page->itemText(row);
  QCOMPARE(listed, pages);
  QCOMPARE(find<QWidget>("web_preload")->isVisibleTo(window_), !pages.isEmpty());
  for (int row = 0; row < pages.size(); ++row) {
    page->setCurrentIndex(row);
    QCOMPARE(find<QPlainTextEdit>("web_preload_links")->toPlainText(), copied[row]);
    find<QPushButton>("web_copy_preload_button")->click();
    QCOMPARE(QApplication::clipboard()->text(), copied[row]);
  }
  // Another font: the kit and its lines are forgotten.
  if (!pages.isEmpty()) {
    choose(kDejaVuBold.path());
    QVERIFY(!find<QWidget>("web_preload")->isVisibleTo(window_));
    QCOMPARE(page->count(), 0);
  }
}

// The whole way: a site of two pages leads DejaVu Sans's kit, made by
// glyphkiln-kit. The plan the tab showed is the kit's, slice for slice;
// each page's lines, as listed and copied, are the preload file's, and each
// names a font file of the kit at the address its CSS gives it there.
void TestWebTab::kit_led_by_a_site_shows_each_pages_preload_lines() {
  const QString site = scratch_.filePath(QStringLiteral("two pages"));
  QVERIFY(QDir().mkpath(site));
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile file(site + u'/' + name);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
  };
  write(QStringLiteral("index.html"), "<!doctype html><meta charset=utf-8><p>Hello, world</p>");
  write(
      QStringLiteral("ru.html"),
      "<!doctype html><meta charset=utf-8><p>\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82</p>");
  choose(glyphkiln::test::kDejaVuSans.path());
  find<QComboBox>("web_slicing")->setCurrentIndex(2);   // by script
  find<QComboBox>("web_site_use")->setCurrentIndex(1);  // lead
  choose_site(site, true);
  QCOMPARE(find<QLabel>("web_site_label")->text(), QStringLiteral("2 pages, 15 characters"));
  wait_for_plan();
  QStringList planned;
  auto* plan = find<QTreeWidget>("web_plan");
  for (int row = 0; row < plan->topLevelItemCount(); ++row)
    planned << plan->topLevelItem(row)->text(0);
  QVERIFY2(planned.contains(QStringLiteral("site-1")), qPrintable(planned.join(u' ')));

  const QString base = QStringLiteral("https://cdn.example.com/kit/");
  find<QLineEdit>("web_served_at")->setText(base);
  const QString folder = scratch_.filePath(QStringLiteral("kit of two pages"));
  QVERIFY(QDir().mkpath(folder));
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(opener_->opened_at_least(1), QStringList{folder});
  const QString result = find<QLabel>("web_result")->text();
  QVERIFY2(
      result.contains(QStringLiteral("\nPreload lines for 2 pages in dejavu-sans.preload.json")),
      qPrintable(result));

  const QJsonObject manifest =
      QJsonDocument::fromJson(read_all(folder + QStringLiteral("/dejavu-sans.glyphkiln-kit.json")))
          .object();
  QStringList made;
  for (const QJsonValue slice :
       manifest[QStringLiteral("faces")][0][QStringLiteral("slices")].toArray())
    made << slice[QStringLiteral("label")].toString();
  QCOMPARE(planned, made);

  const QString css = QString::fromUtf8(read_all(folder + QStringLiteral("/dejavu-sans.css")));
  const QStringList addresses = css_urls(*glyphkiln::kit_css_at(css, base));
  const QJsonArray pages =
      QJsonDocument::fromJson(read_all(folder + QStringLiteral("/dejavu-sans.preload.json")))
          .object()[QStringLiteral("pages")]
          .toArray();
  auto* page = find<QComboBox>("web_preload_page");
  QCOMPARE(page->count(), 2);
  QVERIFY(find<QWidget>("web_preload")->isVisibleTo(window_));
  static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
  for (int row = 0; row < page->count(); ++row) {
    const QJsonObject written = pages[row].toObject();
    QCOMPARE(page->itemText(row), written[QStringLiteral("page")].toString());
    QVERIFY2(page->itemText(row).endsWith(row == 0 ? QStringLiteral("/index.html")
                                                   : QStringLiteral("/ru.html")),
             qPrintable(page->itemText(row)));
    page->setCurrentIndex(row);
    find<QPushButton>("web_copy_preload_button")->click();
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    QStringList links;
    for (const QJsonValue link : written[QStringLiteral("links")].toArray())
      links << link.toString();
    QCOMPARE(lines, links);
    for (const QString& line : lines) {
      const QString address = href.match(line).captured(1);
      QVERIFY2(addresses.contains(address), qPrintable(line));
      QVERIFY(QFile::exists(folder + u'/' + address.mid(base.size())));
    }
  }
}

void TestWebTab::copied_css_holds_where_the_kit_is_served_data() {
  QTest::addColumn<QString>("base");
  QTest::addColumn<QString>("served_at");  // where the kit's folder is, from the page's site
  QTest::addColumn<QString>("refusal");    // the message that refuses the base
  // The page that holds the copied CSS is https://example.com/blog/post.html.
  QTest::newRow("no base: relative to the CSS file, as the kit wrote it")
      << ""
      << "https://example.com/blog/"
      << "";
  QTest::newRow("a rooted path without its '/'") << "/static/kit"
                                                 << "https://example.com/static/kit/"
                                                 << "";
  QTest::newRow("another host") << "https://cdn.example.com/kit/"
                                << "https://cdn.example.com/kit/"
                                << "";
  QTest::newRow("a base with a query: refused, nothing copied")
      << "/kit/?v=2"
      << ""
      << "Cannot copy the CSS of %1/dejavu-sans.css: \"/kit/?v=2\" has a query or a fragment, "
         "after "
         "which no file name can follow.";
}

// Each copied address, read from the page it is pasted into, names the
// kit's file under the folder's address; the base is remembered for the
// folder, and the next kit made there shows it.
void TestWebTab::copied_css_holds_where_the_kit_is_served() {
  QFETCH(QString, base);
  QFETCH(QString, served_at);
  QFETCH(QString, refusal);
  const QString folder =
      scratch_.filePath(QStringLiteral("served %1").arg(QTest::currentDataTag()));
  QVERIFY(QDir().mkpath(folder));
  const auto make_kit = [&] {
    choose(glyphkiln::test::kDejaVuSans.path());
    find<QComboBox>("web_slicing")->setCurrentIndex(1);  // one file
    dialogs_->answer_folder_dialog(folder);
    find<QPushButton>("web_make_button")->click();
    QCOMPARE(dialogs_->message_texts(), QStringList{});
    QCOMPARE(opener_->opened_at_least(1).constLast(), folder);
    dialogs_->clear();
  };
  make_kit();
  find<QLineEdit>("web_served_at")->setText(base);
  find<QPushButton>("web_copy_css_button")->click();
  const QString copied = QApplication::clipboard()->text();
  if (!refusal.isEmpty()) {
    QCOMPARE(dialogs_->message_texts(), QStringList{refusal.arg(folder)});
    QCOMPARE(copied, QStringLiteral("sentinel"));
    return;
  }
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  const QString css = QString::fromUtf8(read_all(folder + QStringLiteral("/dejavu-sans.css")));
  const QStringList written = css_urls(css);
  const QStringList urls = css_urls(copied);
  QCOMPARE(urls.size(), written.size());
  QVERIFY(!urls.isEmpty());
  const QUrl page(QStringLiteral("https://example.com/blog/post.html"));
  QString back = copied;
  for (qsizetype i = 0; i < urls.size(); ++i) {
    QCOMPARE(page.resolved(QUrl(urls[i])).toString(), served_at + written[i]);
    QVERIFY(QFile::exists(folder + u'/' + written[i]));
    back.replace(urls[i], written[i]);
  }
  QCOMPARE(back, css);  // nothing else changed

  // A new window, and a new kit in the same folder: the base is there.
  delete window_;
  window_ = new MainWindow;
  window_->show();
  window_->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(kWebTab);
  QCOMPARE(find<QLineEdit>("web_served_at")->text(), QString());
  make_kit();
  QCOMPARE(find<QLineEdit>("web_served_at")->text(), base);
}

// In a German locale: the preview page and the command's summary say the
// same of the same file, in the C locale; the window's own figures are in
// the user's.
void TestWebTab::sizes_read_the_same_in_the_preview_the_summary_and_the_tab() {
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
  const QString folder = scratch_.filePath(QStringLiteral("sizes"));
  QVERIFY(QDir().mkpath(folder));
  choose(glyphkiln::test::kDejaVuSans.path());
  find<QComboBox>("web_slicing")->setCurrentIndex(1);  // one file
  wait_for_plan();
  const QString estimate = find<QTreeWidget>("web_plan")->topLevelItem(0)->text(4);
  QVERIFY2(QRegularExpression(QStringLiteral("^~\\d+,\\d kB$")).match(estimate).hasMatch(),
           qPrintable(estimate));
  dialogs_->answer_folder_dialog(folder);
  find<QPushButton>("web_make_button")->click();
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QCOMPARE(opener_->opened_at_least(1), QStringList{folder});

  const QStringList fonts = QDir(folder + QStringLiteral("/fonts")).entryList(QDir::Files);
  QCOMPARE(fonts.size(), 1);
  const QString size = glyphkiln::data_size_text(
      static_cast<std::size_t>(QFileInfo(folder + QStringLiteral("/fonts/") + fonts[0]).size()),
      QLocale::c());
  QVERIFY2(size.endsWith(QStringLiteral(" kB")) && size.contains(u'.'), qPrintable(size));
  const QString summary = find<QLabel>("web_result")->text();
  QVERIFY2(summary.startsWith(
               QStringLiteral("Wrote 1 font files (%1; smallest %1, largest %1)").arg(size)),
           qPrintable(summary));
  const QString preview = QString::fromUtf8(read_all(folder + QStringLiteral("/dejavu-sans-preview.html")));
  QVERIFY2(preview.contains(QStringLiteral("1 slices, %1 in all.").arg(size)),
           qPrintable(preview.left(2000)));
  QVERIFY2(preview.contains(QStringLiteral("<td>%1</td>").arg(size)),
           qPrintable(preview.left(2000)));
}

void TestWebTab::font_face_rule_holds_the_font_and_its_descriptors_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<QString>("media_type");
  QTest::addColumn<QString>("format");
  QTest::addColumn<bool>("note");
  QTest::newRow("TrueType Bold: font/ttf, weight 700, a note at 700 KB")
      << kDejaVuBold.path() << -1 << "font/ttf" << "truetype" << true;
  QTest::newRow("WOFF2 as stored: font/woff2") << glyphkiln::test::kDejaVuSansWoff2.path() << -1
                                               << "font/woff2" << "woff2" << true;
  QTest::newRow("WOFF as stored: font/woff") << glyphkiln::test::kDejaVuSansWoff.path() << -1
                                             << "font/woff" << "woff" << true;
  QTest::newRow("a 80 KB WOFF2 gets no note") << kDejaVuExtraLightWoff2.path() << -1
                                              << "font/woff2" << "woff2" << false;
  QTest::newRow("CFF: font/otf") << glyphkiln::test::kCantarell.path() << -1 << "font/otf"
                                 << "opentype" << true;
  QTest::newRow("a face of a collection as a font of its own")
      << kNotoCjk.path() << kNotoSansCjkSc << "font/otf" << "opentype" << true;
}

void TestWebTab::font_face_rule_holds_the_font_and_its_descriptors() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(QString, media_type);
  QFETCH(QString, format);
  QFETCH(bool, note);
  const QString rule = copied_rule(font, face);
  QCOMPARE(dialogs_->message_texts(), QStringList{});
  QVERIFY2(rule.startsWith(QStringLiteral("@font-face {\n")) && rule.endsWith(QStringLiteral("}\n")),
           qPrintable(rule.left(200)));

  static const QRegularExpression source(
      QStringLiteral("src: url\\(\"data:([a-z0-9/]+);base64,([A-Za-z0-9+/=]+)\"\\) format\\(\"([a-z0-9]+)\"\\);"));
  const QRegularExpressionMatch src = source.match(rule);
  QVERIFY2(src.hasMatch(), qPrintable(rule.left(300)));
  QCOMPARE(src.captured(1), media_type);
  QCOMPARE(src.captured(3), format);
  const QByteArray bytes = QByteArray::fromBase64(src.captured(2).toLatin1());
  const QString decoded = scratch_.filePath(QStringLiteral("decoded.") + format);
  QFile out(decoded);
  QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
  out.close();
  if (face < 0) QCOMPARE(bytes, read_all(font));  // the file as stored

  // The descriptors are the font's own, by fontTools, from the file and
  // from the URL's font alike.
  const QJsonObject facts = descriptor_facts(font, std::max(face, 0));
  QCOMPARE(descriptor_facts(decoded, 0), facts);
  QCOMPARE(descriptor(rule, QStringLiteral("font-family")),
           QLatin1Char('"') + facts[QStringLiteral("family")].toString() + QLatin1Char('"'));
  QCOMPARE(descriptor(rule, QStringLiteral("font-weight")),
           QString::number(facts[QStringLiteral("weight")].toInt()));
  QCOMPARE(descriptor(rule, QStringLiteral("font-style")),
           facts[QStringLiteral("italic")].toBool() ? QStringLiteral("italic") : QStringLiteral("normal"));
  QCOMPARE(facts[QStringLiteral("width")].toInt(), 5);
  QCOMPARE(descriptor(rule, QStringLiteral("font-stretch")), QStringLiteral("100%"));
  QCOMPARE(range_size(descriptor(rule, QStringLiteral("unicode-range"))),
           facts[QStringLiteral("mapped")].toInteger());

  const QString shown = find<QLabel>("base64_note")->text();
  QCOMPARE(shown.contains(QStringLiteral("that much heavier")), note);
  QCOMPARE(shown.contains(QStringLiteral("Web tab")), note);
}

// The copied rules of DejaVu Sans and its Bold on one page, which sets
// text at weights 400 and 700, beside the same page with rules for the
// font files: the same pixels. Chromium does not embolden a face that is
// bold itself whatever its rule says, so a wrong weight shows only where
// it makes the browser pick the wrong face of the family: a Bold rule
// that declared 400 would set the regular text in Bold, as the third page
// shows.
void TestWebTab::copied_rules_set_text_as_the_font_files_do() {
  QVERIFY2(QFile::exists(kChromium), "chromium is missing: run scripts/install-deps");
  // The pages name a family of their own, so none can fall back to the
  // installed DejaVu Sans.
  const auto renamed = [](QString rule) {
    return rule.replace(QStringLiteral("font-family: \"DejaVu Sans\";"),
                        QStringLiteral("font-family: \"Copied Rule\";"));
  };
  const QString regular = renamed(copied_rule(glyphkiln::test::kDejaVuSans.path()));
  const QString bold = renamed(copied_rule(kDejaVuBold.path()));
  QCOMPARE(descriptor(regular, QStringLiteral("font-family")), QStringLiteral("\"Copied Rule\""));
  QCOMPARE(descriptor(regular, QStringLiteral("font-weight")), QStringLiteral("400"));
  QCOMPARE(descriptor(bold, QStringLiteral("font-weight")), QStringLiteral("700"));

  const QString folder = scratch_.filePath(QStringLiteral("browser"));
  QVERIFY(QDir().mkpath(folder));
  QVERIFY(QFile::copy(glyphkiln::test::kDejaVuSans.path(), folder + QStringLiteral("/regular.ttf")));
  QVERIFY(QFile::copy(kDejaVuBold.path(), folder + QStringLiteral("/bold.ttf")));
  const auto page = [&](const QString& name, const QString& css) {
    const QString path = folder + u'/' + name;
    const QString line = QStringLiteral("AVATAR To Wa, «Привет» Ωμέγα Dvořák 0123");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(
                   "<!doctype html><html><head><meta charset=\"utf-8\"><style>\n%1\n"
                   "html, body { margin: 0; background: #fff; color: #000; }\n"
                   "p { font-family: \"Copied Rule\"; font-size: 30px; margin: 8px; }\n"
                   "</style></head><body><p>%2</p><p style=\"font-weight: 700\">%2</p>"
                   "</body></html>\n")
                   .arg(css, line)
                   .toUtf8());
    return path;
  };
  const QString file_rules = QStringLiteral(
      "@font-face { font-family: \"Copied Rule\"; font-weight: 400; src: url(\"regular.ttf\"); }\n"
      "@font-face { font-family: \"Copied Rule\"; font-weight: 700; src: url(\"bold.ttf\"); }");
  const QImage copied = screenshot(page(QStringLiteral("copied.html"), regular + bold));
  const QImage from_files = screenshot(page(QStringLiteral("files.html"), file_rules));
  QString wrong = bold;
  wrong.replace(QStringLiteral("font-weight: 700;"), QStringLiteral("font-weight: 400;"));
  const QImage wrong_weight = screenshot(page(QStringLiteral("wrong.html"), regular + wrong));

  QVERIFY2(!from_files.isNull() && inked_pixels(from_files) > 1000,
           "the font files' page shows no text");
  QCOMPARE(differing_pixels(copied, from_files), qsizetype{0});
  QVERIFY2(differing_pixels(wrong_weight, from_files) > 0,
           "a Bold rule that declares 400 sets the same pixels, so the check shows nothing");
}

QTEST_MAIN(TestWebTab)
#include "tst_web_tab.moc"
