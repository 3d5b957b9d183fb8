// The WOFF 1.0 and WOFF 2.0 codecs: the W3C conformance fonts opened or
// refused as their manifests say, real fonts carried through both containers
// and back, our output checked by independent readers, and damaged headers
// refused with a reason a person can act on.
#include <QtTest>
#include <map>

#include "container.h"
#include "debian_fonts.h"
#include "font.h"
#include "font_builder.h"
#include "sfnt.h"

using namespace glyphkiln;

namespace {

const QString kConformance = QStringLiteral(GLYPHKILN_TEST_DATA "/conformance/");
const QString kDejaVu = test::kDejaVuSans.path();
const QString kCantarell = test::kCantarell.path();
// Size does not matter in most tests; Brotli's top quality costs seconds per font.
constexpr int kFastQuality = 5;

ByteBuffer read_all(const QString& path) {
  auto bytes = read_file(path);
  return bytes ? std::move(bytes).value() : ByteBuffer{};
}

// A manifest as rows of column name -> value.
QList<QHash<QString, QString>> read_manifest(const QString& suite) {
  QFile file(kConformance + suite + "/manifest.tsv");
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  const QStringList columns = lines.value(0).split('\t');
  QList<QHash<QString, QString>> rows;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringList cells = lines[i].split('\t');
    QHash<QString, QString> row;
    for (qsizetype c = 0; c < columns.size(); ++c) row[columns[c]] = cells.value(c);
    rows.push_back(row);
  }
  return rows;
}

// A tag from its text, padded with spaces ("CFF" is 'CFF ').
std::uint32_t tag_of(const QString& text) {
  const QByteArray latin = text.toLatin1().leftJustified(4, ' ', true);
  std::uint32_t value = 0;
  for (char c : latin) value = value << 8 | static_cast<std::uint8_t>(c);
  return value;
}

std::uint32_t be32(Bytes data, std::size_t offset) {
  Reader reader(data);
  std::uint32_t value = 0;
  if (!reader.seek(offset) || !reader.read(value)) return 0;
  return value;
}

std::uint16_t be16(Bytes data, std::size_t offset) {
  Reader reader(data);
  std::uint16_t value = 0;
  if (!reader.seek(offset) || !reader.read(value)) return 0;
  return value;
}

using Tables = std::map<std::uint32_t, Bytes>;

// The tables of one font whose directory starts at `offset` (table offsets
// count from the start of the file, also inside a collection).
std::optional<Tables> tables_at(Bytes file, std::size_t offset) {
  Reader reader(file);
  std::uint16_t count = 0;
  if (!reader.seek(offset + 4) || !reader.read(count) || !reader.skip(6)) return std::nullopt;
  Tables tables;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint32_t table_tag = 0, checksum = 0, table_offset = 0, length = 0;
    if (!(reader.read(table_tag) && reader.read(checksum) && reader.read(table_offset) &&
          reader.read(length)))
      return std::nullopt;
    const auto data = slice(file, table_offset, length);
    if (!data) return std::nullopt;
    tables[table_tag] = *data;
  }
  return tables;
}

// Every font of a plain sfnt or a collection; nothing if any directory is
// damaged. This is how the tests tell that a collection's header is sane.
std::optional<std::vector<Tables>> fonts_of(Bytes file) {
  std::vector<std::size_t> offsets{0};
  if (detect_kind(file) == FileKind::Collection) {
    const std::uint32_t count = be32(file, 8);
    if (count == 0 || count > kMaxTables || 12 + 4 * std::size_t{count} > file.size())
      return std::nullopt;
    offsets.clear();
    for (std::uint32_t i = 0; i < count; ++i) offsets.push_back(be32(file, 12 + 4 * i));
  }
  std::vector<Tables> fonts;
  for (std::size_t offset : offsets) {
    auto tables = tables_at(file, offset);
    if (!tables || tables->empty()) return std::nullopt;
    fonts.push_back(std::move(*tables));
  }
  return fonts;
}

