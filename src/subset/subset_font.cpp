#include "subset_font.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include <hb-ot.h>

#include "base_table.h"
#include "charstrings.h"
#include "collection.h"
#include "font.h"
#include "harfbuzz_subset.h"
#include "kern_gpos.h"
#include "kern_table.h"
#include "subset_checks.h"
#include "svg_table.h"

namespace glyphkiln::subset {
namespace {

// Kept whenever the font maps them, as .notdef is. The Filter tab leaves
// every white-space character out of the text it passes, yet a page set in
// the subset has spaces all the same, which would otherwise come from a
// fallback font with other widths.
constexpr std::array<char32_t, 2> kAlwaysKept = {U' ', U'\u00A0'};

// What a font cannot lose: never left out to get around a table HarfBuzz
// cannot subset, and checked in every subset whose source has it. Without
// them there is no font, or one without outlines, metrics or names.
constexpr std::array<std::uint32_t, 12> kVitalTables = {
    tag("cmap"), tag("head"), tag("hhea"), tag("hmtx"), tag("maxp"), tag("name"),
    tag("OS/2"), tag("post"), tag("glyf"), tag("loca"), tag("CFF "), tag("CFF2")};

// Tables left out together, because one without the others is dead weight
// or, for the variation tables, a font that varies in part.
const std::vector<std::vector<std::uint32_t>> kTableFamilies = {
    {tag("CBLC"), tag("CBDT")},
    {tag("COLR"), tag("CPAL")},
    {tag("vhea"), tag("vmtx"), tag("VORG")},
    {tag("fvar"), tag("avar"), tag("gvar"), tag("HVAR"), tag("VVAR"), tag("MVAR"), tag("cvar")}};

template <typename List>
bool contains(const List& list, std::uint32_t value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Asked of HarfBuzz, which picks the same cmap subtable in the source and in
// the subset (a symbol one where the font has it); only the requested
// characters are looked up, where building the whole map of a CJK font
// costs more than the lookups.
bool maps(hb_font_t* font, char32_t code_point) {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font, code_point, &glyph) != 0;
}

// "U+00E9", as people write code points in prose.
std::string code_point_text(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

// "the 'CBLC' and 'CBDT' tables", "the 'MATH' table".
std::string tables_text(const std::vector<std::uint32_t>& tags) {
  std::string text = "the ";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) text += i + 1 == tags.size() ? " and " : ", ";
    text += tag_text(tags[i]);
  }
  return text + (tags.size() == 1 ? " table" : " tables");
}

// The warnings of one subset, and the tables they name as left out.
class Warnings {
 public:
  void add(std::string warning) { lines_.push_back(std::move(warning)); }
  void add(const std::vector<std::string>& warnings) {
    lines_.insert(lines_.end(), warnings.begin(), warnings.end());
  }
  void left_out(const std::vector<std::uint32_t>& tables, const std::string& reason) {
    add(tables_text(tables) + (tables.size() == 1 ? " was" : " were") + " left out: " + reason);
    named_.insert(named_.end(), tables.begin(), tables.end());
  }
  // A table whose loss an earlier warning explains already.
  void explained(std::uint32_t table_tag) { named_.push_back(table_tag); }
  bool named(std::uint32_t table_tag) const { return contains(named_, table_tag); }
  std::vector<std::string> take() { return std::move(lines_); }

