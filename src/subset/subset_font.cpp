#include "subset_font.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base_table.h"
#include "collection.h"
#include "font.h"
#include "harfbuzz_subset.h"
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

// Never left out to get around a table HarfBuzz cannot subset: without them
// there is no font.
constexpr std::array<std::uint32_t, 12> kEssentialTables = {
    tag("cmap"), tag("head"), tag("hhea"), tag("hmtx"), tag("maxp"), tag("name"),
    tag("OS/2"), tag("post"), tag("glyf"), tag("loca"), tag("CFF "), tag("CFF2")};

// Tables left out together, because one without the others is dead weight
// or, for the variation tables, a font that varies in part.
const std::vector<std::vector<std::uint32_t>> kTableFamilies = {
    {tag("CBLC"), tag("CBDT")},
    {tag("COLR"), tag("CPAL")},
    {tag("vhea"), tag("vmtx"), tag("VORG")},
    {tag("fvar"), tag("avar"), tag("gvar"), tag("HVAR"), tag("VVAR"), tag("MVAR"), tag("cvar")}};

// On HarfBuzz 6.0's default drop list as tables it cannot subset
// (hb-subset-input.cc), besides 'kern' and 'SVG ', which we subset, and
// 'DSIG', whose signature no subset could keep.
constexpr std::array<std::uint32_t, 15> kHarfBuzzCannotSubset = {
    tag("morx"), tag("mort"), tag("kerx"), tag("BASE"), tag("JSTF"),
    tag("EBDT"), tag("EBLC"), tag("EBSC"), tag("PCLT"), tag("LTSH"),
    tag("Feat"), tag("Glat"), tag("Gloc"), tag("Silf"), tag("Sill")};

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

std::vector<std::uint32_t> family_of(std::uint32_t table_tag, const SfntDirectory& directory) {
  for (const std::vector<std::uint32_t>& family : kTableFamilies) {
    if (!contains(family, table_tag)) continue;
    std::vector<std::uint32_t> present;
    for (std::uint32_t member : family)
      if (directory.has(member)) present.push_back(member);
    return present;
  }
  return {table_tag};
}