// `head` without the fields a rewrite may change: checkSumAdjustment, the
// modified date and flags bit 11 (set by WOFF2 decoders on transformed glyf).
ByteBuffer comparable_head(Bytes head) {
  ByteBuffer copy(head.begin(), head.end());
  if (copy.size() >= 36) {
    std::fill_n(copy.begin() + 8, 4, std::uint8_t{0});
    std::fill_n(copy.begin() + 28, 8, std::uint8_t{0});
    copy[16] &= static_cast<std::uint8_t>(~0x08u);
  }
  return copy;
}

// A simple glyph in a form that ignores how its points were packed: the
// header, contour ends and instructions as stored, then each point's
// on-curve and overlap bits and absolute coordinates. Packing (flag repeats,
// short and same-as-previous coordinates, padding) is the encoder's choice,
// and a WOFF2 decoder repacks every glyph it rebuilds.
std::optional<ByteBuffer> unpacked_simple_glyph(Bytes glyph, std::int16_t contours) {
  Reader reader(glyph);
  std::uint16_t last_point = 0, instruction_length = 0;
  if (!reader.skip(10 + 2 * std::size_t(contours) - 2) || !reader.read(last_point) ||
      !reader.read(instruction_length) || !reader.skip(instruction_length))
    return std::nullopt;
  const std::size_t points = std::size_t{last_point} + 1u;
  ByteBuffer out(glyph.begin(), glyph.begin() + static_cast<std::ptrdiff_t>(reader.offset()));
  std::vector<std::uint8_t> flags;
  while (flags.size() < points) {
    std::uint8_t flag = 0, repeat = 0;
    if (!reader.read(flag) || ((flag & 0x08) && !reader.read(repeat))) return std::nullopt;
    flags.insert(flags.end(), std::size_t{repeat} + 1u, flag);
  }
  for (std::uint8_t short_bit : {std::uint8_t{0x02}, std::uint8_t{0x04}}) {
    const std::uint8_t same_bit = static_cast<std::uint8_t>(short_bit << 3);
    std::int32_t value = 0;
    for (std::size_t i = 0; i < points; ++i) {
      std::uint8_t small = 0;
      std::int16_t large = 0;
      if (flags[i] & short_bit) {
        if (!reader.read(small)) return std::nullopt;
        value += (flags[i] & same_bit) ? small : -small;
      } else if (!(flags[i] & same_bit)) {
        if (!reader.read(large)) return std::nullopt;
        value += large;
      }
      for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  }
  for (std::size_t i = 0; i < points; ++i) out.push_back(flags[i] & 0x41);
  return out;
}

// Each glyph of a TrueType font, unpacked where simple, else as stored
// without trailing zeros; so `glyf` and `loca` compare glyph by glyph.
std::optional<std::vector<ByteBuffer>> glyphs_of(const Tables& font) {
  const auto head = font.find(tag("head")), maxp = font.find(tag("maxp"));
  const auto loca = font.find(tag("loca")), glyf = font.find(tag("glyf"));
  if (head == font.end() || maxp == font.end() || loca == font.end() || glyf == font.end())
    return std::nullopt;
  const bool long_offsets = be16(head->second, 50) != 0;
  const std::size_t count = be16(maxp->second, 4);
  if (loca->second.size() < (count + 1) * (long_offsets ? 4 : 2)) return std::nullopt;
  auto offset = [&](std::size_t i) -> std::size_t {
    return long_offsets ? be32(loca->second, 4 * i) : 2u * be16(loca->second, 2 * i);
  };
  std::vector<ByteBuffer> glyphs;
  for (std::size_t i = 0; i < count; ++i) {
    if (offset(i) > offset(i + 1)) return std::nullopt;
    const auto data = slice(glyf->second, offset(i), offset(i + 1) - offset(i));
    if (!data) return std::nullopt;
    const auto contours = static_cast<std::int16_t>(be16(*data, 0));
    std::optional<ByteBuffer> glyph = ByteBuffer(data->begin(), data->end());
    if (contours > 0) glyph = unpacked_simple_glyph(*data, contours);
    if (!glyph) return std::nullopt;
    while (!glyph->empty() && glyph->back() == 0) glyph->pop_back();
    glyphs.push_back(std::move(*glyph));
  }
  return glyphs;
}

QString tag_name(std::uint32_t table_tag) {
  const char text[] = {char(table_tag >> 24), char(table_tag >> 16), char(table_tag >> 8),
                       char(table_tag), 0};
  return QString::fromLatin1(text);
}

// Empty when the two fonts hold the same tables, else the first that differs.
// Besides `head`'s bookkeeping and the glyph padding, a dropped DSIG is
// expected: a signature cannot survive a re-encoding.
QString font_difference(Tables want, Tables got) {
  want.erase(tag("DSIG"));
  got.erase(tag("DSIG"));
  if (want.size() != got.size()) return "the set of tables differs";
  for (const auto& [table_tag, data] : want) {
    const auto other = got.find(table_tag);
    if (other == got.end()) return "'" + tag_name(table_tag) + "' is missing";
    bool same = std::equal(data.begin(), data.end(), other->second.begin(), other->second.end());
    if (table_tag == tag("head")) same = comparable_head(data) == comparable_head(other->second);
    if (table_tag == tag("glyf") || table_tag == tag("loca")) {
      const auto glyphs = glyphs_of(want);
      same = glyphs && glyphs == glyphs_of(got);
    }
    if (!same) return "'" + tag_name(table_tag) + "' differs";
  }
  return {};
}

QString table_difference(Bytes expected, Bytes actual) {
  const auto want = fonts_of(expected);
  const auto got = fonts_of(actual);
  if (!want || !got) return "a table directory is damaged";
  if (want->size() != got->size()) return "the number of fonts differs";
  for (std::size_t f = 0; f < want->size(); ++f)
    if (QString difference = font_difference((*want)[f], (*got)[f]); !difference.isEmpty())
      return QString("font %1: %2").arg(f).arg(difference);
  return {};
}

// Runs a tool to completion; its output on failure.
QString run_tool(const QString& program, const QStringList& arguments) {
  const QString path = program.startsWith('/') ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return program + " is not installed";
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(path, arguments);
  if (!process.waitForFinished(120'000)) return program + " did not finish";
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return program + " failed: " + QString::fromUtf8(process.readAll()).left(500);
  return {};
}

bool save(const QString& path, Bytes data) {
  return write_file(path, data).ok();
}

}  // namespace

class TestContainers : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void useragent_files_open_or_are_refused_as_listed_data();
  void useragent_files_open_or_are_refused_as_listed();
  void decoder_files_decode_to_their_reference_data();
  void decoder_files_decode_to_their_reference();
  void real_fonts_survive_both_containers_data();
  void real_fonts_survive_both_containers();
  void woff_round_trip_gives_back_the_source_file();
  void woff2_at_top_quality_is_read_by_others();
  void damaged_woff_is_refused_with_a_reason_data();
  void damaged_woff_is_refused_with_a_reason();
  void woff_blocks_that_ots_opens_are_accepted_data();
  void woff_blocks_that_ots_opens_are_accepted();
  void last_woff_block_may_end_unpadded();
  void damaged_woff2_header_is_refused_with_a_reason_data();
  void damaged_woff2_header_is_refused_with_a_reason();
  void encoders_refuse_what_they_cannot_hold_data();
  void encoders_refuse_what_they_cannot_hold();
};

void TestContainers::initTestCase() {
  REQUIRE_DEBIAN_FONTS(test::kDejaVuSans, test::kCantarell);
}

// ---- W3C conformance fonts -------------------------------------------------

void TestContainers::useragent_files_open_or_are_refused_as_listed_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("accept");
  for (const QString& suite : QStringList{"woff1-useragent", "woff2-useragent"}) {
    const auto rows = read_manifest(suite);
    QVERIFY2(rows.size() > 250, qPrintable("cannot read the manifest of " + suite));
    for (const auto& row : rows)
      QTest::addRow("%s/%s", qPrintable(suite), qPrintable(row["file"]))
          << kConformance + suite + "/" + row["file"] << (row["expected"] == "accept");
  }
}