 private:
  std::vector<std::string> lines_;
  std::vector<std::uint32_t> named_;
};

// --- HarfBuzz's part ----------------------------------------------------------

struct Attempt {
  SubsetPlan plan;
  FacePtr face;
};

Result<Attempt> attempt(hb_face_t* source, const SubsetRequest& request) {
  Result<SubsetPlan> plan = SubsetPlan::create(source, request);
  if (!plan) return Failure{plan.reason()};
  FacePtr face = plan->execute();
  if (!face) return Failure{"HarfBuzz could not subset the font"};
  return Attempt{std::move(plan).value(), std::move(face)};
}

using Family = std::vector<std::uint32_t>;

Family family_of(std::uint32_t table_tag, const SfntDirectory& directory) {
  for (const Family& family : kTableFamilies) {
    if (!contains(family, table_tag)) continue;
    Family present;
    for (std::uint32_t member : family)
      if (directory.has(member)) present.push_back(member);
    return present;
  }
  return {table_tag};
}

// The source's tables that HarfBuzz would keep and a font can do without,
// each with the tables that go with it.
std::vector<Family> spare_families(const SfntDirectory& directory) {
  std::vector<Family> families;
  std::vector<std::uint32_t> seen;
  for (const TableEntry& entry : directory.entries()) {
    if (contains(kVitalTables, entry.tag) || !harfbuzz_keeps(entry.tag) ||
        contains(seen, entry.tag))
      continue;
    families.push_back(family_of(entry.tag, directory));
    seen.insert(seen.end(), families.back().begin(), families.back().end());
  }
  return families;
}

SubsetRequest without(SubsetRequest request, const std::vector<Family>& families) {
  for (const Family& family : families)
    request.left_out_tables.insert(request.left_out_tables.end(), family.begin(), family.end());
  return request;
}

// HarfBuzz fails a whole subset when one table defeats it (its sanitizer
// refuses the source table, or writing the subset of it fails); HarfBuzz 6.0
// does so on fonts that OTS accepts, such as colour fonts with a 'CBLC'
// table it cannot read. More than one table may do so, and HarfBuzz does
// not say which: so every table that can be spared is left out first, then
// each family of them is put back in turn and stays only when the subset
// still succeeds with it. That is one attempt per family, and a damaged
// 'CBLC' and a damaged 'MATH' both end up out, each named. Vital tables are
// never left out: a font whose 'glyf' HarfBuzz cannot subset is refused.
Result<Attempt> attempt_leaving_out_tables(hb_face_t* face, const SourceFont& source,
                                           const SubsetRequest& request, Warnings& warnings) {
  const std::vector<Family> families = spare_families(source.directory);
  Result<Attempt> made = attempt(face, without(request, families));
  if (!made)
    return Failure{"HarfBuzz could not subset the font, even without the tables it can spare"};
  std::vector<Family> left_out = families;
  for (const Family& family : families) {
    std::vector<Family> others = left_out;
    std::erase(others, family);
    if (Result<Attempt> with = attempt(face, without(request, others))) {
      made = std::move(with);
      left_out = std::move(others);
    }
  }
  for (const Family& family : left_out)
    warnings.left_out(family, family.size() == 1 ? "HarfBuzz could not subset it"
                                                 : "HarfBuzz could not subset them");
  return made;
}

// A 'BASE' table that names no glyph passes through whole; one that does
// is left out, as HarfBuzz 6.0 does with every 'BASE' table.
void pass_base_through(const SourceFont& source, SubsetRequest& request, Warnings& warnings) {
  const std::optional<Bytes> base = source.directory.table(source.sfnt, tag("BASE"));
  if (!base) return;
  const Result<bool> names_glyphs = base_names_glyphs(*base);
  if (!names_glyphs)
    warnings.left_out({tag("BASE")}, names_glyphs.reason());
  else if (*names_glyphs)
    warnings.left_out({tag("BASE")},
                      "it takes baselines from glyph points, and HarfBuzz 6.0 cannot renumber "
                      "those glyphs");
  else
    request.passed_through_tables.push_back(tag("BASE"));
}

// Whether the font's 'GPOS' kerns: then HarfBuzz, and so every browser,
// never reads the legacy 'kern' table.
bool gpos_kerns(hb_face_t* face) {
  hb_tag_t tags[64];
  unsigned start = 0, count = 64;
  while (hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GPOS, start, &count, tags) > start && count > 0) {
    if (std::find(tags, tags + count, HB_TAG('k', 'e', 'r', 'n')) != tags + count) return true;
    start += count;
    count = 64;
  }
  return false;
}

// Whether the font kerns in the legacy 'kern' table alone, with a 'GPOS'
// that has no lookups at all, if any (Open Sans): a slice for browsers then
// carries that kerning as 'GPOS', which needs a third less room.
bool kerns_only_in_kern_table(hb_face_t* face, const SourceFont& source) {
  return source.directory.has(tag("kern")) && hb_ot_layout_table_get_lookup_count(face, HB_OT_TAG_GPOS) == 0;
}

