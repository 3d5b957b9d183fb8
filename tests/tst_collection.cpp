// Font collections in the font platform: every face opens as the font it was
// made of, its tables shared or not; a face written on its own is that font
// again; a face must be chosen and exist; and a damaged collection is refused
// in one sentence before anything is read out of bounds. WOFF2 collections
// from the W3C suite are read against fontTools.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "collection.h"
#include "container.h"
#include "font_builder.h"
#include "font_file.h"

using namespace glyphkiln;
using namespace glyphkiln::test;

namespace {

const QString kFontFacts = QStringLiteral(GLYPHKILN_SOURCE_DIR "/tests/support/font_facts.py");
const QString kConformance = QStringLiteral(GLYPHKILN_TEST_DATA "/conformance/woff2-decoder/");

// Two faces of one family that differ in their names and one glyph, as the
// styles of a family do: every other table is the same and shared.
ByteBuffer face_font(const std::string& style, char32_t extra) {
  FontSpec spec = simple_font({{U'A', "A"}, {extra, "extra"}});
  spec.names = {{3, 1, 0x409, 1, "Pair", std::nullopt},
                {3, 1, 0x409, 2, style, std::nullopt},
                {3, 1, 0x409, 4, "Pair " + style, std::nullopt},
                {3, 1, 0x409, 6, "Pair-" + style, std::nullopt}};
  return build_font(spec);
}

QJsonObject font_facts(const QStringList& arguments) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), QStringList{kFontFacts} + arguments);
  if (!python.waitForFinished(60'000) || python.exitCode() != 0)
    qWarning("fontTools cannot read %s: %s", qPrintable(arguments.join(u' ')),
             python.readAllStandardError().constData());
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void put_u32(ByteBuffer& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + std::size_t(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t get_u32(const ByteBuffer& bytes, std::size_t offset) {
  Reader reader(bytes);
  std::uint32_t value = 0;
  (void)(reader.seek(offset) && reader.read(value));
  return value;
}

QString text(const std::u16string& name) {
  return QString::fromStdU16String(name);
}

// A collection of one face whose directory lists 1,000 tables, each the
// whole of a 300 KB file: small on disk, 300 MB once each table has a place
// of its own.
ByteBuffer overlapping_tables() {
  constexpr std::uint32_t kTables = 1000;
  constexpr std::size_t kSize = 300 * 1024;
  Writer out;
  out.u32(kCollectionTag);
  out.u16(1);
  out.u16(0);
  out.u32(1);
  out.u32(16);
  write_sfnt_header(out, kTrueTypeFlavor, kTables);
  for (std::uint32_t i = 0; i < kTables; ++i) {
    out.u32(tag("t000") + i);  // distinct tags
    out.u32(0);
    out.u32(0);
    out.u32(kSize);
  }
  ByteBuffer file = out.take();
  file.resize(kSize);
  return file;
}

}  // namespace

class TestCollection : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void every_face_opens_as_the_font_it_was_made_of_data();
  void every_face_opens_as_the_font_it_was_made_of();
  void listing_names_each_face();
  void a_face_written_alone_is_its_font_again();
  void a_face_must_be_chosen_and_exist_data();
  void a_face_must_be_chosen_and_exist();
  void damaged_collection_is_refused_in_one_sentence_data();
  void damaged_collection_is_refused_in_one_sentence();
  void woff2_collection_faces_read_as_fonttools_reads_them_data();
  void woff2_collection_faces_read_as_fonttools_reads_them();
  void small_tables_are_read_as_the_opened_face_holds_them_data();
  void small_tables_are_read_as_the_opened_face_holds_them();

 private:
  QTemporaryDir dir_;
  ByteBuffer regular_;
  ByteBuffer bold_;
  ByteBuffer pair_;  // regular_ and bold_, version 1
};

void TestCollection::initTestCase() {
  QVERIFY(dir_.isValid());
  regular_ = face_font("Regular", U'R');
  bold_ = face_font("Bold", U'B');
  pair_ = build_collection({regular_, bold_});
  // The shared tables are stored once.
  QVERIFY(pair_.size() < regular_.size() + bold_.size());
}

void TestCollection::every_face_opens_as_the_font_it_was_made_of_data() {
  QTest::addColumn<int>("version");
  QTest::addColumn<bool>("on_disk");
  QTest::newRow("version 1 header, read from disk a piece at a time") << 1 << true;
  QTest::newRow("version 2 header, with its signature fields") << 2 << true;
  QTest::newRow("version 1 header, in memory") << 1 << false;
}

// The faces, in order, against the single fonts they were made of.
void TestCollection::every_face_opens_as_the_font_it_was_made_of() {
  QFETCH(int, version);
  QFETCH(bool, on_disk);
  const ByteBuffer file = build_collection({regular_, bold_}, static_cast<std::uint16_t>(version));
  const QString path = dir_.filePath(QStringLiteral("pair%1.ttc").arg(version));
  QVERIFY(write_file(path, file).ok());
  Result<FontFile> read = on_disk ? FontFile::read(path) : FontFile::from_bytes(file);
  QVERIFY2(read, read.reason().c_str());
  QVERIFY(read->is_collection());
  QCOMPARE(read->face_count(), 2u);
  const std::vector<ByteBuffer> fonts{regular_, bold_};
  for (std::uint32_t face = 0; face < 2; ++face) {
    Result<FontPtr> opened = read->open(face);
    QVERIFY2(opened, opened.reason().c_str());
    const Result<FontPtr> alone = Font::from_bytes(fonts[face]);
    QVERIFY(alone);
    QCOMPARE((*opened)->face_index(), std::optional<std::uint32_t>(face));
    QCOMPARE((*opened)->glyph_names(), (*alone)->glyph_names());
    QVERIFY((*opened)->unicode_map() == (*alone)->unicode_map());
    QCOMPARE((*opened)->names().entries().size(), (*alone)->names().entries().size());
    std::string path_data, alone_data;
    (*opened)->append_path_data(1, path_data);
    (*alone)->append_path_data(1, alone_data);
    QCOMPARE(path_data, alone_data);
  }
}

void TestCollection::listing_names_each_face() {
  FontSpec nameless = simple_font({{U'A', "A"}});
  nameless.with_name = false;
  FontSpec ps_only = simple_font({{U'A', "A"}});
  ps_only.names = {{3, 1, 0x409, 6, "OnlyPostScript", std::nullopt}};
  const ByteBuffer file =
      build_collection({regular_, build_font(nameless), build_font(ps_only), bold_});
  Result<FontFile> read = FontFile::from_bytes(file);
  QVERIFY2(read, read.reason().c_str());
  QCOMPARE(read->face_count(), 4u);
  QStringList names;
  for (std::uint32_t face = 0; face < read->face_count(); ++face) {
    const FaceNames face_names = read->face_names(face);
    names << text(face_names.full_name) + u'|' + text(face_names.postscript_name);
  }
  QCOMPARE(names, (QStringList{"Pair Regular|Pair-Regular", "|", "|OnlyPostScript",
                               "Pair Bold|Pair-Bold"}));
}

// Laid out and summed as build_sfnt does, the face written alone is byte for
// byte the font it was made of, shared tables and checksums included.
void TestCollection::a_face_written_alone_is_its_font_again() {
  Result<FontFile> read = FontFile::from_bytes(pair_);
  QVERIFY(read);
  for (std::uint32_t face = 0; face < 2; ++face) {
    Result<std::shared_ptr<const ByteBuffer>> alone = read->standalone(face);
    QVERIFY2(alone, alone.reason().c_str());
    QVERIFY(**alone == (face == 0 ? regular_ : bold_));
  }
  // A single font is given back as it is, not copied.
  Result<FontFile> single = FontFile::from_bytes(regular_);
  QVERIFY(single);
  QCOMPARE(single->standalone(std::nullopt)->get(), single->standalone(0)->get());
}

void TestCollection::a_face_must_be_chosen_and_exist_data() {
  QTest::addColumn<bool>("collection");
  QTest::addColumn<int>("face");  // -1: none given
  QTest::addColumn<QString>("reason");
  QTest::newRow("collection, no face") << true << -1 << QString::fromLatin1(kCollectionReason);
  QTest::newRow("collection, face past the last")
      << true << 2 << "the collection holds 2 faces, numbered 0 to 1, so there is no face 2";
  QTest::newRow("single font, face 1")
      << false << 1 << "the file holds a single font, so there is no face 1";
  QTest::newRow("single font, face 0 is the font") << false << 0 << QString();
}

void TestCollection::a_face_must_be_chosen_and_exist() {
  QFETCH(bool, collection);
  QFETCH(int, face);
  QFETCH(QString, reason);
  const QString path =
      dir_.filePath(collection ? QStringLiteral("c.ttc") : QStringLiteral("s.ttf"));
  QVERIFY(write_file(path, collection ? pair_ : regular_).ok());
  const std::optional<std::uint32_t> asked =
      face < 0 ? std::nullopt : std::optional<std::uint32_t>(face);
  const Result<FontPtr> opened = Font::open({path, asked});
  QCOMPARE(QString::fromStdString(opened.reason()), reason);
  const Result<FontFile> file = FontFile::read(path);
  QVERIFY(file);
  QCOMPARE(QString::fromStdString(file->standalone(asked).reason()), reason);
}

void TestCollection::damaged_collection_is_refused_in_one_sentence_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<int>("face");  // opened after the collection is read
  QTest::addColumn<QString>("reason");
  const auto row = [](const char* name, ByteBuffer bytes, int face, const char* reason) {
    QTest::newRow(name) << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                      qsizetype(bytes.size()))
                        << face << QString::fromLatin1(reason);
  };
  const std::size_t face1 = get_u32(pair_, 16);
  const auto changed = [this](std::size_t offset, std::uint32_t value) {
    ByteBuffer bytes = pair_;
    put_u32(bytes, offset, value);
    return bytes;
  };
  const auto cut = [this](std::size_t size) {
    return ByteBuffer(pair_.begin(), pair_.begin() + long(size));
  };

  row("header cut short", cut(10), 0, "the collection header is truncated");
  row("unknown version 3", changed(4, 0x00030000), 0,
      "the collection header has the unknown version 3");
  row("no faces", changed(8, 0), 0, "the collection holds no faces");
  row("257 faces, one more than the cap", changed(8, kMaxFaces + 1), 0,
      "the collection claims 257 faces, more than any real collection holds");
  row("four billion faces", changed(8, 0xFFFFFFFF), 0,
      "the collection claims 4294967295 faces, more than any real collection holds");
  row("list of faces cut short", cut(14), 0, "the collection's list of faces is truncated");
  row("face offset past the end", changed(16, 0xFFFFFFF0), 0,
      "face 1 of the collection is damaged: the font is too short to hold a table directory");
  row("face offset at the collection header", changed(12, 0), 0,
      "face 0 of the collection is damaged: the font's table directory has an unknown version");
  row("face directory claims more tables than the file holds", changed(face1 + 4, 1000u << 16), 0,
      "face 1 of the collection is damaged: the font's table directory is truncated");
  row("shared table past the end", changed(face1 + 12 + 8, std::uint32_t(pair_.size())), 0,
      "face 1 of the collection is damaged: a table lies outside the font file");
  row("shared tables that add up to 300 MB", overlapping_tables(), 0,
      "the face's tables add up to more than 256 MiB");
}

