// The web font kit's slice planner on real Debian fonts: every character the
// own of exactly one slice, every cluster of real text declared whole by the
// slice that draws it, the strategy auto picks, characters the font shapes
// together kept together, the frequency order of each region, and sizes
// told before subsetting that agree with real WOFF2 slices.
#include <hb.h>

#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include <hb-ot.h>

#include "cluster_cover.h"
#include "container.h"
#include "emoji_cut.h"
#include "emoji_sequences.h"
#include "debian_fonts.h"
#include "font_builder.h"
#include "language_cover.h"
#include "page_slices.h"
#include "slice_plan.h"
#include "subset_font.h"

using namespace glyphkiln;

namespace {

const QString kOpenSans = QStringLiteral("/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf");
const QString kNotoCjk = QStringLiteral("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
const QString kNotoEmoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
// Faces of the Noto Sans CJK collection.
constexpr std::uint32_t kJapanese = 0, kKorean = 1, kSimplified = 2, kTraditional = 3;

// A font file held for the test's life, and the engine's view of one face.
struct Opened {
  std::shared_ptr<ByteBuffer> bytes;
  std::unique_ptr<subset::SourceFont> source;
};

Opened open_font(const QString& path, std::optional<std::uint32_t> face = std::nullopt) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  auto bytes = std::make_shared<ByteBuffer>(data.begin(), data.end());
  auto source = subset::open_source(Bytes(*bytes), face);
  if (!source) return {};
  return {bytes, std::move(source.value())};
}

Opened open_bytes(ByteBuffer font) {
  auto bytes = std::make_shared<ByteBuffer>(std::move(font));
  auto source = subset::open_source(Bytes(*bytes), std::nullopt);
  if (!source) return {};
  return {bytes, std::move(source.value())};
}

std::set<char32_t> mapped_by(const subset::SourceFont& source) {
  hb_set_t* set = hb_set_create();
  hb_face_collect_unicodes(source.face.get(), set);
  std::set<char32_t> mapped;
  for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(set, &c);) mapped.insert(c);
  hb_set_destroy(set);
  return mapped;
}

SlicePlan plan_of(const subset::SourceFont& source, Slicing slicing,
                  std::optional<std::u32string> characters = std::nullopt) {
  SlicePlanOptions options;
  options.slicing = slicing;
  options.characters = std::move(characters);
  auto plan = plan_slices(source, options);
  if (!plan) qFatal("no plan: %s", plan.reason().c_str());
  return std::move(plan.value());
}

// The slice whose own character `c` is.
const PlannedSlice* slice_of(const SlicePlan& plan, char32_t c) {
  for (const PlannedSlice& slice : plan.slices) {
    if (std::binary_search(slice.code_points.begin(), slice.code_points.end(), c) &&
        !std::binary_search(slice.shared.begin(), slice.shared.end(), c))
      return &slice;
  }
  return nullptr;
}

std::vector<std::u32string_view> declared_by(const SlicePlan& plan) {
  std::vector<std::u32string_view> declared;
  for (const PlannedSlice& slice : plan.slices) declared.emplace_back(slice.code_points);
  return declared;
}

QString labels_of(const SlicePlan& plan, const std::vector<bool>& chosen) {
  QStringList labels;
  for (std::size_t k = 0; k < chosen.size(); ++k)
    if (chosen[k]) labels << QString::fromStdString(plan.slices[k].label);
  return labels.join(u' ');
}

const PlannedSlice* slice_named(const SlicePlan& plan, const std::string& label) {
  for (const PlannedSlice& slice : plan.slices) {
    if (slice.label == label) return &slice;
  }
  return nullptr;
}

// Whether HarfBuzz sets `first` then `second` otherwise than each alone.
bool shaped_together(hb_face_t* face, char32_t first, char32_t second) {
  hb_font_t* font = hb_font_create(face);
  const auto advances = [&](std::u32string_view text) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<std::int64_t> out;
    for (unsigned i = 0; i < count; ++i) out.insert(out.end(), {infos[i].codepoint, positions[i].x_advance});
    hb_buffer_destroy(buffer);
    return out;
  };
  const char32_t pair[2] = {first, second};
  std::vector<std::int64_t> apart = advances({pair, 1});
  for (std::int64_t v : advances({pair + 1, 1})) apart.push_back(v);
  const bool together = advances({pair, 2}) != apart;
  hb_font_destroy(font);
  return together;
}

// A legacy 'kern' table of one format 0 subtable holding `pairs`.
ByteBuffer kern_table(std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs,
                      std::int16_t value) {
  std::sort(pairs.begin(), pairs.end());
  std::uint16_t power = 1, log = 0;
  while (power * 2u <= pairs.size()) power = static_cast<std::uint16_t>(power * 2), ++log;
  Writer out;
  out.u16(0);  // version
  out.u16(1);  // subtables
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(14 + 6 * pairs.size()));
  out.u16(1);  // horizontal, format 0
  out.u16(static_cast<std::uint16_t>(pairs.size()));
  out.u16(static_cast<std::uint16_t>(6 * power));
  out.u16(log);
  out.u16(static_cast<std::uint16_t>(6 * (pairs.size() - power)));
  for (const auto& [left, right] : pairs) {
    out.u16(left);
    out.u16(right);
    out.i16(value);
  }
  return out.take();
}

// Latin letters, and Latin extended ones the planner shapes beside them.
test::FontSpec latin_font() {
  std::vector<std::pair<char32_t, std::string>> glyphs;
  for (char32_t c = U'A'; c <= U'Z'; ++c) glyphs.push_back({c, std::string(1, char(c))});
  for (char32_t c = U'a'; c <= U'z'; ++c) glyphs.push_back({c, std::string(1, char(c))});
  for (char32_t c = 0x100; c < 0x180; ++c) glyphs.push_back({c, "uni0" + std::to_string(c)});
  return test::simple_font(glyphs);
}

// A Graphite table (version 5) that graphite2 refuses: HarfBuzz 6.0 then
// tries graphite2 again at every hb_shape and leaks the tables it read.
test::FontSpec refused_graphite_font() {
  test::FontSpec spec = latin_font();
  ByteBuffer silf = {0x00, 0x05, 0x00, 0x00};
  silf.resize(64, 0xFF);
  spec.extra_tables.push_back({tag("Silf"), silf});
  return spec;
}

