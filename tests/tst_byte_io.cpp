// The bounds-checked reader and the sfnt writer every parser and encoder uses.
#include <QtTest>

#include "byte_io.h"
#include "sfnt.h"

using namespace glyphkiln;

// Checks range slicing, reading in sequence and the layout of a built font. The slice rows feed
// one test function, while the other two tests each follow a single buffer from start to end. They
// share no state, so they can run in any order.
class TestByteIo : public QObject {
  Q_OBJECT

 private slots:
  void slice_refuses_ranges_that_wrap_or_overrun_data();
  void slice_refuses_ranges_that_wrap_or_overrun();
  void reader_stops_at_the_end();
  void built_sfnt_reads_back_with_valid_checksums();
};

void TestByteIo::slice_refuses_ranges_that_wrap_or_overrun_data() {
  QTest::addColumn<qulonglong>("offset");
  QTest::addColumn<qulonglong>("length");
  QTest::addColumn<bool>("inside");
  QTest::newRow("whole buffer") << 0ull << 8ull << true;
  QTest::newRow("empty range at the end") << 8ull << 0ull << true;
  QTest::newRow("one byte past the end") << 4ull << 5ull << false;
  // Even an empty range must start no later than the end, 8.
  QTest::newRow("offset past the end") << 9ull << 0ull << false;
  // 4 plus 2^64 - 1 wraps to 3, which a plain comparison of the sum with 8 would accept.
  QTest::newRow("length that wraps the sum") << 4ull << ~0ull << false;
  QTest::newRow("offset that wraps the sum") << ~0ull << 4ull << false;
}

void TestByteIo::slice_refuses_ranges_that_wrap_or_overrun() {
  QFETCH(qulonglong, offset);
  QFETCH(qulonglong, length);
  QFETCH(bool, inside);
  const std::uint8_t data[8] = {};
  QCOMPARE(slice(Bytes(data), offset, length).has_value(), inside);
}

void TestByteIo::reader_stops_at_the_end() {
  const std::uint8_t data[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFE, 0x01};
  Reader reader{Bytes(data)};
  std::uint32_t u32 = 0;
  std::int16_t i16 = 0;
  std::uint16_t u16 = 0;
  QVERIFY(reader.read(u32));
  QCOMPARE(u32, 0x12345678u);
  QVERIFY(reader.read(i16));
  QCOMPARE(i16, std::int16_t{-2});
  // Six of the seven bytes are used, so one is left, too few for 16 bits.
  QVERIFY(!reader.read(u16));
  QCOMPARE(reader.offset(), std::size_t{6});  // a failed read consumes nothing
  // A refused skip must not move the reader either, or the last byte would be gone for skip(1).
  QVERIFY(!reader.skip(2));
  QVERIFY(reader.skip(1));
}

void TestByteIo::built_sfnt_reads_back_with_valid_checksums() {
  std::vector<TableData> tables;
  // Added before 'head' and three bytes long, so the build has to both sort and pad.
  tables.push_back({tag("zzzz"), {1, 2, 3}});
  ByteBuffer head(54, 0);
  head[12] = 0x5F;  // magicNumber, so the table is not all zeros
  tables.push_back({tag("head"), head});
  const ByteBuffer font = build_sfnt(kTrueTypeFlavor, tables);

  auto directory = SfntDirectory::parse(font);
  QVERIFY2(directory.ok(), directory.reason().c_str());
  QCOMPARE(directory->entries().size(), std::size_t{2});
  QCOMPARE(directory->entries()[0].tag, tag("head"));  // sorted by tag
  QCOMPARE(directory->table(font, tag("zzzz"))->size(), std::size_t{3});
  for (const TableEntry& entry : directory->entries()) {
    QCOMPARE(entry.offset % 4, 0u);
    // The length leaves out padding, so 'zzzz' is summed from its three bytes alone.
    ByteBuffer data(font.begin() + entry.offset, font.begin() + entry.offset + entry.length);
    // Bytes 8 to 11 are checkSumAdjustment, which counts as zero in the table's own checksum.
    if (entry.tag == tag("head")) std::fill_n(data.begin() + 8, 4, std::uint8_t{0});
    QCOMPARE(sfnt_checksum(data), entry.checksum);
  }
  // The whole file sums to the magic value once checkSumAdjustment is in.
  QCOMPARE(sfnt_checksum(font), 0xB1B0AFBAu);
}

QTEST_APPLESS_MAIN(TestByteIo)
#include "tst_byte_io.moc"