// Read from a file on disk a piece at a time, and from memory: the same
// sentence both ways, and never a read past the end (the suite runs under
// the address sanitizer).
void TestCollection::damaged_collection_is_refused_in_one_sentence() {
  QFETCH(QByteArray, file);
  QFETCH(int, face);
  QFETCH(QString, reason);
  const QString path = dir_.filePath(QStringLiteral("damaged.ttc"));
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(file.constData()),
                    std::size_t(file.size()));
  QVERIFY(write_file(path, bytes).ok());
  for (const Result<FontPtr>& opened :
       {Font::open({path, std::uint32_t(face)}), Font::from_bytes(bytes, std::uint32_t(face))})
    QCOMPARE(QString::fromStdString(opened.reason()), reason);
}

// The suite's regenerated files: its original ones carry its generator's
// hmtx bug (see tst_containers).
void TestCollection::woff2_collection_faces_read_as_fonttools_reads_them_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("faces in another order than their tables")
      << QStringLiteral("roundtrip-collection-order-001");
  QTest::newRow("collection with a signature") << QStringLiteral("roundtrip-collection-dsig-001");
}

// Each face of the WOFF2, written alone, reads in fontTools as the same face
// of the reference collection the W3C suite gives beside it.
void TestCollection::woff2_collection_faces_read_as_fonttools_reads_them() {
  QFETCH(QString, name);
  Result<FontFile> read = FontFile::read(kConformance + name + QStringLiteral(".regen.woff2"));
  QVERIFY2(read, read.reason().c_str());
  QVERIFY(read->is_collection());
  QVERIFY(read->face_count() >= 2);
  for (std::uint32_t face = 0; face < read->face_count(); ++face) {
    QVERIFY(read->open(face));
    Result<std::shared_ptr<const ByteBuffer>> alone = read->standalone(face);
    QVERIFY2(alone, alone.reason().c_str());
    const QString path = dir_.filePath(QStringLiteral("face%1.ttf").arg(face));
    QVERIFY(write_file(path, **alone).ok());
    const QJsonObject ours = font_facts({path});
    const QJsonObject reference = font_facts({QStringLiteral("--face"), QString::number(face),
                                              kConformance + name + QStringLiteral(".ref.ttf")});
    QVERIFY(!ours.isEmpty() && !reference.isEmpty());
    for (const char* fact : {"glyph_order", "cmap", "hmtx", "outlines", "names"})
      QCOMPARE(ours[QLatin1String(fact)], reference[QLatin1String(fact)]);
  }
}