void TestContainers::useragent_files_open_or_are_refused_as_listed() {
  QFETCH(QString, path);
  QFETCH(bool, accept);
  const ByteBuffer file = read_all(path);
  QVERIFY2(!file.empty(), qPrintable("cannot read " + path));

  const auto sfnt = unwrap(file);
  if (!accept) {
    QVERIFY2(!sfnt, "a file the manifest rejects was unwrapped");
    QVERIFY(!sfnt.reason().empty());
    return;
  }
  QVERIFY2(sfnt, sfnt.reason().c_str());
  QVERIFY2(fonts_of(*sfnt), "the unwrapped font has a damaged table directory");
  if (detect_kind(*sfnt) == FileKind::Collection) return;
  const auto directory = SfntDirectory::parse(*sfnt);
  QVERIFY2(directory, directory.reason().c_str());
  const auto font = Font::from_bytes(file);
  QVERIFY2(font, font.reason().c_str());
}

void TestContainers::decoder_files_decode_to_their_reference_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<bool>("accept");
  QTest::addColumn<QString>("reference");
  const auto rows = read_manifest("woff2-decoder");
  QVERIFY2(rows.size() > 150, "cannot read the woff2-decoder manifest");
  const QString folder = kConformance + "woff2-decoder/";
  for (const auto& row : rows) {
    const bool roundtrip = row["roundtrip"] == "yes";
    const QString regen = row["regen_file"];
    QTest::newRow(qPrintable(row["file"]))
        << folder + row["file"] << (row["expected"] == "accept")
        << (roundtrip && regen.isEmpty() ? folder + row["reference"] : QString());
    // Where the suite's own file carries its generator's hmtx bug, the
    // regenerated file is the one that must decode to the reference.
    if (roundtrip && !regen.isEmpty())
      QTest::newRow(qPrintable(regen)) << folder + regen << true << folder + row["reference"];
  }
}