// The subset's kerning pairs from 'kern' as a 'GPOS' table (kern_gpos.h);
// the 'kern' table itself where they have no such form.
void add_kern_as_gpos(hb_face_t* subset, const SourceFont& source, const GlyphMap& map, Warnings& warnings) {
  warnings.explained(tag("GPOS"));  // left out of HarfBuzz's subset for this, with no lookups
  const std::optional<Bytes> table = source.directory.table(source.sfnt, tag("kern"));
  Result<RebuiltTable> rebuilt = subset_kern(*table, map);
  if (!rebuilt) {
    warnings.left_out({tag("kern")}, rebuilt.reason());
    return;
  }
  warnings.add(rebuilt->left_out);
  warnings.explained(tag("kern"));
  if (!rebuilt->data) return;
  const Result<KernTable> kept = read_kern(*rebuilt->data);
  std::optional<ByteBuffer> gpos = kept ? gpos_from_kern(*kept) : std::nullopt;
  if (gpos)
    hb_face_builder_add_table(subset, tag("GPOS"), make_blob(std::move(*gpos)).get());
  else
    hb_face_builder_add_table(subset, tag("kern"), make_blob(std::move(*rebuilt->data)).get());
}

struct Planned {
  SubsetRequest request;
  SubsetPlan plan;
};

// The plan for `characters` and the spaces. A CFF font keeps a second glyph
// when the plan holds .notdef only: OTS, and so every browser, refuses a CFF
// table with a single CharString ("Failed to parse Top DICT Data"), which is
// what HarfBuzz 6.0 writes, correct otherwise, when no character maps.
// Glyph 1 is the first glyph after .notdef, in most fonts a small one.
Result<Planned> plan_subset(hb_face_t* face, const SourceFont& source,
                            const std::u32string& characters, bool default_instance,
                            bool for_browsers, Warnings& warnings) {
  SubsetRequest request{characters, {}, {}, {}, default_instance, for_browsers};
  // Its kerning goes into a 'GPOS' of our own (see add_kern_as_gpos).
  if (for_browsers && kerns_only_in_kern_table(face, source) && source.directory.has(tag("GPOS")))
    request.left_out_tables.push_back(tag("GPOS"));
  request.characters.append(kAlwaysKept.begin(), kAlwaysKept.end());
  pass_base_through(source, request, warnings);
  Result<SubsetPlan> plan = SubsetPlan::create(face, request);
  if (!plan) return Failure{plan.reason()};
  if (std::none_of(characters.begin(), characters.end(),
                   [&](char32_t c) { return plan->keeps_character(c); }))
    warnings.add(characters.empty()
                     ? "no characters were given, so the subset has glyphs for no text"
                     : "none of the characters is in the font, so the subset has glyphs "
                       "for none of them");
  const bool cff = source.directory.has(tag("CFF ")) || source.directory.has(tag("CFF2"));
  if (cff && plan->glyph_count() < 2 && source.glyph_count >= 2) {
    request.glyphs.push_back(1);
    plan = SubsetPlan::create(face, request);
    if (!plan) return Failure{plan.reason()};
  }
  return Planned{std::move(request), std::move(plan).value()};
}

// --- our part -----------------------------------------------------------------

using CharacterMap = std::vector<std::pair<char32_t, std::uint32_t>>;  // sorted by character