// Latin capitals kerned with a symbol, and `count` symbols from U+2000
// on sent to those 27 glyphs by cmap groups of 12 bytes each: thousands of
// characters the font shapes together, in a font of a few KB. (HarfBuzz 6.0
// reads no more of a group than the glyphs it reaches.)
test::FontSpec many_symbols_on_few_glyphs(std::uint32_t count) {
  std::vector<std::pair<char32_t, std::string>> letters;
  for (char32_t c = U'A'; c <= U'Z'; ++c) letters.push_back({c, std::string(1, char(c))});
  test::FontSpec spec = test::simple_font(letters);
  const auto symbol = static_cast<std::uint16_t>(spec.glyphs.size());
  spec.glyphs.push_back({"symbol", 600, {test::rectangle(100, 0, 500, 700)}, {}});
  std::vector<std::pair<char32_t, std::uint16_t>> map;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (std::uint16_t g = 1; g < symbol; ++g) {
    map.emplace_back(U'A' + g - 1, g);
    pairs.emplace_back(g, symbol);
    pairs.emplace_back(symbol, g);
  }
  std::vector<test::CmapGroup> groups;
  for (std::uint32_t first = 0x2000; first < 0x2000 + count; first += symbol)
    groups.push_back({first, first + symbol - 1, 1});
  spec.cmap = {{3, 1, 4, map, {}, std::nullopt}, {3, 10, 12, map, groups, std::nullopt}};
  spec.extra_tables.push_back({tag("kern"), kern_table(pairs, -50)});
  return spec;
}


// The fully-qualified emoji of Debian's emoji-test.txt, read here apart
// from the planner's own copy of the data.
std::vector<std::u32string> emoji_test_sequences() {
  QFile file(QStringLiteral("/usr/share/unicode/emoji/emoji-test.txt"));
  std::vector<std::u32string> sequences;
  if (!file.open(QIODevice::ReadOnly)) return sequences;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith('#') || !line.contains("; fully-qualified")) continue;
    std::u32string sequence;
    for (const QByteArray& hex : line.left(line.indexOf(';')).simplified().split(' '))
      sequence += static_cast<char32_t>(hex.toUInt(nullptr, 16));
    sequences.push_back(sequence);
  }
  return sequences;
}

// Every ligature of the font's GSUB whose components the cmap maps, as
// fontTools reads them: the sequences of the font newer than the data too.
std::vector<std::u32string> font_ligature_sequences(const QString& font) {
  static const char* const kScript = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
char = {}
for c, name in sorted(font.getBestCmap().items()):
    char.setdefault(name, c)
for lookup in font["GSUB"].table.LookupList.Lookup:
    for sub in lookup.SubTable:
        sub = getattr(sub, "ExtSubTable", sub)
        for first, ligatures in getattr(sub, "ligatures", {}).items():
            for ligature in ligatures:
                names = [first] + ligature.Component
                if all(n in char for n in names):
                    print(" ".join("%X" % char[n] for n in names))
)";
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), font});
  std::vector<std::u32string> sequences;
  if (!python.waitForFinished(120'000) || python.exitCode() != 0) return sequences;
  for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
    if (line.isEmpty()) continue;
    std::u32string sequence;
    for (const QByteArray& hex : line.split(' ')) sequence += static_cast<char32_t>(hex.toUInt(nullptr, 16));
    sequences.push_back(sequence);
  }
  return sequences;
}

// The glyphs HarfBuzz sets `text` with.
std::vector<hb_codepoint_t> shaped(hb_font_t* font, std::u32string_view text) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()), static_cast<int>(text.size()),
                      0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  std::vector<hb_codepoint_t> glyphs;
  for (unsigned i = 0; i < count; ++i) glyphs.push_back(infos[i].codepoint);
  hb_buffer_destroy(buffer);
  return glyphs;
}

// As Chromium's HarfBuzz callbacks answer for a face of a unicode-range: no
// glyph for a character the range does not declare (`declared`, ascending).
hb_bool_t declared_glyph(hb_font_t* font, void* declared, hb_codepoint_t unicode, hb_codepoint_t* glyph,
                         void*) {
  const auto* chars = static_cast<const std::u32string*>(declared);
  return std::binary_search(chars->begin(), chars->end(), static_cast<char32_t>(unicode)) &&
         hb_font_get_nominal_glyph(hb_font_get_parent(font), unicode, glyph);
}

hb_font_t* font_of_range(hb_font_t* parent, const std::u32string& declared) {
  hb_font_t* font = hb_font_create_sub_font(parent);
  hb_font_funcs_t* funcs = hb_font_funcs_create();
  hb_font_funcs_set_nominal_glyph_func(funcs, declared_glyph, nullptr, nullptr);
  hb_font_set_funcs(font, funcs, const_cast<std::u32string*>(&declared), nullptr);
  hb_font_funcs_destroy(funcs);
  return font;
}

QByteArray png_of(hb_font_t* font, hb_codepoint_t glyph) {
  hb_blob_t* blob = hb_ot_color_glyph_reference_png(font, glyph);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  QByteArray png(data, static_cast<qsizetype>(length));
  hb_blob_destroy(blob);
  return png;
}

std::u32string without_default_ignorables(std::u32string_view text) {
  std::u32string kept;
  for (char32_t c : text)
    if (!is_default_ignorable(c)) kept += c;
  return kept;
}

QString hex_of(std::u32string_view text) {
  QStringList hex;
  for (char32_t c : text) hex << QString::number(uint(c), 16).toUpper();
  return hex.join(u' ');
}

}  // namespace

class TestSlicePlan : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void everyCharacterIsTheOwnOfOneSlice_data();
  void everyCharacterIsTheOwnOfOneSlice();
  void clustersAreDeclaredWholeByOneSlice_data();
  void clustersAreDeclaredWholeByOneSlice();
  void latinIsCutAsTheWebCutsIt_data();
  void latinIsCutAsTheWebCutsIt();
  void mathFontsStayWhole();
  void emojiSequencesAreDrawnByTheSliceThatServesThem();
  void givenUpPairsAreNamedAndStrictKeepsThem();
  void autoChoosesByWhatTheFontMaps_data();
  void autoChoosesByWhatTheFontMaps();
  void kerningPartnersShareASlice_data();
  void kerningPartnersShareASlice();
  void sharedCharacterGoesWhereItsPartnersAre();
  void frequencyFollowsTheFacesRegion_data();
  void frequencyFollowsTheFacesRegion();
  void estimatesAgreeWithRealSlices_data();
  void estimatesAgreeWithRealSlices();
  void everySliceCanBeSubset();
  void refusesWhenNothingAskedForIsMapped();
  void siteCharactersLeadInSlicesOfTheirOwn_data();
  void siteCharactersLeadInSlicesOfTheirOwn();
  void craftedFontsCostThePlannerLittle_data();
  void craftedFontsCostThePlannerLittle();
};