void TestContainers::decoder_files_decode_to_their_reference() {
  QFETCH(QString, path);
  QFETCH(bool, accept);
  QFETCH(QString, reference);
  const ByteBuffer file = read_all(path);
  QVERIFY2(!file.empty(), qPrintable("cannot read " + path));

  const auto sfnt = decode_woff2(file);
  if (!accept) {
    QVERIFY2(!sfnt, "a file the manifest rejects was decoded");
    QVERIFY(!sfnt.reason().empty());
    return;
  }
  QVERIFY2(sfnt, sfnt.reason().c_str());
  QVERIFY2(fonts_of(*sfnt), "the decoded font has a damaged table directory");
  if (reference.isEmpty()) return;
  const ByteBuffer expected = read_all(reference);
  QVERIFY(!expected.empty());
  // woff2 1.0.2 predates the overlapSimpleBitmap that WOFF 2.0 added to the
  // transformed glyf in 2022: it ignores the bitmap and drops the flags. This
  // row passes unexpectedly, and should lose this line, once it knows them.
  QEXPECT_FAIL("roundtrip-glyf-overlaps-001.woff2", "woff2 1.0.2 drops OVERLAP_SIMPLE", Continue);
  const QString difference = table_difference(expected, *sfnt);
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// ---- Real fonts through our encoders ---------------------------------------

void TestContainers::real_fonts_survive_both_containers_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<int>("container");
  for (const QString& path : {kDejaVu, kCantarell}) {
    const QString name = QFileInfo(path).fileName();
    QTest::addRow("%s as WOFF", qPrintable(name)) << path << int(Container::Woff);
    QTest::addRow("%s as WOFF2", qPrintable(name)) << path << int(Container::Woff2);
  }
}