// Format 4 (OpenType 'cmap'): one segment per run of consecutive characters
// with consecutive glyphs, then the closing 0xFFFF segment every format 4
// subtable ends with. Nothing when the segments do not fit its 16-bit length.
std::optional<ByteBuffer> cmap_format_4(const CharacterMap& map) {
  std::vector<std::array<std::uint32_t, 3>> segments;  // start, end, first glyph
  for (const auto& [c, glyph] : map) {
    if (c >= 0xFFFF) break;
    if (!segments.empty() && segments.back()[1] + 1 == c &&
        segments.back()[2] + (c - segments.back()[0]) == glyph)
      segments.back()[1] = c;
    else
      segments.push_back({c, c, glyph});
  }
  segments.push_back({0xFFFF, 0xFFFF, 0});
  const std::size_t length = 16 + 8 * segments.size();
  if (length > 0xFFFF) return std::nullopt;
  const auto count = static_cast<std::uint16_t>(segments.size());
  const BinarySearchFields search = binary_search_fields(count, 2);
  Writer out;
  for (const std::uint16_t field : {std::uint16_t{4}, static_cast<std::uint16_t>(length),
                                    std::uint16_t{0}, static_cast<std::uint16_t>(2 * count),
                                    search.search_range, search.entry_selector, search.range_shift})
    out.u16(field);
  for (const auto& segment : segments) out.u16(static_cast<std::uint16_t>(segment[1]));
  out.u16(0);  // reservedPad
  for (const auto& segment : segments) out.u16(static_cast<std::uint16_t>(segment[0]));
  // The closing segment maps 0xFFFF to glyph 0: a delta of 1.
  for (const auto& segment : segments)
    out.u16(static_cast<std::uint16_t>(segment[0] == 0xFFFF ? 1 : segment[2] - segment[0]));
  for (std::size_t i = 0; i < segments.size(); ++i) out.u16(0);  // idRangeOffset
  return out.take();
}

// Format 12: one group per run of consecutive characters and glyphs.
ByteBuffer cmap_format_12(const CharacterMap& map) {
  std::vector<std::array<std::uint32_t, 3>> groups;  // start, end, first glyph
  for (const auto& [c, glyph] : map) {
    if (!groups.empty() && groups.back()[1] + 1 == c &&
        groups.back()[2] + (c - groups.back()[0]) == glyph)
      groups.back()[1] = c;
    else
      groups.push_back({c, c, glyph});
  }
  Writer out;
  out.u16(12);
  out.u16(0);
  out.u32(static_cast<std::uint32_t>(16 + 12 * groups.size()));
  out.u32(0);  // language
  out.u32(static_cast<std::uint32_t>(groups.size()));
  for (const auto& group : groups)
    for (std::uint32_t field : group) out.u32(field);
  return out.take();
}

// (3,1) format 4 for the characters of the BMP and, when some lie beyond it
// or are too scattered for format 4, (3,10) format 12 for all of them. A
// symbol font's format 4 subtable stays (3,0): as (3,1) its U+F0xx would
// no longer answer for U+00xx, which a page's text holds.
ByteBuffer write_cmap(const CharacterMap& map, bool symbol) {
  const std::optional<ByteBuffer> bmp = cmap_format_4(map);
  const bool full = !bmp || (!map.empty() && map.back().first > 0xFFFF);
  std::vector<std::pair<std::uint16_t, ByteBuffer>> subtables;  // encoding, subtable
  if (bmp) subtables.emplace_back(symbol ? 0 : 1, *bmp);
  if (full) subtables.emplace_back(10, cmap_format_12(map));
  Writer out;
  out.u16(0);
  out.u16(static_cast<std::uint16_t>(subtables.size()));
  std::size_t offset = 4 + 8 * subtables.size();
  for (const auto& [encoding, subtable] : subtables) {
    out.u16(3);
    out.u16(encoding);
    out.u32(static_cast<std::uint32_t>(offset));
    offset += subtable.size();
  }
  for (const auto& subtable : subtables) out.bytes(subtable.second);
  return out.take();
}