void TestSlicePlan::initTestCase() {
  using namespace glyphkiln::test;
  REQUIRE_DEBIAN_FONTS(kDejaVuSans, kDroidSansFallback);
  for (const QString& path : {kOpenSans, kNotoCjk, kNotoEmoji})
    QVERIFY2(QFile::exists(path), qPrintable(path + " is missing: run scripts/install-deps"));
}

void TestSlicePlan::everyCharacterIsTheOwnOfOneSlice_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<int>("slicing");
  QTest::addColumn<QString>("characters");  // empty: all the font maps
  const QString dejavu = test::kDejaVuSans.path();
  const QString droid = test::kDroidSansFallback.path();
  const auto row = [](const char* name, const QString& font, int face, Slicing slicing,
                      const QString& characters = {}) {
    QTest::newRow(name) << font << face << static_cast<int>(slicing) << characters;
  };
  row("DejaVu Sans in one slice", dejavu, -1, Slicing::None);
  row("DejaVu Sans by script", dejavu, -1, Slicing::Script);
  row("DejaVu Sans by frequency (no ideographs: by script)", dejavu, -1, Slicing::Frequency);
  row("Open Sans by script", kOpenSans, -1, Slicing::Script);
  row("Droid Sans Fallback by frequency", droid, -1, Slicing::Frequency);
  row("Noto Sans CJK SC by frequency", kNotoCjk, kSimplified, Slicing::Frequency);
  row("Noto Sans CJK KR by frequency", kNotoCjk, kKorean, Slicing::Frequency);
  row("Noto Sans CJK JP by script", kNotoCjk, kJapanese, Slicing::Script);
  row("Noto Color Emoji by script: sliced by use", kNotoEmoji, -1, Slicing::Script);
  row("Noto Color Emoji by frequency: by use too", kNotoEmoji, -1, Slicing::Frequency);
  row("characters asked for, some not in the font", dejavu, -1, Slicing::Script,
      QStringLiteral("Hello «мир» 你好 \u00a0\U0001F600"));
  row("characters asked for without a Latin letter: the space goes with them", kNotoCjk,
      kSimplified, Slicing::Frequency, QStringLiteral("的一是 。"));
}

void TestSlicePlan::everyCharacterIsTheOwnOfOneSlice() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(int, slicing);
  QFETCH(QString, characters);
  const Opened opened = open_font(font, face < 0 ? std::nullopt : std::optional<std::uint32_t>(face));
  QVERIFY(opened.source);
  std::optional<std::u32string> wanted;
  std::set<char32_t> expected = mapped_by(*opened.source);
  if (!characters.isEmpty()) {
    const QList<uint> ucs4 = characters.toUcs4();
    wanted = std::u32string(ucs4.begin(), ucs4.end());
    std::set<char32_t> asked(wanted->begin(), wanted->end()), both;
    std::set_intersection(asked.begin(), asked.end(), expected.begin(), expected.end(),
                          std::inserter(both, both.begin()));
    expected = both;
  }
  const SlicePlan plan = plan_of(*opened.source, static_cast<Slicing>(slicing), wanted);

  std::map<char32_t, int> seen;
  std::set<std::string> labels;
  for (const PlannedSlice& slice : plan.slices) {
    QVERIFY2(!slice.code_points.empty(), slice.label.c_str());
    QVERIFY2(labels.insert(slice.label).second, ("two slices are called " + slice.label).c_str());
    QVERIFY2(std::is_sorted(slice.code_points.begin(), slice.code_points.end()), slice.label.c_str());
    QVERIFY(slice.estimated_bytes > 0);
    QVERIFY2(std::includes(slice.code_points.begin(), slice.code_points.end(), slice.shared.begin(),
                           slice.shared.end()),
             slice.label.c_str());
    const bool emoji = is_emoji_slice(slice);
    for (char32_t c : slice.code_points) {
      if (std::binary_search(slice.shared.begin(), slice.shared.end(), c)) {
        // Declared twice only what joins a cluster, the dotted circle a
        // shaper puts under a mark without a base, the basic Latin letters
        // the extended slice's marks sit on, and in an emoji slice a part of
        // an emoji sequence (a skin tone, ZWJ, ♀, the 💻 of 👩‍💻).
        QVERIFY2(may_share(slice.label, c),
                 qPrintable(QStringLiteral("%1 shares U+%2").arg(slice.label.c_str()).arg(uint(c), 4, 16, QChar('0'))));
        continue;
      }
      ++seen[c];
    }
    QVERIFY2(!emoji || slice.hinting.empty(), slice.label.c_str());
  }
  for (const auto& [c, count] : seen) {
    QVERIFY2(count == 1, qPrintable(QStringLiteral("U+%1 is the own of %2 slices").arg(uint(c), 4, 16, QChar('0')).arg(count)));
    QVERIFY2(expected.count(c), qPrintable(QStringLiteral("U+%1 is not in the font or not asked for").arg(uint(c), 4, 16)));
  }
  QCOMPARE(seen.size(), expected.size());
  // The space and no-break space: in the Latin slice where there is one.
  for (char32_t space : {U' ', U'\u00a0'}) {
    if (!expected.count(space)) continue;
    const PlannedSlice* holder = slice_of(plan, space);
    QVERIFY(holder != nullptr);
    if (slice_named(plan, "latin") != nullptr) QCOMPARE(holder->label, std::string("latin"));
  }
}

