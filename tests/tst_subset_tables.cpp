// The tables glyphkiln-subset subsets itself, on tables built in code: the
// legacy 'kern' table in both header styles, glyph IDs inside SVG documents,
// compressed documents, and the 'BASE' check. The whole command is tested on
// real fonts in tst_subset_tool.
#include <QtTest>
#include <cstring>
#include <numeric>

#include "base_table.h"
#include "gzip.h"
#include "harfbuzz_subset.h"
#include "kern_gpos.h"
#include "kern_table.h"
#include "svg_table.h"

using namespace glyphkiln;
using namespace glyphkiln::subset;

namespace {

using Pairs = std::vector<std::array<int, 3>>;  // left, right, value

// One subtable for kern_table to write. A zero in the last two fields means the true value is
// worked out; anything else is written as given, which is how tests build headers that contradict
// their contents.
struct KernSpec {
  // Written unchanged, so its meaning depends on the header style: OpenType has the format in the
  // high byte and the flags in the low one, Apple the flags in the high byte and the format in the
  // low one.
  std::uint16_t coverage = 0x0001;  // OpenType: horizontal, format 0
  // Written in this order, neither sorted nor freed of repeats, so a test can state a badly
  // ordered subtable.
  Pairs pairs;
  // OpenType header: what the 16-bit length field says; 0 for the true one.
  std::uint32_t declared_length = 0;
  std::uint32_t pair_count = 0;  // 0: the number of pairs
};

// Writes a format 0 body: 8 bytes of count and search fields, then 6 bytes per pair. Subtables
// whose coverage names another format get the same body, which serves because the tests expect
// those to be passed over by length.
void write_pairs(Writer& out, const KernSpec& spec) {
  // A claimed count also feeds the search fields, so they agree with the count and just the
  // missing pairs are wrong.
  const auto count =
      static_cast<std::uint16_t>(spec.pair_count ? spec.pair_count : spec.pairs.size());
  // 6 is the size of one pair record. Two pairs give a search range of 12, an entry selector of 1
  // and a range shift of 0.
  const BinarySearchFields search = binary_search_fields(count, 6);
  out.u16(count);
  out.u16(search.search_range);
  out.u16(search.entry_selector);
  out.u16(search.range_shift);
  for (const auto& [left, right, value] : spec.pairs) {
    out.u16(static_cast<std::uint16_t>(left));
    out.u16(static_cast<std::uint16_t>(right));
    out.i16(static_cast<std::int16_t>(value));
  }
}

// Builds a whole 'kern' table. Apple's style has a 32-bit version and count and 8-byte subtable
// headers; OpenType's has 16-bit fields and 6-byte headers.
ByteBuffer kern_table(const std::vector<KernSpec>& subtables, bool apple = false) {
  Writer out;
  if (apple) {
    out.u32(0x00010000);
    out.u32(static_cast<std::uint32_t>(subtables.size()));
  } else {
    out.u16(0);
    out.u16(static_cast<std::uint16_t>(subtables.size()));
  }
  for (const KernSpec& spec : subtables) {
    // Counts the pairs really written, not pair_count: one pair makes 6 + 8 + 6 = 20 bytes under
    // OpenType's header and 22 under Apple's.
    const std::size_t length = (apple ? 8 : 6) + 8 + 6 * spec.pairs.size();
    if (apple) {
      // Apple's length has 32 bits and does not wrap for these tables; declared_length has no
      // effect in this branch.
      out.u32(static_cast<std::uint32_t>(length));
      out.u16(spec.coverage);
      out.u16(0);
    } else {
      out.u16(0);
      // The cast wraps a length past 65,535 just as a real font's field would: 10,921 pairs need
      // 65,540 bytes and show 4.
      out.u16(static_cast<std::uint16_t>(spec.declared_length ? spec.declared_length : length));
      out.u16(spec.coverage);
    }
    write_pairs(out, spec);
  }
  return out.take();
}

// A glyph's new ID is its place in the list: with {0, 2, 3, 5}, glyph 3 becomes 2 and glyph 5
// becomes 3. Callers list the old IDs in rising order, starting with 0.
GlyphMap map_of(std::vector<std::uint32_t> kept) {
  return GlyphMap::from_kept(std::move(kept), 0x10000).value();
}

// Subtables as (coverage, pairs), the way a test states them.
std::vector<std::pair<int, Pairs>> subtables_of(const KernTable& table) {
  // Copies into plain standard types, which compare with == and can be written as literals in a
  // test.
  std::vector<std::pair<int, Pairs>> out;
  for (const KernSubtable& subtable : table.subtables) {
    Pairs pairs;
    for (const KernPair& pair : subtable.pairs)
      pairs.push_back({pair.left, pair.right, pair.value});
    out.emplace_back(subtable.coverage, pairs);
  }
  return out;
}

// Gives distinct pairs already in rising order, 200 right glyphs to each left one: i = 199 gives
// {1, 200, -99} and i = 200 gives {2, 1, 0}. For 11,000 pairs the left glyph reaches 55 and no
// glyph ID exceeds 200.
Pairs many_pairs(int count) {
  Pairs pairs;
  for (int i = 0; i < count; ++i) pairs.push_back({1 + i / 200, 1 + i % 200, -i % 100});
  return pairs;
}

// Builds an 'SVG ' table: a 10-byte header, the document list right after it, then the documents
// in record order. Glyph ranges are written unchecked, so overlapping or reversed ones can be
// made.
ByteBuffer svg_table(const std::vector<std::tuple<int, int, ByteBuffer>>& records) {
  Writer out;
  out.u16(0);
  out.u32(10);
  out.u32(0);
  out.u16(static_cast<std::uint16_t>(records.size()));
  // Offsets count from the start of the document list, not of the table. With two records the
  // first document is at 2 + 24 = 26.
  std::uint32_t offset = 2 + 12 * static_cast<std::uint32_t>(records.size());
  for (const auto& [first, last, document] : records) {
    out.u16(static_cast<std::uint16_t>(first));
    out.u16(static_cast<std::uint16_t>(last));
    out.u32(offset);
    out.u32(static_cast<std::uint32_t>(document.size()));
    offset += static_cast<std::uint32_t>(document.size());
  }
  for (const auto& record : records) out.bytes(std::get<2>(record));
  return out.take();
}

// Leaves out the terminating zero, which would otherwise become a byte of the document.
ByteBuffer bytes_of(const char* text) {
  return ByteBuffer(text, text + std::strlen(text));
}

}  // namespace