// HarfBuzz 6.0 writes no cmap at all for a font whose (0,3) subtable is of
// format 12 without a (3,10) or (0,4) one beside it, nor for a font whose
// only subtable is (3,0), and one without subtables when no character is
// kept; OTS, and so every browser, refuses both, though the source is
// valid. Then the subset gets a cmap of our own for the characters the plan
// keeps.
void ensure_cmap(hb_face_t* subset, const SourceFont& source, const SubsetPlan& plan,
                 const std::u32string& characters) {
  BlobPtr cmap(hb_face_reference_table(subset, tag("cmap")));
  unsigned length = 0;
  const char* data = hb_blob_get_data(cmap.get(), &length);
  Reader reader(Bytes(reinterpret_cast<const std::uint8_t*>(data), length));
  std::uint16_t version = 0, subtables = 0;
  if (length > 0 && reader.read(version) && reader.read(subtables) && subtables > 0) return;
  CharacterMap map;
  for (char32_t c : characters)
    if (const std::optional<std::uint32_t> glyph = plan.new_glyph(c)) map.emplace_back(c, *glyph);
  std::sort(map.begin(), map.end());
  map.erase(std::unique(map.begin(), map.end()), map.end());
  const Bytes source_cmap = source.directory.table(source.sfnt, tag("cmap")).value_or(Bytes{});
  const bool symbol = symbol_encoded(source_cmap);
  hb_face_builder_add_table(subset, tag("cmap"), make_blob(write_cmap(map, symbol)).get());
}

using TableSubsetter = Result<RebuiltTable> (*)(Bytes, const GlyphMap&);

// Adds our subset of one table of the source to `subset`. A table we cannot
// read is left out, as HarfBuzz would have done, and named in a warning.
void add_rebuilt_table(hb_face_t* subset, const SourceFont& source, std::uint32_t table_tag,
                       TableSubsetter subsetter, const GlyphMap& map, Warnings& warnings) {
  const std::optional<Bytes> table = source.directory.table(source.sfnt, table_tag);
  if (!table) return;
  Result<RebuiltTable> rebuilt = subsetter(*table, map);
  if (!rebuilt) {
    warnings.left_out({table_tag}, rebuilt.reason());
    return;
  }
  warnings.add(rebuilt->left_out);
  // A table left with none of its parts is gone for the reasons just given.
  if (!rebuilt->data && !rebuilt->left_out.empty()) warnings.explained(table_tag);
  if (rebuilt->data)
    hb_face_builder_add_table(subset, table_tag, make_blob(std::move(*rebuilt->data)).get());
}

// Why a table of the source that no earlier warning names is missing from
// the subset.
std::string lost_table_reason(hb_font_t* source_font, std::uint32_t table_tag, Bytes table) {
  if (table_tag == tag("DSIG")) return "no subset can keep the signature of the font it signs";
  // Subset by us, not by HarfBuzz: gone only when no kept glyph has a part.
  if (table_tag == tag("kern") || table_tag == tag("SVG ")) return "it holds nothing for the kept glyphs";
  switch (harfbuzz_treatment(table_tag)) {
    case HarfBuzzTreatment::Dropped:
      return "HarfBuzz 6.0 cannot subset it";
    case HarfBuzzTreatment::Unknown:
      return "its contents are unknown, so glyph IDs in it could not be renumbered";
    case HarfBuzzTreatment::Kept:
      if (sanitizer_refuses(source_font, table_tag, table).value_or(false))
        return "HarfBuzz's sanitizer refuses it as damaged";
      break;
  }
  return "it holds nothing for the kept glyphs";
}

// Every table of the source that the subset lacks and no warning has named
// yet, found by comparing the two table directories: what actually
// happened, whatever the reason.
void warn_about_lost_tables(const SourceFont& source, Bytes subset_sfnt, Warnings& warnings) {
  Result<SfntDirectory> subset = SfntDirectory::parse(subset_sfnt);
  if (!subset) return;  // verify_subset reports it
  const std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> source_font(
      hb_font_create(source.face.get()), hb_font_destroy);
  for (const TableEntry& entry : source.directory.entries()) {
    if (subset->has(entry.tag) || warnings.named(entry.tag)) continue;
    const Bytes table = source.directory.table(source.sfnt, entry.tag).value_or(Bytes());
    warnings.left_out({entry.tag}, lost_table_reason(source_font.get(), entry.tag, table));
  }
}

ByteBuffer serialize(hb_face_t* subset) {
  BlobPtr blob(hb_face_reference_blob(subset));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
  return length == 0 || data == nullptr ? ByteBuffer() : ByteBuffer(begin, begin + length);
}