void TestCollection::small_tables_are_read_as_the_opened_face_holds_them_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<int>("face");  // -1: none given
  const auto bytes = [](const ByteBuffer& buffer) {
    return QByteArray(reinterpret_cast<const char*>(buffer.data()),
                      static_cast<qsizetype>(buffer.size()));
  };
  FontSpec short_hmtx = simple_font({{U'A', "A"}});
  short_hmtx.extra_tables.push_back({tag("hmtx"), ByteBuffer(2)});
  QTest::newRow("the second face of a collection") << bytes(pair_) << "ttc" << 1;
  QTest::newRow("a single font") << bytes(regular_) << "ttf" << -1;
  QTest::newRow("a WOFF") << bytes(encode_woff(regular_).value()) << "woff" << -1;
  QTest::newRow("a WOFF2") << bytes(encode_woff2(regular_, 1).value()) << "woff2" << -1;
  QTest::newRow("a collection with no face chosen is refused as opening it is")
      << bytes(pair_) << "ttc" << -1;
  QTest::newRow("a face beyond the last is refused as opening it is")
      << bytes(pair_) << "ttc" << 2;
  QTest::newRow("an 'hmtx' shorter than 'hhea' says is refused as opening it is")
      << bytes(build_font(short_hmtx)) << "ttf" << -1;
}

