// Damaged fonts through every way into the program, as a user would take
// them: choose the file (for a collection, its second face), load its
// glyphs, export a glyph, subset, convert to each format and take its
// Base64. Each step must end in a result or in one
// message box, never a crash or a hang (run under the sanitizers in CI).
//
// CI runs a sample of the variants; GLYPHKILN_HOSTILE_ALL=1 runs all of them
// (scripts/hostile), which takes a few minutes.
#include <QComboBox>
#include <QDir>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "container.h"
#include "dialog_driver.h"
#include "fake_opener.h"
#include "font_face_css.h"
#include "font_file.h"
#include "get_font_info.h"
#include "hostile_files.h"
#include "main_window.h"
#include "sub_font.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

class TestHostile : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void every_step_ends_in_a_result_or_one_message_data();
  void every_step_ends_in_a_result_or_one_message();
  void names_decoded_stay_within_twice_their_table_data();
  void names_decoded_stay_within_twice_their_table();
  void cleanupTestCase();

 private:
  // Runs `step` and checks it showed at most one message box.
  template <typename Step>
  bool at_most_one_message(const char* what, Step step);

  std::unique_ptr<FakeOpener> opener_;
  int loaded_ = 0;
  int refused_ = 0;
};

void TestHostile::initTestCase() {
  opener_ = std::make_unique<FakeOpener>(QStringLiteral(GLYPHKILN_SUBSET_TOOL_DIR));
}

// One line for scripts/hostile to add up over its chunks, in a fixed form
// of its own rather than through QtTest's log.
void TestHostile::cleanupTestCase() {
  opener_.reset();
  std::printf("hostile-counts loaded=%d refused=%d\n", loaded_, refused_);
  std::fflush(stdout);
}

void TestHostile::every_step_ends_in_a_result_or_one_message_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("suffix");
  const bool all = qEnvironmentVariableIntValue("GLYPHKILN_HOSTILE_ALL") != 0;
  // A fixed stride keeps the CI sample the same on every run and spread over
  // every block of every font.
  const std::size_t stride = all ? 1 : 61;
  const QDir seeds(QStringLiteral(GLYPHKILN_SOURCE_DIR "/fuzz/seeds"));
  for (const QString& name :
       seeds.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc"),
                        QStringLiteral("*.woff"), QStringLiteral("*.woff2")})) {
    auto source = read_file(seeds.filePath(name));
    QVERIFY(source.ok());
    const std::vector<HostileFile> variants = hostile_variants(*source);
    for (std::size_t i = 0; i < variants.size(); i += stride) {
      const QByteArray bytes(reinterpret_cast<const char*>(variants[i].bytes.data()),
                             static_cast<qsizetype>(variants[i].bytes.size()));
      QTest::newRow(qPrintable(name + QLatin1Char(' ') + variants[i].name))
          << bytes << QLatin1Char('.') + QFileInfo(name).suffix();
    }
  }
}

template <typename Step>
bool TestHostile::at_most_one_message(const char* what, Step step) {
  DialogDriver dialogs;
  step(dialogs);
  if (dialogs.messages().size() > 1) {
    qWarning("%s showed %lld messages: %s", what, static_cast<long long>(dialogs.messages().size()),
             qPrintable(dialogs.message_texts().join(QStringLiteral(" | "))));
    return false;
  }
  return dialogs.unanswered().isEmpty();
}

void TestHostile::every_step_ends_in_a_result_or_one_message() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, suffix);
  QTemporaryDir work;
  const QString font_path = work.filePath(QStringLiteral("case") + suffix);
  QVERIFY(write_file(font_path, Bytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                      static_cast<std::size_t>(bytes.size())))
              .ok());
  const QString out = work.filePath(QStringLiteral("out"));
  QVERIFY(QDir().mkpath(out));

  MainWindow window;
  bool opened = false;
  QVERIFY(at_most_one_message("choosing the font", [&](DialogDriver& dialogs) {
    dialogs.answer_file_dialog(font_path);
    // Taken only if the file still reads as a collection.
    dialogs.answer_face_dialog(1);
    window.openFileDialog();
    opened = dialogs.messages().isEmpty();
  }));
  if (!opened) {
    QVERIFY(window.fontPath().isEmpty());  // a refused file is not taken
    ++refused_;
    return;
  }
  ++loaded_;
  QCOMPARE(window.fontPath(), font_path);

  // The load ran on choosing (a small file, Export tab current); check a
  // glyph and export it.
  auto* table = window.findChild<QTableView*>(QStringLiteral("table_view"));
  QVERIFY(table);
  auto* model = qobject_cast<QStandardItemModel*>(table->model());
  if (model->rowCount() > 0) model->item(0, 0)->setCheckState(Qt::Checked);
  QVERIFY(at_most_one_message("exporting", [&](DialogDriver& dialogs) {
    dialogs.answer_folder_dialog(out);
    window.saveFiles();
  }));
  QVERIFY(at_most_one_message("subsetting", [&](DialogDriver& dialogs) {
    dialogs.answer_folder_dialog(out);
    window.save_files_sub();
  }));
  auto* formats = window.findChild<QComboBox*>();
  QVERIFY(formats);
  for (int format = 0; format < formats->count(); ++format) {
    formats->setCurrentIndex(format);
    QVERIFY(at_most_one_message("converting", [&](DialogDriver& dialogs) {
      dialogs.answer_folder_dialog(out);
      window.on_convert_click();
    }));
  }
  QVERIFY(at_most_one_message("Base64", [&](DialogDriver&) { window.onGetBase64(); }));
}

void TestHostile::names_decoded_stay_within_twice_their_table_data() {
  QTest::addColumn<bool>("every_record");
  QTest::newRow("face listed, opened, summed up and described") << false;
  QTest::newRow("every record of the face asked for") << true;
}

// The second face's 'name' table of 16,000 records, each a 64 KB string over
// the same 192 KB: the face is read as the window reads it (its collection's
// faces listed, the face opened, its summary, descriptors and file name).
void TestHostile::names_decoded_stay_within_twice_their_table() {
  QFETCH(bool, every_record);
  QTemporaryDir work;
  const QString path = work.filePath(QStringLiteral("names.ttc"));
  QVERIFY(write_file(path, overlapping_names_collection()).ok());

  const Result<FontFile> file = FontFile::read(path);
  QVERIFY(file.ok());
  for (std::uint32_t face = 0; face < file->face_count(); ++face) (void)file->face_names(face);
  const Result<FontPtr> font = file->open(1);
  QVERIFY(font.ok());
  (void)get_font_info(**font);
  QVERIFY(font_face_descriptors((*font)->sfnt(), (*font)->directory()).ok());
  (void)face_file_stem(**font, path);
  if (every_record) {
    for (const NameEntry& entry : (*font)->names().entries()) (void)(*font)->names().record(entry);
  }

  const std::size_t table_size = (*font)->table(tag("name"))->size();
  const std::size_t decoded = (*font)->names().decoded_bytes();
  QVERIFY2(decoded <= 2 * table_size,
           qPrintable(QStringLiteral("%1 bytes of text from a table of %2")
                          .arg(decoded)
                          .arg(table_size)));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