// Qt Test passes column values through its meta-type system, so these types must be declared
// before addColumn and QFETCH use them.
Q_DECLARE_METATYPE(std::vector<KernSpec>)
Q_DECLARE_METATYPE(std::vector<std::uint32_t>)
Q_DECLARE_METATYPE(Pairs)
Q_DECLARE_METATYPE(ByteBuffer)

class TestSubsetTables : public QObject {
  Q_OBJECT

 private slots:
  void kern_keeps_the_pairs_of_kept_glyphs_data();
  void kern_keeps_the_pairs_of_kept_glyphs();
  void kern_pair_count_is_trusted_over_a_wrapped_length();
  void kern_we_cannot_read_is_refused_data();
  void kern_we_cannot_read_is_refused();
  void kern_as_gpos_refuses_what_its_offsets_cannot_hold();
  void kern_check_refuses_what_browsers_would_data();
  void kern_check_refuses_what_browsers_would();
  void glyph_ids_are_renumbered_by_exact_token_data();
  void glyph_ids_are_renumbered_by_exact_token();
  void svg_documents_we_cannot_read_are_refused_data();
  void svg_documents_we_cannot_read_are_refused();
  void gzip_document_of_several_members_is_read_whole();
  void harfbuzz_defaults_are_read_from_harfbuzz_data();
  void harfbuzz_defaults_are_read_from_harfbuzz();
  void base_names_glyphs_only_through_format_2_data();
  void base_names_glyphs_only_through_format_2();
};