// Tables that hold or depend on the variations, gone from a default instance.
constexpr std::array<std::uint32_t, 7> kVariationTables = {
    tag("fvar"), tag("gvar"), tag("avar"), tag("HVAR"), tag("VVAR"), tag("MVAR"), tag("cvar")};

// HarfBuzz 6.0 writes a CharString longer than it reads (10,000 operators
// and operands, subroutines included) cut short, and OTS refuses the whole
// 'CFF ' table for it; such glyphs get their source CharStrings back.
Status restore_cut_charstrings(hb_face_t* subset, const SourceFont& source, const GlyphMap& map) {
  BlobPtr cff(hb_face_reference_table(subset, tag("CFF ")));
  unsigned length = 0;
  const char* data = hb_blob_get_data(cff.get(), &length);
  const Bytes table(reinterpret_cast<const std::uint8_t*>(data), length);
  const std::optional<std::vector<std::uint32_t>> cut = glyphs_cut_short(table);
  if (length == 0 || !cut || cut->empty()) return Done{};
  const std::optional<Bytes> source_cff = source.directory.table(source.sfnt, tag("CFF "));
  if (!source_cff) return Failure{"HarfBuzz wrote a 'CFF ' table the font does not have"};
  Result<ByteBuffer> restored = restore_charstrings(table, *source_cff, map, *cut);
  if (!restored)
    return Failure{"HarfBuzz cut short the CharString of glyph " + std::to_string(cut->front()) +
                   ", and it could not be written whole: " + restored.reason()};
  hb_face_builder_add_table(subset, tag("CFF "), make_blob(std::move(restored).value()).get());
  return Done{};
}

struct SubsetSfnt {
  ByteBuffer sfnt;
  std::vector<std::string> warnings;
};

Result<SubsetSfnt> make_subset_sfnt(const SourceFont& source, const std::u32string& characters,
                                    bool default_instance, bool for_browsers) {
  hb_face_t* face = source.face.get();
  Warnings warnings;
  if (default_instance)
    for (std::uint32_t table_tag : kVariationTables) warnings.explained(table_tag);
  Result<Planned> planned = plan_subset(face, source, characters, default_instance, for_browsers, warnings);
  if (!planned) return Failure{planned.reason()};
  SubsetPlan& plan = planned->plan;
  FacePtr subset = plan.execute();
  if (!subset) {
    Result<Attempt> made = attempt_leaving_out_tables(face, source, planned->request, warnings);
    if (!made) return Failure{made.reason()};
    plan = std::move(made->plan);
    subset = std::move(made->face);
  }
  Result<GlyphMap> map = plan.glyph_map(source.glyph_count);
  if (!map) return Failure{map.reason()};

  if (for_browsers && gpos_kerns(face))
    warnings.explained(tag("kern"));
  else if (for_browsers && kerns_only_in_kern_table(face, source))
    add_kern_as_gpos(subset.get(), source, *map, warnings);
  else
    add_rebuilt_table(subset.get(), source, tag("kern"), subset_kern, *map, warnings);
  add_rebuilt_table(subset.get(), source, tag("SVG "), subset_svg, *map, warnings);
  if (Status restored = restore_cut_charstrings(subset.get(), source, *map); !restored)
    return Failure{restored.reason()};
  ensure_cmap(subset.get(), source, plan, planned->request.characters);
  ByteBuffer sfnt = serialize(subset.get());
  if (sfnt.empty()) return Failure{"HarfBuzz produced an empty font"};
  warn_about_lost_tables(source, sfnt, warnings);
  return SubsetSfnt{std::move(sfnt), warnings.take()};
}

}  // namespace