// Every cluster of real text is declared whole by the slice that draws it,
// and the page loads only the slices it says: a browser draws a cluster no
// slice declares whole with another font, mark and base alike.
void TestSlicePlan::clustersAreDeclaredWholeByOneSlice_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<int>("slicing");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("loads");  // the slices loaded, by label; empty: not checked
  const QString dejavu = test::kDejaVuSans.path();
  const QString noto = QStringLiteral("/usr/share/fonts/truetype/noto/");
  const auto row = [](const char* name, const QString& font, int face, Slicing slicing, const QString& text,
                      const QString& loads) {
    QTest::newRow(name) << font << face << static_cast<int>(slicing) << text << loads;
  };
  row("DejaVu Sans by script: the stress mark of Ка́ша is the Cyrillic slice's too", dejavu, -1,
      Slicing::Script, QStringLiteral("Ка\u0301ша"), QStringLiteral("cyrillic"));
  row("DejaVu Sans by script: precomposed Latin loads Latin only", dejavu, -1, Slicing::Script,
      QStringLiteral("Café, naïve"), QStringLiteral("latin"));
  row("Noto Sans Devanagari by script: a vowel sign with no consonant has its dotted circle",
      noto + QStringLiteral("NotoSansDevanagari-Regular.ttf"), -1, Slicing::Script,
      QStringLiteral("\u093f\u0915\u093f"), QStringLiteral("devanagari"));
  row("Noto Sans Khmer by script: a vowel sign with no consonant has its dotted circle",
      noto + QStringLiteral("NotoSansKhmer-Regular.ttf"), -1, Slicing::Script,
      QStringLiteral("\u17b7\u1780\u17b7"), QStringLiteral("khmer"));
  row("Noto Sans CJK JP by frequency: the prolonged sound mark with the kana of グループ", kNotoCjk,
      kJapanese, Slicing::Frequency, QStringLiteral("グループ"), QStringLiteral("han-1"));
  row("Noto Sans CJK JP by frequency: a kana with a combining semi-voiced mark", kNotoCjk, kJapanese,
      Slicing::Frequency, QStringLiteral("\u304b\u309a"), QString());
  row("Noto Sans CJK JP by frequency: an ideographic variation sequence", kNotoCjk, kJapanese,
      Slicing::Frequency, QStringLiteral("\u845b\U000E0100"), QString());
}

void TestSlicePlan::clustersAreDeclaredWholeByOneSlice() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(int, slicing);
  QFETCH(QString, text);
  QFETCH(QString, loads);
  const Opened opened = open_font(font, face < 0 ? std::nullopt : std::optional<std::uint32_t>(face));
  QVERIFY2(opened.source, qPrintable(font + " is missing: run scripts/install-deps"));
  const SlicePlan plan = plan_of(*opened.source, static_cast<Slicing>(slicing));
  const QList<uint> ucs4 = text.toUcs4();
  const std::u32string page(ucs4.begin(), ucs4.end());
  const std::vector<std::u32string_view> declared = declared_by(plan);
  for (const std::u32string& cluster : text_clusters(page)) {
    const auto server = serving_slice(declared, cluster);
    QVERIFY2(server, qPrintable(QStringLiteral("no slice declares the cluster of U+%1 whole")
                                    .arg(uint(cluster.front()), 4, 16, QChar('0'))));
  }
  const PageSlices loaded = page_slices(declared, page);
  QVERIFY(loaded.unserved.empty());
  if (!loads.isEmpty()) QCOMPARE(labels_of(plan, loaded.loaded), loads);
}

// Latin in three slices as the web cuts it, whatever the font kerns across
// them: the basic slice declares exactly the cut, so that English and
// Western European pages load it alone; the languages ICU knows land in
// the slices their letters need.
void TestSlicePlan::latinIsCutAsTheWebCutsIt_data() {
  QTest::addColumn<QString>("font");
  QTest::newRow("Open Sans (kerning in 'kern')") << kOpenSans;
  QTest::newRow("Noto Sans (GPOS, marks)") << QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
  QTest::newRow("DejaVu Sans (many scripts and a MATH table)") << test::kDejaVuSans.path();
}

void TestSlicePlan::latinIsCutAsTheWebCutsIt() {
  QFETCH(QString, font);
  const Opened opened = open_font(font);
  QVERIFY2(opened.source, qPrintable(font + " is missing: run scripts/install-deps"));
  const SlicePlan plan = plan_of(*opened.source, Slicing::Auto);
  QCOMPARE(plan.slicing, Slicing::Script);
  std::u32string cut;
  for (char32_t c : mapped_by(*opened.source))
    if (is_latin_basic(c)) cut += c;
  const PlannedSlice* latin = slice_named(plan, "latin");
  QVERIFY(latin != nullptr);
  QVERIFY(latin->code_points == cut);

  const std::vector<std::u32string_view> declared = declared_by(plan);
  const std::pair<const char*, const char*> pages[] = {
      {"“Free software” means software that respects users’ freedom — 100 % of it, for €0.",
       "latin"},
      {"Où est la bibliothèque ? « Déjà vu », dit-il : un cœur naïf. Größe und Straße.", "latin"},
      {"Příliš žluťoučký kůň úpěl ďábelské ódy. Zażółć gęślą jaźń.", "latin-ext latin"},
      {"Tiếng Việt có dấu: đường phố Hà Nội, ơn, ưu.", "vietnamese latin"},
      // Tone marks typed apart from their letters: drawn, but every later
      // slice that declares the marks for its own letters is fetched too.
      {"Tie\u0302\u0301ng Vie\u0323\u0302t", nullptr},
      // ă is Vietnamese's as well as Romanian's: one slice owns it.
      {"Științele și ăsta", "latin-ext vietnamese latin"},
      // A mark on a basic letter with no precomposed form: the extended
      // slice declares the letter too.
      {"bíj́ m\u0300", nullptr}};
  for (const auto& [text, loads] : pages) {
    const QList<uint> ucs4 = QString::fromUtf8(text).toUcs4();
    const PageSlices loaded = page_slices(declared, std::u32string(ucs4.begin(), ucs4.end()));
    QVERIFY2(loaded.unserved.empty(), text);
    if (loads != nullptr) QCOMPARE(labels_of(plan, loaded.loaded), QString::fromLatin1(loads));
  }

  // ICU's languages, by the slices a page of their letters loads.
  const auto slices_of = [&](const std::string& language) {
    for (const LanguageCover& cover : plan.languages) {
      if (std::find(cover.languages.begin(), cover.languages.end(), language) != cover.languages.end()) {
        QStringList labels;
        for (const std::string& label : cover.slices) labels << QString::fromStdString(label);
        return labels.join(u' ');
      }
    }
    return QStringLiteral("(not drawn whole)");
  };
  for (const char* language : {"en", "fr", "de", "es", "it", "pt", "da", "sv"})
    QCOMPARE(slices_of(language), QStringLiteral("latin"));
  for (const char* language : {"cs", "pl", "hu", "tr"}) QCOMPARE(slices_of(language), QStringLiteral("latin-ext latin"));
  QCOMPARE(slices_of("vi"), QStringLiteral("vietnamese latin"));
  QCOMPARE(slices_of("ru"), QStringLiteral("latin cyrillic"));
  QVERIFY(languages_checked() > 100);
}