// Written, then read back by us, by ots-sanitize (the browsers' validator) and
// by an independent decoder: fontTools for WOFF, woff2_decompress for WOFF2.
void TestContainers::real_fonts_survive_both_containers() {
  QFETCH(QString, source);
  QFETCH(int, container);
  const ByteBuffer sfnt = read_all(source);
  QVERIFY2(!sfnt.empty(), qPrintable("cannot read " + source));
  const bool woff = Container(container) == Container::Woff;

  const auto wrapped = woff ? encode_woff(sfnt) : encode_woff2(sfnt, kFastQuality);
  QVERIFY2(wrapped, wrapped.reason().c_str());
  QVERIFY(wrapped->size() < sfnt.size());
  const auto ours = unwrap(*wrapped);
  QVERIFY2(ours, ours.reason().c_str());
  QString difference = table_difference(sfnt, *ours);
  QVERIFY2(difference.isEmpty(), qPrintable("our decoder: " + difference));

  QTemporaryDir dir;
  const QString written = dir.filePath(woff ? "font.woff" : "font.woff2");
  const QString decoded = dir.filePath("font.ttf");
  QVERIFY(save(written, *wrapped));
  QString failure = run_tool("ots-sanitize", {written, dir.filePath("sanitized.ttf")});
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  failure = woff ? run_tool("/usr/bin/python3",
                            {"-c",
                             "import sys\nfrom fontTools.ttLib import TTFont\n"
                             "f = TTFont(sys.argv[1])\nf.flavor = None\nf.save(sys.argv[2])",
                             written, decoded})
                 : run_tool("woff2_decompress", {written});
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  difference = table_difference(sfnt, read_all(decoded));
  QVERIFY2(difference.isEmpty(), qPrintable("independent decoder: " + difference));
}

// The encoder keeps the source's table order and checksums, so a well-formed
// source comes back unchanged, checkSumAdjustment included.
void TestContainers::woff_round_trip_gives_back_the_source_file() {
  for (const QString& path : {kDejaVu, kCantarell}) {
    const ByteBuffer sfnt = read_all(path);
    QVERIFY2(!sfnt.empty(), qPrintable("cannot read " + path));
    const auto woff = encode_woff(sfnt);
    QVERIFY2(woff, woff.reason().c_str());
    const auto back = decode_woff(*woff);
    QVERIFY2(back, back.reason().c_str());
    QVERIFY2(*back == sfnt, qPrintable(path));
  }
}