void TestSubsetTables::kern_keeps_the_pairs_of_kept_glyphs_data() {
  QTest::addColumn<bool>("apple");
  QTest::addColumn<std::vector<KernSpec>>("source");
  QTest::addColumn<std::vector<std::uint32_t>>("kept");
  QTest::addColumn<Pairs>("expected");  // every pair written, in order
  QTest::addColumn<QStringList>("left_out");
  QTest::addColumn<int>("coverage");  // of the written subtable, under OpenType's header
  // Glyph 1 is not in kept, so the first two pairs go. Both glyphs of the other two stay: {3, 5,
  // -30} becomes {2, 3, -30}.
  const Pairs pairs = {{1, 2, -10}, {2, 1, -20}, {3, 5, -30}, {5, 3, -40}};
  const std::vector<std::uint32_t> kept = {0, 2, 3, 5};  // 3 and 5 become 2 and 3
  QTest::newRow("OpenType header: kept pairs renumbered")
      << false << std::vector<KernSpec>{{0x0001, pairs}} << kept << Pairs{{2, 3, -30}, {3, 2, -40}}
      << QStringList{} << 0x0001;
  // OTS drops a version 1.0 table whole, and browsers with it.
  QTest::newRow("Apple header written as OpenType's, horizontal")
      << true << std::vector<KernSpec>{{0x0000, pairs}} << kept << Pairs{{2, 3, -30}, {3, 2, -40}}
      << QStringList{} << 0x0001;
  // Apple's 0x4000 marks cross-stream, and the absence of 0x8000 means horizontal. In OpenType's
  // bits that is 0x0004 plus 0x0001, hence 0x0005.
  QTest::newRow("Apple cross-stream subtable keeps its direction")
      << true << std::vector<KernSpec>{{0x4000, pairs}} << kept << Pairs{{2, 3, -30}, {3, 2, -40}}
      << QStringList{} << 0x0005;
  QTest::newRow("Apple variation subtable left out, the one after it kept")
      << true << std::vector<KernSpec>{{0x2000, {{9, 9, 9}}}, {0x0000, pairs}} << kept
      << Pairs{{2, 3, -30}, {3, 2, -40}}
      << QStringList{
             "the 'kern' table's variation subtable was left out: its Apple header is refused by "
             "browsers, and OpenType's has no place for variations"}
      << 0x0001;
  // After renumbering, {5, 3, -1} is {3, 2, -1} and sorts behind {2, 3, -2}. The later {5, 3, -3}
  // names the same glyphs, so the value -1 from the first one stands.
  QTest::newRow("unsorted pairs sorted, the first of two alike kept")
      << false << std::vector<KernSpec>{{0x0001, {{5, 3, -1}, {3, 5, -2}, {5, 3, -3}}}} << kept
      << Pairs{{2, 3, -2}, {3, 2, -1}} << QStringList{} << 0x0001;
  // The high byte of 0x0201 names format 2. Its body is not read, so its length field is the one
  // way to reach the subtable behind it.
  QTest::newRow("format 2 subtable skipped by its length, format 0 after it kept")
      << false << std::vector<KernSpec>{{0x0201, {{9, 9, 9}}}, {0x0001, pairs}} << kept
      << Pairs{{2, 3, -30}, {3, 2, -40}}
      << QStringList{
             "the 'kern' table's format 2 subtable was left out: only format 0 "
             "subtables can be renumbered"}
      << 0x0001;
  // Each pair has at least one glyph outside {0, 1, 4}. The coverage of 0 is a filler: the test
  // returns before comparing it.
  QTest::newRow("no pair left: no table")
      << false << std::vector<KernSpec>{{0x0001, pairs}} << std::vector<std::uint32_t>{0, 1, 4}
      << Pairs{} << QStringList{} << 0;
}