// MathML takes a formula's constants and stretchy operators from one face.
void TestSlicePlan::mathFontsStayWhole() {
  const QString stix = QStringLiteral("/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf");
  const Opened opened = open_font(stix);
  QVERIFY2(opened.source, qPrintable(stix + " is missing: run scripts/install-deps"));
  const SlicePlan whole = plan_of(*opened.source, Slicing::Auto);
  QCOMPARE(whole.slicing, Slicing::None);
  QCOMPARE(whole.slices.size(), std::size_t{1});
  QVERIFY(whole.warnings.empty());
  const SlicePlan sliced = plan_of(*opened.source, Slicing::Script);
  QVERIFY(sliced.slices.size() > 1);
  QCOMPARE(sliced.warnings.size(), std::size_t{1});
  QVERIFY(QString::fromStdString(sliced.warnings.front()).contains(QStringLiteral("MATH")));
}

// Noto Color Emoji, cut by use. Every emoji of Unicode's data that the font
// draws as one glyph, and every ligature of the font (fontTools reads them:
// some 230 glyphs are newer than the data), is declared whole by a slice,
// and that slice's own subset, read as Chromium reads a face of a
// unicode-range (no glyph for what the range does not declare: a ZWJ
// mapped undeclared broke every ZWJ sequence in the browser), draws it as
// one glyph with the whole font's bitmap. A
// slice stays near its target unless the plan says its sequences cannot be
// split, and it declares another slice's character only as a part of a
// sequence it holds whole.
void TestSlicePlan::emojiSequencesAreDrawnByTheSliceThatServesThem() {
  const Opened opened = open_font(kNotoEmoji);
  QVERIFY2(opened.source, qPrintable(kNotoEmoji + " is missing: run scripts/install-deps"));
  const SlicePlan plan = plan_of(*opened.source, Slicing::Auto);
  QCOMPARE(plan.slicing, Slicing::Script);
  QVERIFY(plan.slices.size() > 20);
  QVERIFY(std::all_of(plan.slices.begin(), plan.slices.end(), is_emoji_slice));
  // The commonest slice's rule comes last.
  QCOMPARE(plan.slices.back().label, std::string("emoji-1"));
  const std::size_t target = kEmojiTargetFactor * SlicePlanOptions{}.target_bytes;
  for (const PlannedSlice& slice : plan.slices) {
    const bool said = std::any_of(plan.notes.begin(), plan.notes.end(), [&](const std::string& note) {
      return note.rfind(slice.label + " holds", 0) == 0 && note.find("cannot be split") != std::string::npos;
    });
    QVERIFY2(slice.estimated_bytes <= target * 6 / 5 || said,
             qPrintable(QStringLiteral("%1: %2 bytes").arg(slice.label.c_str()).arg(slice.estimated_bytes)));
  }

  hb_font_t* whole = hb_font_create(opened.source->face.get());
  std::vector<std::u32string> sequences = emoji_test_sequences();
  QVERIFY(sequences.size() > 3'000);
  const std::vector<std::u32string> ligatures = font_ligature_sequences(kNotoEmoji);
  QVERIFY2(ligatures.size() > 3'000, "fontTools read no ligatures of the font");
  sequences.insert(sequences.end(), ligatures.begin(), ligatures.end());
  const std::vector<std::u32string_view> declared = declared_by(plan);
  // What each slice serves, by slice: the sequences and their whole-font glyph.
  std::vector<std::vector<std::pair<std::u32string, hb_codepoint_t>>> served(plan.slices.size());
  std::size_t drawn = 0;
  for (const std::u32string& sequence : sequences) {
    const std::vector<hb_codepoint_t> glyphs = shaped(whole, sequence);
    if (glyphs.size() != 1 || glyphs.front() == 0) continue;
    ++drawn;
    const auto server = serving_slice(declared, sequence);
    QVERIFY2(server, qPrintable(QStringLiteral("no slice declares %1 whole").arg(hex_of(sequence))));
    served[*server].emplace_back(sequence, glyphs.front());
  }
  QVERIFY(drawn > 7'000);

  for (std::size_t k = 0; k < plan.slices.size(); ++k) {
    const PlannedSlice& slice = plan.slices[k];
    std::u32string characters = slice.code_points + slice.hinting;
    std::sort(characters.begin(), characters.end());
    auto subset = subset::make_subset(*opened.source, characters);
    QVERIFY2(subset, subset.reason().c_str());
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(subset->file.data()),
                                     static_cast<unsigned>(subset->file.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                     nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* file_font = hb_font_create(face);
    hb_font_t* font = font_of_range(file_font, slice.code_points);
    std::set<char32_t> parts;  // the characters of the sequences it draws
    for (const auto& [sequence, glyph] : served[k]) {
      const std::vector<hb_codepoint_t> glyphs = shaped(font, sequence);
      QVERIFY2(glyphs.size() == 1 && png_of(font, glyphs.front()) == png_of(whole, glyph),
               qPrintable(QStringLiteral("%1 draws %2 otherwise than the whole font")
                              .arg(slice.label.c_str(), hex_of(sequence))));
      if (without_default_ignorables(sequence).size() > 1) parts.insert(sequence.begin(), sequence.end());
    }
    for (char32_t c : slice.shared)
      QVERIFY2(parts.count(c), qPrintable(QStringLiteral("%1 shares U+%2 but draws no sequence of it")
                                              .arg(slice.label.c_str()).arg(uint(c), 4, 16)));
    hb_font_destroy(font);
    hb_font_destroy(file_font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  hb_font_destroy(whole);
}

// Inter kerns its Cyrillic letters with the punctuation of the Latin slice:
// the default cut names such pairs, each of which the font really sets
// together and the two slices really split; strict slicing keeps them in
// one slice, and gives up nothing between script slices.
void TestSlicePlan::givenUpPairsAreNamedAndStrictKeepsThem() {
  const QString inter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter.var.ttf");
  const Opened opened = open_font(inter);
  QVERIFY2(opened.source, qPrintable(inter + " is missing: run scripts/install-deps"));
  const SlicePlan usual = plan_of(*opened.source, Slicing::Script);
  const auto cyrillic = std::find_if(usual.given_up.begin(), usual.given_up.end(), [](const GivenUpPairs& p) {
    return p.letters == "cyrillic" && p.partners == "latin";
  });
  QVERIFY2(cyrillic != usual.given_up.end(), "no pairs of Cyrillic letters and Latin characters given up");
  QVERIFY(cyrillic->pairs > 0 && cyrillic->pairs <= cyrillic->tested);
  QVERIFY(!cyrillic->examples.empty());
  for (const std::u32string& example : cyrillic->examples) {
    QCOMPARE(example.size(), std::size_t{2});
    QCOMPARE(slice_of(usual, example[0])->label, std::string("cyrillic"));
    QCOMPARE(slice_of(usual, example[1])->label, std::string("latin"));
    QVERIFY(shaped_together(opened.source->face.get(), example[0], example[1]) ||
            shaped_together(opened.source->face.get(), example[1], example[0]));
  }
  QVERIFY(QString::fromStdString(given_up_text(*cyrillic)).contains(QStringLiteral("cyrillic letters and latin")));

  SlicePlanOptions options;
  options.slicing = Slicing::Script;
  options.strict = true;
  const SlicePlan strict = plan_slices(*opened.source, options).value();
  QVERIFY(strict.given_up.empty());
  QVERIFY(strict.slices.size() < usual.slices.size());
  for (const std::u32string& example : cyrillic->examples)
    QCOMPARE(slice_of(strict, example[0]), slice_of(strict, example[1]));
}

void TestSlicePlan::autoChoosesByWhatTheFontMaps_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<int>("chosen");
  QTest::newRow("a CJK face with 30,000 ideographs is sliced by frequency")
      << kNotoCjk << int(kSimplified) << int(Slicing::Frequency);
  QTest::newRow("a Korean face is sliced by frequency") << kNotoCjk << int(kKorean) << int(Slicing::Frequency);
  QTest::newRow("Noto Sans, Latin, Greek and Cyrillic, is sliced by script")
      << QStringLiteral("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf") << -1 << int(Slicing::Script);
  // A text font with a MATH table serves prose first (STIX Math, made for
  // formulas, stays whole: mathFontsStayWhole).
  QTest::newRow("DejaVu Sans, many scripts and a MATH table, is sliced by script")
      << test::kDejaVuSans.path() << -1 << int(Slicing::Script);
  QTest::newRow("Open Sans, Latin, Greek and Cyrillic, is sliced by script")
      << kOpenSans << -1 << int(Slicing::Script);
  QTest::newRow("a font of 40 characters stays whole") << QStringLiteral("small") << -1 << int(Slicing::None);
  QTest::newRow("an icon font (400 private-use characters) stays whole")
      << QStringLiteral("icons") << -1 << int(Slicing::None);
}

void TestSlicePlan::autoChoosesByWhatTheFontMaps() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(int, chosen);
  Opened opened;
  if (font == "small" || font == "icons") {
    std::vector<std::pair<char32_t, std::string>> glyphs;
    const char32_t first = font == "small" ? U'A' : 0xE000;
    const int count = font == "small" ? 40 : 400;
    for (int i = 0; i < count; ++i) glyphs.push_back({first + char32_t(i), "g" + std::to_string(i)});
    glyphs.push_back({U' ', "space"});
    opened = open_bytes(test::build_font(test::simple_font(glyphs)));
  } else {
    opened = open_font(font, face < 0 ? std::nullopt : std::optional<std::uint32_t>(face));
  }
  QVERIFY(opened.source);
  const SlicePlan plan = plan_of(*opened.source, Slicing::Auto);
  QCOMPARE(slicing_name(plan.slicing), slicing_name(static_cast<Slicing>(chosen)));
  if (plan.slicing == Slicing::None) {
    QCOMPARE(plan.slices.size(), std::size_t{1});
    QCOMPARE(plan.slices.front().label, std::string("all"));
  }
}

// A browser shapes each run with one slice: whatever the font kerns these
// punctuation marks with among the Latin letters must be in their slice.
void TestSlicePlan::kerningPartnersShareASlice_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<QString>("marks");
  QTest::newRow("DejaVu Sans: guillemets, kerned in GPOS") << test::kDejaVuSans.path() << QStringLiteral("«»");
  QTest::newRow("Open Sans: quotation marks, kerned in the legacy 'kern' table")
      << kOpenSans << QStringLiteral("“”‘’„");
}

void TestSlicePlan::kerningPartnersShareASlice() {
  QFETCH(QString, font);
  QFETCH(QString, marks);
  const Opened opened = open_font(font);
  QVERIFY(opened.source);
  const SlicePlan plan = plan_of(*opened.source, Slicing::Script);
  int pairs = 0;
  for (const uint mark : marks.toUcs4()) {
    const char32_t quote = mark;
    const PlannedSlice* home = slice_of(plan, quote);
    QVERIFY(home != nullptr);
    for (char32_t letter = U'A'; letter <= U'z'; ++letter) {
      for (auto [first, second] : {std::pair(quote, letter), std::pair(letter, quote)}) {
        if (!shaped_together(opened.source->face.get(), first, second)) continue;
        ++pairs;
        QVERIFY2(slice_of(plan, letter) == home,
                 qPrintable(QStringLiteral("%1 is kerned with %2 but served from another slice")
                                .arg(QString::fromUcs4(&quote, 1), QString::fromUcs4(&letter, 1))));
      }
    }
  }
  QVERIFY2(pairs > 5, "the font kerns these marks with Latin letters; the check saw too few");
}

// U+1DC4, a combining mark of no script, starts among the symbols, but
// DejaVu Sans attaches it to Latin letters: the plan serves it with them,
// and says so.
void TestSlicePlan::sharedCharacterGoesWhereItsPartnersAre() {
  const Opened opened = open_font(test::kDejaVuSans.path());
  QVERIFY(opened.source);
  const SlicePlan plan = plan_of(*opened.source, Slicing::Script);
  const PlannedSlice* home = slice_of(plan, U'\u1DC4');
  QVERIFY(home != nullptr);
  QCOMPARE(home->label, std::string("latin-ext"));
  bool attached = false;
  for (char32_t letter : home->code_points) attached |= shaped_together(opened.source->face.get(), letter, U'\u1DC4');
  QVERIFY2(attached, "the font no longer attaches U+1DC4 to a Latin letter: pick another character");
  QVERIFY(std::any_of(plan.notes.begin(), plan.notes.end(),
                      [](const std::string& note) { return note.rfind("U+1DC4 goes with latin-ext", 0) == 0; }));
}

void TestSlicePlan::frequencyFollowsTheFacesRegion_data() {
  QTest::addColumn<int>("face");
  QTest::addColumn<QString>("first_slice");
  QTest::addColumn<QString>("in_first_slice");
  QTest::addColumn<QString>("not_in_first_slice");
  QTest::newRow("SC: 的一是 and Chinese punctuation lead, the traditional 這 does not")
      << int(kSimplified) << "han-1" << QStringLiteral("的一是了我不在，。（）") << QStringLiteral("這們");
  QTest::newRow("TC: 的一是 and the traditional 這們 lead, the simplified 这们 do not")
      << int(kTraditional) << "han-1" << QStringLiteral("的一是這們，。") << QStringLiteral("这们");
  QTest::newRow("JP: the kana and punctuation lead")
      << int(kJapanese) << "han-1" << QStringLiteral("あいうアイウ。、「」") << QStringLiteral("这");
  QTest::newRow("KR: the everyday Hangul syllables lead, in code point order")
      << int(kKorean) << "hangul-1" << QStringLiteral("가각간。") << QStringLiteral("的갂");
}

void TestSlicePlan::frequencyFollowsTheFacesRegion() {
  QFETCH(int, face);
  QFETCH(QString, first_slice);
  QFETCH(QString, in_first_slice);
  QFETCH(QString, not_in_first_slice);
  const Opened opened = open_font(kNotoCjk, static_cast<std::uint32_t>(face));
  QVERIFY(opened.source);
  const SlicePlan plan = plan_of(*opened.source, Slicing::Frequency);
  const PlannedSlice* first = slice_named(plan, first_slice.toStdString());
  QVERIFY(first != nullptr);
  for (uint c : in_first_slice.toUcs4())
    QVERIFY2(slice_of(plan, c) == first, qPrintable(QString::fromUcs4(reinterpret_cast<char32_t*>(&c), 1)));
  for (uint c : not_in_first_slice.toUcs4())
    QVERIFY2(slice_of(plan, c) != first, qPrintable(QString::fromUcs4(reinterpret_cast<char32_t*>(&c), 1)));
  if (face == int(kJapanese)) QVERIFY(slice_named(plan, "kana") == nullptr);
  else if (face != int(kKorean)) QVERIFY(slice_named(plan, "kana") != nullptr);
}

void TestSlicePlan::estimatesAgreeWithRealSlices_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<QString>("label");
  QTest::newRow("DejaVu Sans latin (glyf, kerning)") << test::kDejaVuSans.path() << -1 << "latin";
  QTest::newRow("DejaVu Sans cyrillic") << test::kDejaVuSans.path() << -1 << "cyrillic";
  QTest::newRow("Open Sans latin") << kOpenSans << -1 << "latin";
  QTest::newRow("Droid Sans Fallback han-3") << test::kDroidSansFallback.path() << -1 << "han-3";
  QTest::newRow("Noto Sans CJK SC han-1 (CID-keyed CFF)") << kNotoCjk << int(kSimplified) << "han-1";
  QTest::newRow("Noto Sans CJK SC han-12") << kNotoCjk << int(kSimplified) << "han-12";
  QTest::newRow("Noto Color Emoji emoji-1 (CBDT bitmaps)") << kNotoEmoji << -1 << "emoji-1";
  QTest::newRow("Noto Color Emoji emoji-20") << kNotoEmoji << -1 << "emoji-20";
}

// Within a factor of two of what the subset engine and WOFF2 make of the
// slice (the file the kit makes of it, with what it maps undeclared):
// enough to choose slice sizes and to show the user what to expect.
void TestSlicePlan::estimatesAgreeWithRealSlices() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(QString, label);
  const Opened opened = open_font(font, face < 0 ? std::nullopt : std::optional<std::uint32_t>(face));
  QVERIFY(opened.source);
  const SlicePlan plan =
      plan_of(*opened.source, label.startsWith(QStringLiteral("han")) ? Slicing::Frequency : Slicing::Script);
  const PlannedSlice* slice = slice_named(plan, label.toStdString());
  QVERIFY(slice != nullptr);
  std::u32string characters = slice->code_points + slice->hinting;
  std::sort(characters.begin(), characters.end());
  auto subset = subset::make_subset(*opened.source, characters);
  QVERIFY2(subset, subset.reason().c_str());
  auto woff2 = encode_woff2(Bytes(subset->file));
  QVERIFY2(woff2, woff2.reason().c_str());
  const double ratio = double(slice->estimated_bytes) / double(woff2->size());
  // Colour bitmaps are most of an emoji slice and their length is known:
  // the emoji cut's target holds to a tenth or so.
  const double slack = label.startsWith(QStringLiteral("emoji")) ? 1.15 : 2.0;
  QVERIFY2(ratio > 1.0 / slack && ratio < slack,
           qPrintable(QStringLiteral("estimated %1 bytes, the WOFF2 slice has %2")
                          .arg(slice->estimated_bytes).arg(woff2->size())));
}

// Droid Sans Fallback's rare ideographs are small composites, so a slice of
// their estimated size holds thousands; past about 3,800 scattered ones the
// slice's cmap no longer fits HarfBuzz 6.0's format 4 subtable and the
// subset fails, taking the whole kit with it.
void TestSlicePlan::everySliceCanBeSubset() {
  const Opened opened = open_font(test::kDroidSansFallback.path());
  QVERIFY(opened.source);
  for (std::size_t target : {std::size_t{50'000}, std::size_t{150'000}}) {
    SlicePlanOptions options;
    options.slicing = Slicing::Frequency;
    options.target_bytes = target;
    const auto plan = plan_slices(*opened.source, options);
    QVERIFY(plan);
    for (const PlannedSlice& slice : plan->slices) {
      const auto subset = subset::make_subset(*opened.source, slice.code_points);
      QVERIFY2(subset, (slice.label + ", " + std::to_string(slice.code_points.size()) +
                        " characters: " + subset.reason()).c_str());
    }
  }
}

void TestSlicePlan::refusesWhenNothingAskedForIsMapped() {
  const Opened opened = open_font(test::kDejaVuSans.path());
  QVERIFY(opened.source);
  SlicePlanOptions options;
  options.characters = U"\u4E00\u4E01";
  const auto plan = plan_slices(*opened.source, options);
  QVERIFY(!plan);
  QCOMPARE(plan.reason(), std::string("the font maps none of the characters asked for"));
}

// Fonts that ask more of the planner than their size warrants. Each plan
// gives back all it takes from HarfBuzz (which the asan preset's
// LeakSanitizer checks when the program ends), stops shaping at a budget
// that grows with the font's size and says so, and stays a valid plan.
void TestSlicePlan::craftedFontsCostThePlannerLittle_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<bool>("stopped");
  QTest::newRow("Graphite tables graphite2 refuses: shaped as OpenType, nothing leaked")
      << "graphite" << false;
  QTest::newRow("3,000 symbols on 27 kerned glyphs in 4 KB: the check stops at its budget, says so")
      << "symbols" << true;
}