Result<std::unique_ptr<SourceFont>> open_source(Bytes file, std::optional<std::uint32_t> face) {
  auto source = std::make_unique<SourceFont>();
  Result<Container> container = container_of(file);
  if (!container) return Failure{container.reason()};
  source->container = *container;
  source->sfnt = file;
  if (source->container != Container::Sfnt) {
    Result<ByteBuffer> decoded = unwrap(file);
    if (!decoded) return Failure{decoded.reason()};
    source->decoded = std::move(decoded).value();
    source->sfnt = source->decoded;
  }
  Result<std::vector<SfntDirectory>> faces = read_faces(source->sfnt);
  if (!faces) return Failure{faces.reason()};
  const bool collection = detect_kind(source->sfnt) == FileKind::Collection;
  if (collection && !face)
    return Failure{"the file is a font collection of " + std::to_string(faces->size()) +
                   " faces; choose one with --face-index=N, N from 0 to " +
                   std::to_string(faces->size() - 1)};
  const Result<std::uint32_t> index = pick_face(face, faces->size(), collection);
  if (!index) return Failure{index.reason()};
  if (collection) source->container = Container::Sfnt;
  source->directory = std::move((*faces)[*index]);
  source->face = make_face(source->sfnt, *index);
  source->glyph_count = hb_face_get_glyph_count(source->face.get());
  if (source->glyph_count == 0) return Failure{"the font has no glyphs"};
  return source;
}

namespace {

Result<SubsetFont> subset_of(const SourceFont& source, const std::u32string& characters, bool for_browsers) {
  Result<SubsetSfnt> made = make_subset_sfnt(source, characters, false, for_browsers);
  if (!made) return Failure{made.reason()};
  bool default_instance = false;
  // HarfBuzz 6.0 can write variations OTS refuses (a 'gvar' whose glyph data
  // of odd length it packs under halved offsets), and OTS then drops every
  // variation table and refuses a 'GSUB' with feature variations: the font
  // is lost. The default instance is a font browsers take.
  if (source.directory.has(tag("fvar"))) {
    Result<FontPtr> font = Font::from_bytes(made->sfnt);
    if (!font) return Failure{"the subset font does not open again: " + font.reason()};
    if (Status variations = check_variations(**font); !variations) {
      made = make_subset_sfnt(source, characters, true, for_browsers);
      if (!made) return Failure{made.reason()};
      default_instance = true;
      made->warnings.insert(made->warnings.begin(),
                            "the font's variations were left out and its default instance "
                            "written: HarfBuzz could not keep them valid (" +
                                variations.reason() + ")");
    }
  }
  Result<ByteBuffer> wrapped = wrap(made->sfnt, source.container);
  if (!wrapped) return Failure{wrapped.reason()};
  return SubsetFont{std::move(wrapped).value(), std::move(made->warnings), default_instance};
}

}  // namespace

Result<SubsetFont> make_subset(const SourceFont& source, const std::u32string& characters) {
  return subset_of(source, characters, false);
}

Result<SubsetFont> make_web_subset(const SourceFont& source, const std::u32string& characters) {
  return subset_of(source, characters, true);
}

Status verify_subset(const SourceFont& source, Bytes subset_file,
                     const std::u32string& characters) {
  Result<FontPtr> reopened = Font::from_bytes(subset_file);
  if (!reopened) return Failure{"the subset font does not open again: " + reopened.reason()};
  const Font& subset = **reopened;
  if (subset.container() != source.container)
    return Failure{"the subset font came out in another container than the source"};
  for (std::uint32_t table_tag : kVitalTables) {
    if (source.directory.has(table_tag) && !subset.directory().has(table_tag))
      return Failure{"the subset font lost its " + tag_text(table_tag) + " table"};
  }
  const std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> source_font(
      hb_font_create(source.face.get()), hb_font_destroy);
  for (char32_t code_point : characters) {
    if (maps(source_font.get(), code_point) && !maps(subset.hb(), code_point))
      return Failure{"the subset font lost the character " + code_point_text(code_point)};
  }
  if (Status counts = check_glyph_counts(subset); !counts) return counts;
  return check_tables_load(subset);
}

Result<SubsetFont> subset_font_file(Bytes file, const std::u32string& characters,
                                    std::optional<std::uint32_t> face, const SubsetMaker& make) {
  Result<std::unique_ptr<SourceFont>> source = open_source(file, face);
  if (!source) return Failure{source.reason()};
  Result<SubsetFont> made = make(**source, characters);
  if (!made) return made;
  if (Status checked = verify_subset(**source, made->file, characters); !checked)
    return Failure{checked.reason()};
  return made;
}

}  // namespace glyphkiln::subset