// HarfBuzz fails a whole subset when one table defeats it (its sanitizer
// refuses the source table, or writing the subset of it fails); HarfBuzz 6.0
// does so on fonts that OTS accepts, such as colour fonts with a 'CBLC'
// table it cannot read. Each table that can be spared is left out in turn,
// with the tables that go with it, until the subset succeeds. Essential
// tables are never left out: a font whose 'glyf' HarfBuzz cannot subset is
// refused.
Result<Attempt> attempt_leaving_out_a_table(hb_face_t* face, const SourceFont& source,
                                            const SubsetRequest& request, Warnings& warnings) {
  std::vector<std::uint32_t> tried;
  for (const TableEntry& entry : source.directory.entries()) {
    if (contains(kEssentialTables, entry.tag) || !harfbuzz_keeps(entry.tag) ||
        contains(tried, entry.tag))
      continue;
    const std::vector<std::uint32_t> family = family_of(entry.tag, source.directory);
    tried.insert(tried.end(), family.begin(), family.end());
    SubsetRequest without = request;
    without.left_out_tables.insert(without.left_out_tables.end(), family.begin(), family.end());
    if (Result<Attempt> made = attempt(face, without)) {
      warnings.left_out(family, family.size() == 1 ? "HarfBuzz could not subset it"
                                                   : "HarfBuzz could not subset them");
      return made;
    }
  }
  return Failure{"HarfBuzz could not subset the font, even without the tables it can spare"};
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
                            const std::u32string& characters, Warnings& warnings) {
  SubsetRequest request{characters, {}, {}, {}};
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

// A cmap with a (3,1) format 4 subtable that maps nothing: only the
// closing 0xFFFF segment every format 4 subtable ends with.
ByteBuffer empty_cmap() {
  Writer cmap;
  cmap.u16(0);       // version
  cmap.u16(1);       // one encoding record
  cmap.u16(3);       // Windows
  cmap.u16(1);       // Unicode BMP
  cmap.u32(12);      // subtable offset
  cmap.u16(4);       // format
  cmap.u16(24);      // length
  cmap.u16(0);       // language
  cmap.u16(2);       // segCountX2
  cmap.u16(2);       // searchRange
  cmap.u16(0);       // entrySelector
  cmap.u16(0);       // rangeShift
  cmap.u16(0xFFFF);  // endCode
  cmap.u16(0);       // reservedPad
  cmap.u16(0xFFFF);  // startCode
  cmap.u16(1);       // idDelta
  cmap.u16(0);       // idRangeOffset
  return cmap.take();
}

// With no character kept, HarfBuzz writes a cmap without subtables, which
// OTS (and so every browser) refuses; the font then cannot even be loaded to
// show its .notdef. Such a cmap is replaced by one that maps nothing.
void ensure_cmap_subtable(hb_face_t* subset) {
  BlobPtr cmap(hb_face_reference_table(subset, tag("cmap")));
  unsigned length = 0;
  const char* data = hb_blob_get_data(cmap.get(), &length);
  Reader reader(Bytes(reinterpret_cast<const std::uint8_t*>(data), length));
  std::uint16_t version = 0, subtables = 0;
  if (length == 0 || !reader.read(version) || !reader.read(subtables) || subtables > 0) return;
  hb_face_builder_add_table(subset, tag("cmap"), make_blob(empty_cmap()).get());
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
  if (rebuilt->data)
    hb_face_builder_add_table(subset, table_tag, make_blob(std::move(*rebuilt->data)).get());
}

// Tables of the source that HarfBuzz dropped as tables it cannot subset or
// does not know. Tables it subsets go missing only when they hold nothing
// for the kept glyphs, as do the 'kern' and 'SVG ' tables we subset; those
// left out for a reason have been named already.
void warn_about_lost_tables(const SfntDirectory& source, Bytes subset_sfnt, Warnings& warnings) {
  Result<SfntDirectory> subset = SfntDirectory::parse(subset_sfnt);
  if (!subset) return;  // verify_subset reports it
  for (const TableEntry& entry : source.entries()) {
    const std::uint32_t table_tag = entry.tag;
    if (subset->has(table_tag) || harfbuzz_keeps(table_tag) || warnings.named(table_tag) ||
        table_tag == tag("DSIG") || table_tag == tag("kern") || table_tag == tag("SVG "))
      continue;
    warnings.left_out({table_tag},
                      contains(kHarfBuzzCannotSubset, table_tag)
                          ? "HarfBuzz 6.0 cannot subset it"
                          : "its contents are unknown, so glyph IDs in it could not be renumbered");
  }
}

ByteBuffer serialize(hb_face_t* subset) {
  BlobPtr blob(hb_face_reference_blob(subset));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
  return length == 0 || data == nullptr ? ByteBuffer() : ByteBuffer(begin, begin + length);
}

// A table that every font needs; each is checked only where the source has
// it: a subset that lost one would open nowhere, or without outlines or names.
constexpr std::array<std::uint32_t, 11> kKeptTables = {
    tag("cmap"), tag("head"), tag("hhea"), tag("hmtx"), tag("maxp"), tag("name"),
    tag("OS/2"), tag("post"), tag("glyf"), tag("loca"), tag("CFF ")};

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

Result<SubsetFont> make_subset(const SourceFont& source, const std::u32string& characters) {
  hb_face_t* face = source.face.get();
  Warnings warnings;
  Result<Planned> planned = plan_subset(face, source, characters, warnings);
  if (!planned) return Failure{planned.reason()};
  SubsetPlan& plan = planned->plan;
  FacePtr subset = plan.execute();
  if (!subset) {
    Result<Attempt> made = attempt_leaving_out_a_table(face, source, planned->request, warnings);
    if (!made) return Failure{made.reason()};
    plan = std::move(made->plan);
    subset = std::move(made->face);
  }
  Result<GlyphMap> map = plan.glyph_map(source.glyph_count);
  if (!map) return Failure{map.reason()};

  add_rebuilt_table(subset.get(), source, tag("kern"), subset_kern, *map, warnings);
  add_rebuilt_table(subset.get(), source, tag("SVG "), subset_svg, *map, warnings);
  ensure_cmap_subtable(subset.get());
  const ByteBuffer sfnt = serialize(subset.get());
  if (sfnt.empty()) return Failure{"HarfBuzz produced an empty font"};
  warn_about_lost_tables(source.directory, sfnt, warnings);

  Result<ByteBuffer> wrapped = wrap(sfnt, source.container);
  if (!wrapped) return Failure{wrapped.reason()};
  return SubsetFont{std::move(wrapped).value(), warnings.take()};
}

Status verify_subset(const SourceFont& source, Bytes subset_file,
                     const std::u32string& characters) {
  Result<FontPtr> reopened = Font::from_bytes(subset_file);
  if (!reopened) return Failure{"the subset font does not open again: " + reopened.reason()};
  const Font& subset = **reopened;
  if (subset.container() != source.container)
    return Failure{"the subset font came out in another container than the source"};
  for (std::uint32_t table_tag : kKeptTables) {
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