void TestContainers::woff2_at_top_quality_is_read_by_others() {
  const ByteBuffer sfnt =
      test::build_font(test::simple_font({{U'A', "A"}, {U'B', "B"}, {U'\u00E9', "eacute"}}));
  const auto woff2 = encode_woff2(sfnt, 11);
  QVERIFY2(woff2, woff2.reason().c_str());
  QTemporaryDir dir;
  QVERIFY(save(dir.filePath("small.woff2"), *woff2));
  QString failure =
      run_tool("ots-sanitize", {dir.filePath("small.woff2"), dir.filePath("out.ttf")});
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  failure = run_tool("woff2_decompress", {dir.filePath("small.woff2")});
  QVERIFY2(failure.isEmpty(), qPrintable(failure));
  const QString difference = table_difference(sfnt, read_all(dir.filePath("small.ttf")));
  QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// ---- Damaged files ---------------------------------------------------------

namespace {

// Header fields of a WOFF 1.0 file by name, and the directory fields of a
// table as "<tag>.<field>", with their offsets and widths.
std::optional<std::pair<std::size_t, int>> woff_field(Bytes woff, const QString& name) {
  static const QHash<QString, std::pair<std::size_t, int>> header{
      {"signature", {0, 4}},   {"flavor", {4, 4}},      {"length", {8, 4}},
      {"numTables", {12, 2}},  {"reserved", {14, 2}},   {"totalSfntSize", {16, 4}},
      {"metaOffset", {24, 4}}, {"metaLength", {28, 4}}, {"privOffset", {36, 4}},
      {"privLength", {40, 4}}};
  static const QHash<QString, std::size_t> entry{
      {"tag", 0}, {"offset", 4}, {"compLength", 8}, {"origLength", 12}};
  if (header.contains(name)) return header[name];
  const QStringList parts = name.split('.');
  if (parts.size() != 2 || !entry.contains(parts[1])) return std::nullopt;
  for (std::size_t at = 44; at + 20 <= woff.size(); at += 20)
    if (be32(woff, at) == tag_of(parts[0])) return std::pair{at + entry[parts[1]], 4};
  return std::nullopt;
}

// Applies "field=value", "field+=value" or "field-=value" edits separated by
// ';', in order. A value is a number, a quoted tag ('head') or `size`, the
// file's length at that point; "cut=N" keeps the first N bytes and
// "append=N" adds N zero bytes at the end.
bool apply_edits(ByteBuffer& woff, const QString& edits) {
  static const QRegularExpression edit(R"(^\s*([\w./]+)\s*([+-]?=)\s*(\S+)\s*$)");
  for (const QString& text : edits.split(';', Qt::SkipEmptyParts)) {
    const auto match = edit.match(text);
    if (!match.hasMatch()) return false;
    const QString name = match.captured(1), op = match.captured(2), value_text = match.captured(3);
    std::uint32_t value = 0;
    if (value_text == "size")
      value = static_cast<std::uint32_t>(woff.size());
    else if (value_text.startsWith('\''))
      value = tag_of(value_text.mid(1, value_text.size() - 2));
    else
      value = value_text.toUInt(nullptr, 0);
    if (name == "cut") {
      woff.resize(std::min<std::size_t>(woff.size(), value));
      continue;
    }
    if (name == "append") {
      woff.resize(woff.size() + value);
      continue;
    }
    const auto field = woff_field(woff, name);
    if (!field) return false;
    const auto [offset, width] = *field;
    std::uint32_t current = width == 4 ? be32(woff, offset) : be32(woff, offset) >> 16;
    current = op == "=" ? value : op == "+=" ? current + value : current - value;
    for (int i = 0; i < width; ++i)
      woff[offset + std::size_t(i)] = std::uint8_t(current >> (8 * (width - 1 - i)));
  }
  return true;
}

}  // namespace

void TestContainers::damaged_woff_is_refused_with_a_reason_data() {
  QTest::addColumn<QString>("edits");
  QTest::addColumn<QString>("reason");
  // clang-format off
  const char* const cases[][3] = {
      {"wrong signature",              "signature='XXXX'",    "does not start with 'wOFF'"},
      {"cut inside the header",        "cut=30",              "truncated: its header needs 44 bytes"},
      {"file shorter than its length", "length+=4",           "gives a length of"},
      {"file longer than its length",  "length-=4",           "gives a length of"},
      {"collection flavor",            "flavor='ttcf'",       "unknown font flavor 'ttcf'"},
      {"reserved field set",           "reserved=1",          "reserved field is 1"},
      {"no tables",                    "numTables=0",         "lists no tables"},
      {"absurd table count",           "numTables=60000",     "more than any real font has"},
      {"directory cut short",          "cut=114;length=size", "gives 10 tables but the file ends after 3"},
      {"total sfnt size off by four",  "totalSfntSize+=4",    "gives a font size of"},
      {"table past the end",           "head.offset=4000000", "'head' lies outside the file"},
      {"table off the 4-byte grid",    "head.offset+=2",      "4-byte boundary"},
      {"table over the directory",     "head.offset=44",      "overlaps the WOFF directory"},
      {"tables sharing bytes",         "hhea.offset-=4",      "overlap"},
      {"gap between tables",           "hhea.offset+=4;hhea.compLength-=4", "extraneous data"},
      {"compressed longer than original", "head.origLength=0", "'head' is longer compressed"},
      {"tag listed twice",             "hhea.tag='head'",     "lists 'head' twice"},
      {"metadata past the end",        "metaOffset=size;metaLength=4", "lies outside the file"},
      {"private data over the tables", "privOffset=48;privLength=4", "private data block overlaps"},
      // An empty block still has a place: OTS refuses one elsewhere too.
      {"empty metadata inside the tables", "metaOffset=48",  "metadata block overlaps"},
      // The metadata ends unpadded at the end of the file, so where the
      // private data would begin (its padded end) lies past the file.
      {"private data past the end",
       "metaOffset=size;append=5;metaLength=5;length=size;privOffset=size;privOffset+=3;privLength=4",
       "the WOFF private data block lies outside the file"},
      {"table inflates past its length", "name.origLength-=1", "decompresses to more than"},
  };
  // clang-format on
  for (const auto& [name, edits, reason] : cases)
    QTest::newRow(name) << QString(edits) << QString(reason);
}

// Each case edits a valid WOFF of a small built font (10 tables, `name`
// compressed).
void TestContainers::damaged_woff_is_refused_with_a_reason() {
  QFETCH(QString, edits);
  QFETCH(QString, reason);
  const ByteBuffer sfnt = test::build_font(test::simple_font({{U'A', "A"}}));
  auto encoded = encode_woff(sfnt);
  QVERIFY2(encoded, encoded.reason().c_str());
  ByteBuffer woff = std::move(encoded).value();
  QVERIFY(decode_woff(woff));
  QVERIFY2(apply_edits(woff, edits), "the edit names an unknown field");

  const auto decoded = decode_woff(woff);
  QVERIFY2(!decoded, "a damaged WOFF was decoded");
  const QString actual = QString::fromStdString(decoded.reason());
  QVERIFY2(actual.contains(reason), qPrintable(actual));
  QVERIFY2(actual.front().isLower() && !actual.endsWith('.'), qPrintable(actual));
}

void TestContainers::woff_blocks_that_ots_opens_are_accepted_data() {
  QTest::addColumn<QString>("edits");
  // clang-format off
  const char* const cases[][2] = {
      {"metadata length without an offset",     "metaLength=100"},
      {"private data length without an offset", "privLength=100"},
      {"both lengths without offsets",          "metaLength=8;privLength=8"},
      {"private data after a metadata length without an offset",
       "metaLength=8;privOffset=size;append=8;privLength=8;length=size"},
      {"empty metadata block where the layout puts it, before private data",
       "metaOffset=size;privOffset=size;append=8;privLength=8;length=size"},
  };
  // clang-format on
  for (const auto& [name, edits] : cases) QTest::newRow(name) << QString(edits);
}

// A malformed block we never read must not make a font unreadable where the
// browsers' validator opens it: each case is checked against ots-sanitize too.
void TestContainers::woff_blocks_that_ots_opens_are_accepted() {
  QFETCH(QString, edits);
  const ByteBuffer sfnt = test::build_font(test::simple_font({{U'A', "A"}}));
  auto encoded = encode_woff(sfnt);
  QVERIFY2(encoded, encoded.reason().c_str());
  ByteBuffer woff = std::move(encoded).value();
  QVERIFY2(apply_edits(woff, edits), "the edit names an unknown field");

  QTemporaryDir dir;
  QVERIFY(save(dir.filePath("blocks.woff"), woff));
  const QString failure =
      run_tool("ots-sanitize", {dir.filePath("blocks.woff"), dir.filePath("sanitized.ttf")});
  QVERIFY2(failure.isEmpty(), qPrintable("ots-sanitize refuses the case itself: " + failure));
  const auto decoded = decode_woff(woff);
  QVERIFY2(decoded, decoded.reason().c_str());
  QVERIFY(*decoded == sfnt);
}

// The last block of a WOFF needs no padding: metadata of 5 bytes that ends
// the file is accepted (the refused case above adds a private block after it).
void TestContainers::last_woff_block_may_end_unpadded() {
  const ByteBuffer sfnt = test::build_font(test::simple_font({{U'A', "A"}}));
  auto encoded = encode_woff(sfnt);
  QVERIFY2(encoded, encoded.reason().c_str());
  ByteBuffer woff = std::move(encoded).value();
  QVERIFY(apply_edits(woff, "metaOffset=size;append=5;metaLength=5;length=size"));
  QCOMPARE(woff.size() % 4, std::size_t{1});
  const auto decoded = decode_woff(woff);
  QVERIFY2(decoded, decoded.reason().c_str());
  QVERIFY(*decoded == sfnt);
}

void TestContainers::damaged_woff2_header_is_refused_with_a_reason_data() {
  QTest::addColumn<int>("offset");
  QTest::addColumn<quint32>("value");
  QTest::addColumn<QString>("reason");
  QTest::newRow("wrong signature") << 0 << 0x58585858u << "does not start with 'wOF2'";
  QTest::newRow("file shorter than its length") << 8 << 0x00FFFFFFu << "gives a length of";
  // Before the library sizes its output buffer from it.
  QTest::newRow("font size beyond the cap") << 16 << 0x7FFFFFFFu << "more than the 256 MiB";
}

void TestContainers::damaged_woff2_header_is_refused_with_a_reason() {
  QFETCH(int, offset);
  QFETCH(quint32, value);
  QFETCH(QString, reason);
  auto encoded = encode_woff2(test::build_font(test::simple_font({{U'A', "A"}})), kFastQuality);
  QVERIFY2(encoded, encoded.reason().c_str());
  ByteBuffer woff2 = std::move(encoded).value();
  for (int i = 0; i < 4; ++i) woff2[std::size_t(offset + i)] = std::uint8_t(value >> (24 - 8 * i));
  const auto decoded = decode_woff2(woff2);
  QVERIFY2(!decoded, "a damaged WOFF2 was decoded");
  QVERIFY2(QString::fromStdString(decoded.reason()).contains(reason), decoded.reason().c_str());
}

void TestContainers::encoders_refuse_what_they_cannot_hold_data() {
  QTest::addColumn<QByteArray>("input");
  QTest::addColumn<int>("container");
  QTest::addColumn<QString>("reason");
  const QByteArray collection = QByteArray("ttcf\0\1\0\0\0\0\0\0", 12);
  const QByteArray zip = QByteArray("PK\3\4 not a font at all");
  QTest::newRow("collection as WOFF") << collection << int(Container::Woff) << "collection";
  QTest::newRow("collection as WOFF2") << collection << int(Container::Woff2) << "collection";
  QTest::newRow("zip archive as WOFF") << zip << int(Container::Woff) << "unknown version";
  QTest::newRow("zip archive as WOFF2") << zip << int(Container::Woff2) << "only a plain";
}

void TestContainers::encoders_refuse_what_they_cannot_hold() {
  QFETCH(QByteArray, input);
  QFETCH(int, container);
  QFETCH(QString, reason);
  const Bytes bytes(reinterpret_cast<const std::uint8_t*>(input.constData()),
                    std::size_t(input.size()));
  const auto wrapped = wrap(bytes, Container(container));
  QVERIFY2(!wrapped, "a non-font was wrapped");
  QVERIFY2(QString::fromStdString(wrapped.reason()).contains(reason), wrapped.reason().c_str());
}

QTEST_GUILESS_MAIN(TestContainers)
#include "tst_containers.moc"