void TestSlicePlan::craftedFontsCostThePlannerLittle() {
  QFETCH(QString, font);
  QFETCH(bool, stopped);
  const test::FontSpec spec =
      font == "graphite" ? refused_graphite_font() : many_symbols_on_few_glyphs(3'000);
  const Opened opened = open_bytes(test::build_font(spec));
  QVERIFY(opened.source);
  const SlicePlan plan = plan_of(*opened.source, Slicing::Script);
  std::set<char32_t> seen;
  for (const PlannedSlice& slice : plan.slices) {
    for (char32_t c : slice.code_points)
      QVERIFY2(std::binary_search(slice.shared.begin(), slice.shared.end(), c) || seen.insert(c).second,
               "a character the own of two slices");
  }
  QCOMPARE(seen, mapped_by(*opened.source));
  const bool said = std::any_of(plan.notes.begin(), plan.notes.end(), [](const std::string& note) {
    return note.find("stopped early") != std::string::npos;
  });
  QCOMPARE(said, stopped);
}


void TestSlicePlan::siteCharactersLeadInSlicesOfTheirOwn_data() {
  QTest::addColumn<QString>("font");
  QTest::addColumn<int>("face");
  QTest::addColumn<int>("slicing");
  QTest::newRow("Noto Sans CJK SC by frequency") << kNotoCjk << int(kSimplified) << int(Slicing::Frequency);
  QTest::newRow("Noto Sans CJK SC in one slice") << kNotoCjk << int(kSimplified) << int(Slicing::None);
  QTest::newRow("DejaVu Sans by script") << test::kDejaVuSans.path() << -1 << int(Slicing::Script);
}

// Four pages that share 300 ideographs, each with 300 of its own and 40
// with the next page, and Latin words of their own: every page loads one
// or two slices, all of them the site's, and the rest of the face is
// still served by the slices that follow.
void TestSlicePlan::siteCharactersLeadInSlicesOfTheirOwn() {
  QFETCH(QString, font);
  QFETCH(int, face);
  QFETCH(int, slicing);
  const Opened opened = open_font(font, face < 0 ? std::nullopt : std::optional<std::uint32_t>(face));
  QVERIFY(opened.source);
  const std::set<char32_t> mapped = mapped_by(*opened.source);
  const auto run = [](char32_t first, int count) {
    std::u32string text;
    for (int k = 0; k < count; ++k) text += static_cast<char32_t>(first + static_cast<char32_t>(k));
    return text;
  };
  const std::u32string words[] = {U"Hello, world.", U"zebra quilt", U"Jumps (over)", U"vexing kites"};
  SlicePlanOptions options;
  options.slicing = static_cast<Slicing>(slicing);
  for (int p = 0; p < 4; ++p) {
    const char32_t own = static_cast<char32_t>(0x5000 + 0x400 * p);
    options.lead_pages.push_back(run(0x4E00, 300) + run(own, 300) + run(own + 0x400, 40) + words[p] +
                                 U" Привет");
  }
  const auto plan = plan_slices(*opened.source, options);
  QVERIFY2(plan, plan ? "" : plan.reason().c_str());
  std::set<char32_t> own;
  for (const PlannedSlice& slice : plan->slices) {
    for (char32_t c : slice.code_points)
      if (!std::binary_search(slice.shared.begin(), slice.shared.end(), c)) QVERIFY(own.insert(c).second);
  }
  QVERIFY2(own == mapped, "the face's characters are no longer each the own of one slice");
  std::vector<std::u32string_view> declared;
  for (const PlannedSlice& slice : plan->slices) declared.push_back(slice.code_points);
  for (const std::u32string& page : options.lead_pages) {
    std::u32string served_text;
    for (char32_t c : page)
      if (mapped.count(c)) served_text += c;
    const PageSlices loaded = page_slices(declared, served_text);
    QVERIFY(loaded.unserved.empty());
    int count = 0;
    for (std::size_t k = 0; k < declared.size(); ++k) {
      if (!loaded.loaded[k]) continue;
      ++count;
      QVERIFY2(plan->slices[k].label.starts_with("site-"), plan->slices[k].label.c_str());
    }
    QVERIFY2(count >= 1 && count <= 2, qPrintable(QString::number(count)));
  }
  // A script's letters lead together, whatever page uses them: the font
  // kerns them as one.
  if (mapped.count(U'H') && mapped.count(U'z')) QCOMPARE(slice_of(*plan, U'H'), slice_of(*plan, U'z'));
  QVERIFY(slice_of(*plan, U'H')->label.starts_with("site-"));
  if (mapped.count(U'Q')) QVERIFY(!slice_of(*plan, U'Q')->label.starts_with("site-"));
  QVERIFY(std::any_of(plan->notes.begin(), plan->notes.end(),
                      [](const std::string& note) { return note.find("of the site's 4 pages lead") != std::string::npos; }));
}

QTEST_GUILESS_MAIN(TestSlicePlan)
#include "tst_slice_plan.moc"