void TestSubsetTables::kern_keeps_the_pairs_of_kept_glyphs() {
  QFETCH(bool, apple);
  QFETCH(std::vector<KernSpec>, source);
  QFETCH(std::vector<std::uint32_t>, kept);
  QFETCH(Pairs, expected);
  QFETCH(QStringList, left_out);
  QFETCH(int, coverage);
  const Result<RebuiltTable> rebuilt = subset_kern(kern_table(source, apple), map_of(kept));
  QVERIFY2(rebuilt, rebuilt.reason().c_str());
  QStringList notes;
  for (const std::string& note : rebuilt->left_out) notes << QString::fromStdString(note);
  QCOMPARE(notes, left_out);
  // A table with no pairs left is a success without data, which callers must tell apart from a
  // refusal.
  QCOMPARE(rebuilt->data.has_value(), !expected.empty());
  if (!rebuilt->data) return;
  // The result is read back with the library's own reader, so the comparison covers the bytes
  // written and not just the values in memory.
  const Result<KernTable> written = read_kern(*rebuilt->data);
  QVERIFY2(written, written.reason().c_str());
  QCOMPARE(written->apple, false);
  // A subtable that was left out must not remain as an empty one.
  QCOMPARE(written->subtables.size(), std::size_t{1});
  QCOMPARE(subtables_of(*written).front(), (std::pair<int, Pairs>{coverage, expected}));
  // New IDs run from 0 to kept.size() - 1, so the check gets the subset's glyph count, not the
  // source font's.
  QVERIFY2(check_kern(*rebuilt->data, static_cast<std::uint32_t>(kept.size())),
           "our own table must pass our check");
}

// 11,000 pairs take 66,014 bytes, which wraps the 16-bit length to 478 (as
// Open Sans's 112,178 bytes show 46,642). The subtable after it is found by
// the pair count; the pairs come out in subtables OTS accepts.
void TestSubsetTables::kern_pair_count_is_trusted_over_a_wrapped_length() {
  const Pairs pairs = many_pairs(11000);
  const std::uint32_t length = 6 + 8 + 6 * 11000;
  QCOMPARE(length % 0x10000, 478u);
  // The second subtable differs in coverage, which lets the checks below recognise it behind the
  // long one. Stepping 478 bytes ahead instead would land among the first one's pairs.
  const ByteBuffer source = kern_table(
      {{0x0001, pairs, length % 0x10000, 0}, {0x0005, {{1, 2, -7}}, 0, 0}});  // cross-stream
  // All glyphs up to 299 are kept, so every ID stays the same and the pairs can be compared with
  // the source directly.
  std::vector<std::uint32_t> all(300);
  std::iota(all.begin(), all.end(), 0u);
  const Result<RebuiltTable> rebuilt = subset_kern(source, map_of(all));
  QVERIFY2(rebuilt && rebuilt->data, rebuilt.reason().c_str());
  const Result<KernTable> written = read_kern(*rebuilt->data);
  QVERIFY(written);
  const auto subtables = subtables_of(*written);
  QCOMPARE(subtables.size(), std::size_t{3});
  // 10,920 pairs are the most one subtable can hold with a true 16-bit length: 6 + 8 + 65,520 =
  // 65,534 bytes. One more pair would need 65,540, so the remaining 80 go into a second subtable.
  QCOMPARE(subtables[0].second.size(), std::size_t{10920});
  QCOMPARE(subtables[1].second.size(), std::size_t{80});
  QCOMPARE(subtables[1].first, 0x0001);
  QCOMPARE(subtables[2], (std::pair<int, Pairs>{0x0005, {{1, 2, -7}}}));
  // The last pair of the second piece is the last of the source, so the split has not cut off the
  // end.
  QCOMPARE(subtables[1].second.back(), pairs.back());
  QVERIFY(check_kern(*rebuilt->data, 300));
}

void TestSubsetTables::kern_we_cannot_read_is_refused_data() {
  QTest::addColumn<ByteBuffer>("kern");
  QTest::addColumn<QString>("reason");
  // The count says 40 while the table ends after one pair. The count is believed over the length
  // field, so it must be held against the bytes that are there.
  ByteBuffer claims_more = kern_table({{0x0001, {{1, 2, 3}}, 0, 40}});
  QTest::newRow("more pairs claimed than the table holds")
      << claims_more << "its subtable 1 claims 40 pairs but holds room for 1";
  // The first 16 bits are 2, neither OpenType's 0 nor the start of Apple's 0x00010000.
  QTest::newRow("unknown version") << ByteBuffer{0, 2, 0, 1} << "it has an unknown version";
  QTest::newRow("header cut short") << ByteBuffer{0, 0, 0} << "it is too short for its header";
  // The subtable claims 200 bytes in a table of 24. For a format that is skipped the length is all
  // there is to go by, so it must not lead past the end.
  ByteBuffer long_format2 = kern_table({{0x0201, {{1, 2, 3}}, 200, 0}});
  QTest::newRow("other format longer than the table")
      << long_format2 << "its subtable 1 has a wrong length";
}