// The names and styles of many fonts are told from 'name', 'OS/2' and a few
// more small tables, read without the rest of the face: each is the opened
// face's own, and a font that does not open is refused in the same words.
void TestCollection::small_tables_are_read_as_the_opened_face_holds_them() {
  QFETCH(QByteArray, file);
  QFETCH(QString, suffix);
  QFETCH(int, face);
  const QString path = dir_.filePath(QStringLiteral("small-tables.") + suffix);
  QVERIFY(write_file(path, Bytes(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                 static_cast<std::size_t>(file.size())))
              .ok());
  const std::optional<std::uint32_t> index =
      face >= 0 ? std::optional<std::uint32_t>(face) : std::nullopt;
  const std::array<std::uint32_t, 2> tags{tag("name"), tag("OS/2")};
  const Result<FaceTables> tables = read_face_tables(path, index, tags);
  const Result<FontPtr> opened = Font::open({path, index});
  QCOMPARE(QString::fromStdString(tables.reason()), QString::fromStdString(opened.reason()));
  if (!opened) return;
  for (std::uint32_t wanted : tags) {
    const auto read = tables->directory.table(tables->sfnt, wanted);
    const auto held = (*opened)->table(wanted);
    QVERIFY(read && held && std::equal(read->begin(), read->end(), held->begin(), held->end()));
  }
  QVERIFY(!tables->directory.has(tag("glyf")));
  QCOMPARE(tables->collection, suffix == QStringLiteral("ttc"));
  QVERIFY(tables->container == (*opened)->container());
}

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"