void TestSubsetTables::kern_we_cannot_read_is_refused() {
  QFETCH(ByteBuffer, kern);
  QFETCH(QString, reason);
  // An unreadable table fails as a whole, unlike a readable subtable of another format, which is
  // left out with a note.
  const Result<RebuiltTable> rebuilt = subset_kern(kern, map_of({0, 1, 2}));
  QVERIFY(!rebuilt);
  QCOMPARE(QString::fromStdString(rebuilt.reason()), reason);
}

// A crafted 'kern' table whose pairs would overflow the 16-bit offsets of
// a 'GPOS' pair subtable or lookup list stays a 'kern' table.
void TestSubsetTables::kern_as_gpos_refuses_what_its_offsets_cannot_hold() {
  // All 16,000 pairs share left glyph 7, and their right glyphs are distinct and rising, so
  // nothing but their number stands against them.
  KernSubtable many_partners{0, 0x0001, 0, 0, {}};
  for (std::uint16_t right = 1; right <= 16'000; ++right) many_partners.pairs.push_back({7, right, -20});
  QVERIFY(!gpos_from_kern(KernTable{false, {many_partners}}));
  KernSubtable small{0, 0x0001, 0, 0, {{1, 2, -20}}};
  // Two small subtables are accepted, which shows that the refusals around this line come from
  // size and not from the shape of the input.
  QVERIFY(gpos_from_kern(KernTable{false, {small, small}}));
  // Here each subtable is tiny and their number is what no longer fits.
  QVERIFY(!gpos_from_kern(KernTable{false, std::vector<KernSubtable>(5'000, small)}));
}

void TestSubsetTables::kern_check_refuses_what_browsers_would_data() {
  QTest::addColumn<ByteBuffer>("kern");
  QTest::addColumn<QString>("reason");
  QTest::newRow("pairs out of order")
      << kern_table({{0x0001, {{2, 1, 1}, {1, 2, 1}}}}) << "its subtable 1 has pairs out of order";
  QTest::newRow("a glyph the font lacks") << kern_table({{0x0001, {{1, 9, 1}}}})
                                          << "its subtable 1 kerns a glyph the font does not have";
  // The pairs also name glyphs up to 200, though the test gives the check just 4. The expected
  // reason therefore relies on the count being checked before the glyph IDs.
  QTest::newRow("more pairs than OTS takes in one subtable")
      << kern_table({{0x0001, many_pairs(10921), 0, 0}})
      << "its subtable 1 has more pairs than OTS accepts in one subtable";
  ByteBuffer wrong_search = kern_table({{0x0001, {{1, 2, 1}, {1, 3, 1}}}});
  // 4 bytes of table header, 6 of subtable header and 2 of pair count come first; the next two are
  // searchRange, and this is its low byte.
  wrong_search[4 + 6 + 3] = 7;  // searchRange, 12 for two pairs
  QTest::newRow("wrong search fields") << wrong_search << "its lengths or search fields are wrong";
  QTest::newRow("Apple's header") << kern_table({{0x0000, {{1, 2, 1}}}}, true)
                                  << "it has Apple's header, with which browsers drop it";
}

void TestSubsetTables::kern_check_refuses_what_browsers_would() {
  QFETCH(ByteBuffer, kern);
  QFETCH(QString, reason);
  // With 4 glyphs the valid IDs are 0 to 3. The rows about other rules keep to these, apart from
  // the one with 10,921 pairs.
  const Status checked = check_kern(kern, 4);
  QVERIFY(!checked);
  QCOMPARE(QString::fromStdString(checked.reason()), reason);
}

void TestSubsetTables::glyph_ids_are_renumbered_by_exact_token_data() {
  QTest::addColumn<QString>("document");
  QTest::addColumn<std::vector<std::uint32_t>>("kept");
  QTest::addColumn<QString>("expected");
  const std::vector<std::uint32_t> kept = {0, 5, 51};  // 5 becomes 1, 51 becomes 2
  QTest::newRow("id attribute") << R"svg(<g id="glyph5"/>)svg" << kept
                                << R"svg(<g id="glyph1"/>)svg";
  // Quotes and spacing come back as they were: just the name is replaced, and the document is not
  // written anew from a parsed tree.
  QTest::newRow("single quotes, spaces, xml:id")
      << R"svg(<g xml:id = 'glyph51'/>)svg" << kept << R"svg(<g xml:id = 'glyph2'/>)svg";
  QTest::newRow("references: href, url(), style sheet")
      << R"svg(<use href="#glyph5" fill="url(#glyph51)"/><style>#glyph5{}</style>)svg" << kept
      << R"svg(<use href="#glyph1" fill="url(#glyph2)"/><style>#glyph1{}</style>)svg";
  // In CSS a ':' or '.' after a name starts a new selector part, so the name ends there and is
  // renumbered.
  QTest::newRow("style sheet: pseudo-class, class and attribute selectors")
      << R"svg(<style>#glyph5:hover{} #glyph51.on{} [id="glyph5"]{} [id=glyph51]{}</style>)svg"
      << kept << R"svg(<style>#glyph1:hover{} #glyph2.on{} [id="glyph1"]{} [id=glyph2]{}</style>)svg";
  // In an attribute the same characters are part of the ID, so "glyph5.a" is another name
  // altogether and must stay.
  QTest::newRow("outside a style sheet '.' and ':' continue the name")
      << R"svg(<use href="#glyph5.a"/><use href="#glyph5:b"/>)svg" << kept
      << R"svg(<use href="#glyph5.a"/><use href="#glyph5:b"/>)svg";
  QTest::newRow("glyph51 is not glyph5 followed by 1")
      << R"svg(<g id="glyph51"/><g id="glyph5"/>)svg" << kept
      << R"svg(<g id="glyph2"/><g id="glyph1"/>)svg";
  // A leading zero or a suffix makes a different name, and 70000 is beyond any 16-bit glyph ID.
  // Class names and plain text are not IDs, even when they read "glyph5".
  QTest::newRow("other names stay: leading zero, suffix, class, text, too large")
      << R"svg(<g id="glyph05"/><g id="glyph5a"/><g class="glyph5"/>glyph5<g id="glyph70000"/>)svg"
      << kept
      << R"svg(<g id="glyph05"/><g id="glyph5a"/><g class="glyph5"/>glyph5<g id="glyph70000"/>)svg";
  // Glyph 5 becomes 1 while the document still has an element for the dropped glyph 1. Without the
  // prefix both would be "glyph1" and references could reach the wrong one. References to the
  // dropped element get the prefix too, so they still find it.
  QTest::newRow("a dropped glyph can never take a renumbered glyph's id")
      << R"svg(<g id="glyph1"><use href="#glyph5"/></g><g id="glyph5"><use href="#glyph1"/></g>)svg"
      << kept
      << R"svg(<g id="dropped-glyph1"><use href="#glyph1"/></g><g id="glyph1"><use href="#dropped-glyph1"/></g>)svg";
  // "dropped-glyph" already occurs as a class, so a number is put into the prefix to keep the new
  // names distinct from the document's own.
  QTest::newRow("the dropped prefix is one the document does not use")
      << R"svg(<g id="glyph3" class="dropped-glyph"/>)svg" << kept
      << R"svg(<g id="dropped0-glyph3" class="dropped-glyph"/>)svg";
}

void TestSubsetTables::glyph_ids_are_renumbered_by_exact_token() {
  QFETCH(QString, document);
  QFETCH(std::vector<std::uint32_t>, kept);
  QFETCH(QString, expected);
  const std::string text = document.toStdString();
  QCOMPARE(QString::fromStdString(renumber_glyph_ids(text, map_of(kept))), expected);
}

void TestSubsetTables::svg_documents_we_cannot_read_are_refused_data() {
  QTest::addColumn<ByteBuffer>("svg");
  QTest::addColumn<QString>("reason");
  const ByteBuffer plain = bytes_of(R"svg(<svg><g id="glyph1"/></svg>)svg");
  // 40 MiB of spaces compress to about 40 KB: more than any glyph's picture.
  const ByteBuffer bomb = gzip(ByteBuffer(std::size_t{40} << 20, ' ')).value();
  QTest::newRow("a document that decompresses past the cap")
      << svg_table({{1, 1, bomb}})
      << "its document for glyph 1 is unreadable: it decompresses to more than we accept";
  // Half of a valid stream: the header is intact and the data stops midway, so the error shows
  // while decompressing.
  const ByteBuffer whole = gzip(plain).value();
  const ByteBuffer truncated(whole.begin(),
                             whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  QTest::newRow("truncated gzip data") << svg_table({{1, 1, truncated}})
                                       << "its document for glyph 1 is unreadable: its gzip data "
                                          "is truncated";
  // The stream itself is complete. Bytes after it are accepted when they form another gzip member,
  // and a lone x does not.
  ByteBuffer trailed = gzip(plain).value();
  trailed.push_back('x');
  QTest::newRow("gzip data followed by other bytes")
      << svg_table({{1, 1, trailed}})
      << "its document for glyph 1 is unreadable: its gzip data is followed by bytes that are "
         "not gzip data";
  // The ranges 1 to 3 and 3 to 4 both include glyph 3, so it would be unclear which document draws
  // it.
  QTest::newRow("two documents for one glyph")
      << svg_table({{1, 3, plain}, {3, 4, plain}}) << "it has two documents for glyph 3";
  QTest::newRow("a record that ends before it starts") << svg_table({{4, 1, plain}})
                                                       << "its document for glyph 4 ends before "
                                                          "it starts";
}

void TestSubsetTables::svg_documents_we_cannot_read_are_refused() {
  QFETCH(ByteBuffer, svg);
  QFETCH(QString, reason);
  // Glyph 1 is kept, so its document has to be decompressed. Glyph 4 is not, yet its reversed
  // record is still refused.
  const Result<RebuiltTable> rebuilt = subset_svg(svg, map_of({0, 1, 3}));
  QVERIFY(!rebuilt);
  QCOMPARE(QString::fromStdString(rebuilt.reason()), reason);
}

// gzip keeps a file compressed in pieces as members one after another, and
// gunzip gives them back joined: the element and closing tag of the second
// member belong to the document as much as the first.
void TestSubsetTables::gzip_document_of_several_members_is_read_whole() {
  // The first member ends with the g element still open, so a reader that stopped there would give
  // broken XML.
  ByteBuffer document = gzip(bytes_of(R"svg(<svg><g id="glyph5">)svg")).value();
  const ByteBuffer second = gzip(bytes_of(R"svg(<path d="M0 0"/></g></svg>)svg")).value();
  document.insert(document.end(), second.begin(), second.end());
  const Result<RebuiltTable> rebuilt = subset_svg(svg_table({{5, 5, document}}), map_of({0, 5}));
  QVERIFY2(rebuilt && rebuilt->data, rebuilt ? "no table" : rebuilt.reason().c_str());
  const Result<SvgTable> written = read_svg(*rebuilt->data);
  QVERIFY(written);
  // The document is expected compressed in the result as well, so it is unpacked before its text
  // is compared. The cap of 1 MiB is far above its size.
  const Result<ByteBuffer> text = gunzip(written->documents.at(0), 1 << 20);
  QVERIFY(text);
  QCOMPARE(QByteArray(reinterpret_cast<const char*>(text->data()), qsizetype(text->size())),
           QByteArray(R"svg(<svg><g id="glyph1"><path d="M0 0"/></g></svg>)svg"));
}

void TestSubsetTables::harfbuzz_defaults_are_read_from_harfbuzz_data() {
  QTest::addColumn<QByteArray>("table");
  QTest::addColumn<int>("treatment");
  // The treatments travel as int, which Qt Test can store and print without a meta-type
  // declaration for the enum.
  const auto kept = static_cast<int>(HarfBuzzTreatment::Kept);
  const auto dropped = static_cast<int>(HarfBuzzTreatment::Dropped);
  const auto unknown = static_cast<int>(HarfBuzzTreatment::Unknown);
  QTest::newRow("'GSUB' is subset") << QByteArray("GSUB") << kept;
  QTest::newRow("'CFF2' is subset") << QByteArray("CFF2") << kept;
  // Kept covers tables copied unchanged as well as those rewritten for the subset; the rows do not
  // tell the two apart.
  QTest::newRow("'gasp' passes through by HarfBuzz's default") << QByteArray("gasp") << kept;
  QTest::newRow("'meta' passes through by ours") << QByteArray("meta") << kept;
  QTest::newRow("'morx' is on the drop list") << QByteArray("morx") << dropped;
  QTest::newRow("'DSIG' is on the drop list") << QByteArray("DSIG") << dropped;
  QTest::newRow("'kern' is on the drop list") << QByteArray("kern") << dropped;
  QTest::newRow("an unknown tag") << QByteArray("ZZZZ") << unknown;
}

void TestSubsetTables::harfbuzz_defaults_are_read_from_harfbuzz() {
  QFETCH(QByteArray, table);
  QFETCH(int, treatment);
  char name[5] = {};
  // Copies exactly four bytes, so each row's tag must have four characters. The fifth byte stays
  // zero and ends the string.
  std::memcpy(name, table.constData(), 4);
  QCOMPARE(static_cast<int>(harfbuzz_treatment(tag(name))), treatment);
}

void TestSubsetTables::base_names_glyphs_only_through_format_2_data() {
  QTest::addColumn<QByteArray>("base");
  QTest::addColumn<int>("names_glyphs");  // 1 yes, 0 no, -1 unreadable
  // Header, horizontal axis (no tag list), one script with one base value,
  // then the coordinate, whose format the row sets.
  const QByteArray head = QByteArray::fromHex(
      "00010000 0008 0000"  // header: horizontal axis at 8
      "0000 0004"           // axis: no tags, scripts at 4
      "0001 6c61746e 0008"  // one script, 'latn', at 8
      "0006 0000 0000"      // its values at 6
      "0000 0001 0006");    // one coordinate at 6
  // The offsets in head lead to the coordinate: axis at 8, script list at 8 + 4 = 12, script at 12
  // + 8 = 20, values at 20 + 6 = 26, coordinate at 26 + 6 = 32. head is 32 bytes long, so whatever
  // a row appends is the coordinate.
  QTest::newRow("format 1 coordinate") << head + QByteArray::fromHex("0001 0010") << 0;
  QTest::newRow("format 3 coordinate (device table)")
      << head + QByteArray::fromHex("0003 0010 0000") << 0;
  // After the format and the position come a glyph ID, 5, and a contour point, 1. Such an ID would
  // go stale when glyphs are renumbered.
  QTest::newRow("format 2 coordinate") << head + QByteArray::fromHex("0002 0010 0005 0001") << 1;
  // With nothing appended, the coordinate's offset of 32 is the end of the table, and the answer
  // is "unreadable" rather than "no".
  QTest::newRow("coordinate outside the table") << head << -1;
  QTest::newRow("unknown version") << QByteArray::fromHex("00020000") << -1;
}

void TestSubsetTables::base_names_glyphs_only_through_format_2() {
  QFETCH(QByteArray, base);
  QFETCH(int, names_glyphs);
  const Result<bool> found = base_names_glyphs(Bytes(
      reinterpret_cast<const std::uint8_t*>(base.data()), static_cast<std::size_t>(base.size())));
  // Folds the result into one number, so that a failed read is not mistaken for a plain "no".
  QCOMPARE(found ? int{*found} : -1, names_glyphs);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSubsetTables)
#include "tst_subset_tables.moc"
