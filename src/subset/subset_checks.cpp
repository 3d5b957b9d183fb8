#include "subset_checks.h"

#include <hb-ot.h>

#include <string>
#include <vector>

#include "cff_table.h"
#include "charstrings.h"
#include "kern_table.h"
#include "svg_table.h"

namespace glyphkiln::subset {
namespace {

std::string the(std::uint32_t table_tag) {
  return "the subset's " + tag_text(table_tag) + " table";
}

// --- tables HarfBuzz loads ----------------------------------------------------

// HarfBuzz runs its sanitizer on a table when it first loads it and, when the
// sanitizer refuses it, goes on with an empty table. So a table that holds
// data but that HarfBuzz then finds empty was refused. `holds_data` tells
// from the raw bytes whether a sound table of that kind answers `loaded`
// with yes.
struct LoadProbe {
  std::uint32_t tag;
  bool (*holds_data)(Bytes table);
  bool (*loaded)(hb_font_t* font);
};

std::uint16_t u16_at(Bytes table, std::size_t offset) {
  Reader reader(table);
  std::uint16_t value = 0;
  return reader.seek(offset) && reader.read(value) ? value : 0;
}

bool always(Bytes) {
  return true;
}
hb_face_t* face(hb_font_t* font) {
  return hb_font_get_face(font);
}

// The CFF accelerators parse the whole table, then glyph 0's charstring.
bool glyph_zero_draws(hb_font_t* font) {
  hb_glyph_extents_t extents;
  return hb_font_get_glyph_extents(font, 0, &extents) != 0;
}

// Glyph 0's name comes from a 'post' table of version 2 only.
bool notdef_has_a_name(hb_font_t* font) {
  char name[64];
  return hb_font_get_glyph_name(font, 0, name, sizeof name) != 0;
}

std::uint32_t u32_at(Bytes table, std::size_t offset) {
  Reader reader(table);
  std::uint32_t value = 0;
  return reader.seek(offset) && reader.read(value) ? value : 0;
}

const LoadProbe kLoadProbes[] = {
    // glyphClassDef, which the sanitizer zeroes when it points outside.
    {tag("GDEF"), [](Bytes table) { return u16_at(table, 4) != 0; },
     [](hb_font_t* f) { return hb_ot_layout_has_glyph_classes(face(f)) != 0; }},
    {tag("GSUB"), always, [](hb_font_t* f) { return hb_ot_layout_has_substitution(face(f)) != 0; }},
    {tag("GPOS"), always, [](hb_font_t* f) { return hb_ot_layout_has_positioning(face(f)) != 0; }},
    {tag("MATH"), always, [](hb_font_t* f) { return hb_ot_math_has_data(face(f)) != 0; }},
    // numBaseGlyphRecords: HarfBuzz 6.0 asks only about version 0 layers.
    {tag("COLR"), [](Bytes table) { return u16_at(table, 2) != 0; },
     [](hb_font_t* f) { return hb_ot_color_has_layers(face(f)) != 0; }},
    {tag("CPAL"), [](Bytes table) { return u16_at(table, 4) != 0; },  // numPalettes
     [](hb_font_t* f) { return hb_ot_color_has_palettes(face(f)) != 0; }},
    {tag("SVG "), always, [](hb_font_t* f) { return hb_ot_color_has_svg(face(f)) != 0; }},
    {tag("CBDT"), always, [](hb_font_t* f) { return hb_ot_color_has_png(face(f)) != 0; }},
    {tag("sbix"), always, [](hb_font_t* f) { return hb_ot_color_has_png(face(f)) != 0; }},
    {tag("fvar"), always, [](hb_font_t* f) { return hb_ot_var_has_data(face(f)) != 0; }},
    {tag("post"), [](Bytes table) { return u32_at(table, 0) == 0x00020000; }, notdef_has_a_name},
    {tag("CFF "), always, glyph_zero_draws},
    {tag("CFF2"), always, glyph_zero_draws},
};

// --- glyph counts -------------------------------------------------------------

// hhea and vhea end with the count of long metrics, at the same place.
constexpr std::size_t kLongMetricsCountOffset = 34;
constexpr std::size_t kIndexToLocFormatOffset = 50;  // in 'head'
constexpr std::uint16_t kNoVariations = 0xFFFF;      // DeltaSetIndexMap NO_VARIATION_INDEX

Status check_metrics(const Font& font, std::uint32_t header_tag, std::uint32_t metrics_tag,
                     std::uint32_t glyphs) {
  const std::optional<Bytes> header = font.table(header_tag);
  const std::optional<Bytes> metrics = font.table(metrics_tag);
  if (!header || !metrics)
    return Failure{"the subset has a " + tag_text(header ? header_tag : metrics_tag) +
                   " table without its " + tag_text(header ? metrics_tag : header_tag) + " table"};
  const std::uint16_t long_metrics = u16_at(*header, kLongMetricsCountOffset);
  if (long_metrics == 0 || long_metrics > glyphs)
    return Failure{the(header_tag) + " gives " + std::to_string(long_metrics) +
                   " long metrics for " + std::to_string(glyphs) + " glyphs"};
  if (metrics->size() < 4 * std::size_t{long_metrics} + 2 * std::size_t{glyphs - long_metrics})
    return Failure{the(metrics_tag) + " is shorter than " + std::to_string(glyphs) +
                   " glyphs need"};
  return Done{};
}

// 'loca' and 'gvar' give where each glyph's data starts and, last, where the
// last one ends: glyphs + 1 offsets, 32-bit or 16-bit halved, none below the
// one before. The end, or what is wrong (a phrase after the table's name).
std::uint32_t read_offset(Reader& reader, bool long_offsets) {
  std::uint32_t offset = 0;
  std::uint16_t short_offset = 0;
  if (long_offsets)
    (void)reader.read(offset);
  else if (reader.read(short_offset))
    offset = std::uint32_t{short_offset} * 2;
  return offset;
}

Result<std::uint32_t> last_glyph_offset(Reader& reader, std::uint32_t glyphs, bool long_offsets) {
  if (reader.remaining() / (long_offsets ? 4 : 2) < std::size_t{glyphs} + 1)
    return Failure{" has fewer offsets than " + std::to_string(glyphs) + " glyphs need"};
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i <= glyphs; ++i) {
    const std::uint32_t offset = read_offset(reader, long_offsets);
    if (offset < previous) return Failure{" has offsets that go back"};
    previous = offset;
  }
  return previous;
}

Status check_loca(const Font& font, std::uint32_t glyphs) {
  const std::optional<Bytes> head = font.table(tag("head"));
  const std::optional<Bytes> loca = font.table(tag("loca"));
  const std::optional<Bytes> glyf = font.table(tag("glyf"));
  if (!head || !loca || !glyf) return Failure{"the subset has one of 'loca' and 'glyf' only"};
  Reader reader(*loca);
  const Result<std::uint32_t> end =
      last_glyph_offset(reader, glyphs, u16_at(*head, kIndexToLocFormatOffset) == 1);
  if (!end) return Failure{the(tag("loca")) + end.reason()};
  if (*end > glyf->size()) return Failure{the(tag("loca")) + " points past the 'glyf' table"};
  return Done{};
}

Status check_cff(const Font& font, std::uint32_t glyphs) {
  for (const std::uint32_t cff_tag : {tag("CFF "), tag("CFF2")}) {
    const std::optional<Bytes> table = font.table(cff_tag);
    if (!table) continue;
    Result<std::uint32_t> count =
        cff_tag == tag("CFF ") ? cff_glyph_count(*table) : cff2_glyph_count(*table);
    if (!count) return Failure{"in " + the(cff_tag) + ", " + count.reason()};
    if (*count != glyphs)
      return Failure{the(cff_tag) + " holds " + std::to_string(*count) + " glyphs, 'maxp' counts " +
                     std::to_string(glyphs)};
    // OTS refuses CFF tables with a single CharString ("Failed to parse Top
    // DICT Data"), and so do the browsers that run it.
    if (*count < 2) return Failure{the(cff_tag) + " holds .notdef only, which browsers refuse"};
    if (cff_tag != tag("CFF ")) continue;
    const std::optional<std::vector<std::uint32_t>> cut = glyphs_cut_short(*table);
    if (cut && !cut->empty())
      return Failure{the(cff_tag) + " has a CharString cut short, for glyph " +
                     std::to_string(cut->front())};
  }
  return Done{};
}

// One glyph's tuple variation headers, as OTS reads them: each within the
// glyph variation data array from `data` on, its serialized data no further
// than the array's end, its peak tuples and intermediate regions inside
// [-1, 1], and shared tuple indices in range.
bool variation_data_sound(Bytes data, std::uint16_t axes, std::uint16_t shared_count) {
  constexpr std::uint16_t kEmbeddedPeak = 0x8000, kIntermediate = 0x4000, kIndexMask = 0x0FFF;
  Reader reader(data);
  std::uint16_t count = 0, serialized = 0;
  if (!reader.read(count) || !reader.read(serialized) || serialized > data.size()) return false;
  for (std::uint16_t i = 0; i < (count & kIndexMask); ++i) {
    std::uint16_t size = 0, index = 0;
    if (!reader.read(size) || !reader.read(index)) return false;
    const int tuples = ((index & kEmbeddedPeak) ? 1 : 0) + ((index & kIntermediate) ? 2 : 0);
    for (int t = 0; t < tuples * axes; ++t) {
      std::int16_t coordinate = 0;
      if (!reader.read(coordinate) || coordinate < -0x4000 || coordinate > 0x4000) return false;
    }
    if (!(index & kEmbeddedPeak) && (index & kIndexMask) >= shared_count) return false;
  }
  return true;
}

Status check_gvar(const Font& font, Bytes gvar, std::uint32_t glyphs) {
  Reader reader(gvar);
  std::uint16_t major = 0, minor = 0, axes = 0, shared_count = 0, glyph_count = 0, flags = 0;
  std::uint32_t shared_offset = 0, data_offset = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(axes) ||
      !reader.read(shared_count) || !reader.read(shared_offset) || !reader.read(glyph_count) ||
      !reader.read(flags) || !reader.read(data_offset))
    return Failure{the(tag("gvar")) + " is truncated"};
  if (major != 1) return Failure{the(tag("gvar")) + " has an unknown version"};
  if (glyph_count != glyphs)
    return Failure{the(tag("gvar")) + " has variations for " + std::to_string(glyph_count) +
                   " glyphs, 'maxp' counts " + std::to_string(glyphs)};
  if (const std::optional<Bytes> fvar = font.table(tag("fvar")); fvar && u16_at(*fvar, 8) != axes)
    return Failure{the(tag("gvar")) + " and the 'fvar' table count different axes"};
  if (!slice(gvar, shared_offset, std::size_t{shared_count} * axes * 2))
    return Failure{the(tag("gvar")) + "'s shared tuples lie outside it"};
  const std::size_t offsets_start = reader.offset();
  const Result<std::uint32_t> end = last_glyph_offset(reader, glyphs, (flags & 1) != 0);
  if (!end) return Failure{the(tag("gvar")) + end.reason()};
  if (data_offset > gvar.size() || *end > gvar.size() - data_offset)
    return Failure{the(tag("gvar")) + " is truncated: its variation data runs past its end"};
  // Each glyph's data is read where its offset points, as OTS reads it:
  // short offsets count halves, so data of odd length packed without
  // padding puts the next glyph's offset in the middle of a header.
  const Bytes array = gvar.subspan(data_offset);
  Reader offsets(gvar);
  (void)offsets.seek(offsets_start);
  std::uint32_t previous = 0;
  for (std::uint32_t i = 0; i <= glyphs; ++i) {
    const std::uint32_t offset = read_offset(offsets, (flags & 1) != 0);
    if (i > 0 && offset > previous &&
        !variation_data_sound(array.subspan(previous), axes, shared_count))
      return Failure{the(tag("gvar")) + " has unreadable variation data for glyph " +
                     std::to_string(i - 1)};
    previous = offset;
  }
  return Done{};
}

// The item count of each ItemVariationData of the store at `offset`.
Result<std::vector<std::uint16_t>> variation_item_counts(Bytes table, std::uint32_t offset,
                                                         const std::string& which) {
  Reader reader(table);
  std::uint16_t format = 0, count = 0;
  std::uint32_t regions = 0;
  if (!reader.seek(offset) || !reader.read(format) || !reader.read(regions) || !reader.read(count))
    return Failure{which + "'s variation store lies outside it"};
  std::vector<std::uint16_t> items;
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint32_t data = 0;
    Reader item(table);
    std::uint16_t item_count = 0;
    if (!reader.read(data) || !item.seek(std::size_t{offset} + data) || !item.read(item_count))
      return Failure{which + "'s variation store is truncated"};
    items.push_back(item_count);
  }
  return items;
}

// Every entry of the DeltaSetIndexMap at `offset` names variation data the
// store has.
Status check_delta_set_map(Bytes table, std::uint32_t offset,
                           const std::vector<std::uint16_t>& items, const std::string& which) {
  Reader reader(table);
  std::uint8_t format = 0, entry_format = 0;
  std::uint32_t count = 0;
  std::uint16_t short_count = 0;
  if (!reader.seek(offset) || !reader.read(format) || !reader.read(entry_format) ||
      !(format == 1 ? reader.read(count) : reader.read(short_count)))
    return Failure{which + "'s glyph map lies outside it"};
  if (format != 1) count = short_count;
  const std::size_t entry_size = ((entry_format >> 4) & 3) + 1;
  const unsigned inner_bits = (entry_format & 0x0F) + 1u;
  if (count > reader.remaining() / entry_size) return Failure{which + "'s glyph map is truncated"};
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t entry = 0;
    std::uint8_t byte = 0;
    for (std::size_t b = 0; b < entry_size && reader.read(byte); ++b) entry = entry << 8 | byte;
    const std::uint32_t outer = entry >> inner_bits;
    const std::uint32_t inner = entry & ((1u << inner_bits) - 1);
    if (outer == kNoVariations && inner == kNoVariations) continue;
    if (outer >= items.size() || inner >= items[outer])
      return Failure{which + " maps a glyph to variation data it does not have"};
  }
  return Done{};
}

// HVAR and VVAR: a variation store and, after it, the offsets of their glyph
// maps (advance first). Without an advance map, glyph IDs index the store's
// first ItemVariationData directly, which must then reach every glyph.
Status check_metric_variations(Bytes table, std::uint32_t table_tag, std::uint32_t glyphs) {
  const std::string which = the(table_tag);
  const int map_count = table_tag == tag("VVAR") ? 4 : 3;
  Reader reader(table);
  std::uint16_t major = 0, minor = 0;
  std::uint32_t store = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(store))
    return Failure{which + " is truncated"};
  Result<std::vector<std::uint16_t>> items = variation_item_counts(table, store, which);
  if (!items) return Failure{items.reason()};
  for (int i = 0; i < map_count; ++i) {
    std::uint32_t map = 0;
    if (!reader.read(map)) return Failure{which + " is truncated"};
    if (map != 0) {
      if (Status checked = check_delta_set_map(table, map, *items, which); !checked) return checked;
    } else if (i == 0 && (items->empty() || items->front() < glyphs)) {
      return Failure{which + " has variations for fewer glyphs than 'maxp' counts"};
    }
  }
  return Done{};
}

}  // namespace

Result<std::uint16_t> read_maxp_glyph_count(Bytes maxp) {
  Reader reader(maxp);
  std::uint32_t version = 0;
  std::uint16_t glyphs = 0;
  if (!reader.read(version) || !reader.read(glyphs))
    return Failure{"the 'maxp' table is truncated"};
  if (version != 0x00005000 && version != 0x00010000)
    return Failure{"the 'maxp' table has an unknown version"};
  if (glyphs == 0) return Failure{"the 'maxp' table counts no glyphs"};
  return glyphs;
}

std::optional<bool> sanitizer_refuses(hb_font_t* font, std::uint32_t table_tag, Bytes table) {
  for (const LoadProbe& probe : kLoadProbes) {
    if (probe.tag != table_tag) continue;
    if (table.empty() || !probe.holds_data(table)) return std::nullopt;
    return !probe.loaded(font);
  }
  return std::nullopt;
}

Status check_tables_load(const Font& font) {
  for (const LoadProbe& probe : kLoadProbes) {
    const std::optional<Bytes> table = font.table(probe.tag);
    if (table && sanitizer_refuses(font.hb(), probe.tag, *table).value_or(false))
      return Failure{the(probe.tag) + " is unreadable: HarfBuzz's sanitizer refuses it"};
  }
  using Check = Status (*)(Bytes, std::uint32_t);
  for (const auto& [table_tag, check] :
       {std::pair<std::uint32_t, Check>{tag("kern"), check_kern}, {tag("SVG "), check_svg}}) {
    const std::optional<Bytes> table = font.table(table_tag);
    if (!table) continue;
    if (Status checked = check(*table, font.glyph_count()); !checked)
      return Failure{the(table_tag) + " is damaged: " + checked.reason()};
  }
  return Done{};
}

Status check_variations(const Font& font) {
  const std::optional<Bytes> maxp = font.table(tag("maxp"));
  if (!maxp) return Failure{"the subset has no 'maxp' table"};
  Result<std::uint16_t> glyphs = read_maxp_glyph_count(*maxp);
  if (!glyphs) return Failure{glyphs.reason()};
  if (const std::optional<Bytes> gvar = font.table(tag("gvar")))
    if (Status checked = check_gvar(font, *gvar, *glyphs); !checked) return checked;
  for (const std::uint32_t table_tag : {tag("HVAR"), tag("VVAR")})
    if (const std::optional<Bytes> table = font.table(table_tag))
      if (Status checked = check_metric_variations(*table, table_tag, *glyphs); !checked)
        return checked;
  return Done{};
}

Status check_glyph_counts(const Font& font) {
  const std::optional<Bytes> maxp = font.table(tag("maxp"));
  if (!maxp) return Failure{"the subset has no 'maxp' table"};
  Result<std::uint16_t> glyphs = read_maxp_glyph_count(*maxp);
  if (!glyphs) return Failure{glyphs.reason()};
  if (Status checked = check_metrics(font, tag("hhea"), tag("hmtx"), *glyphs); !checked)
    return checked;
  if (font.directory().has(tag("vhea")) || font.directory().has(tag("vmtx")))
    if (Status checked = check_metrics(font, tag("vhea"), tag("vmtx"), *glyphs); !checked)
      return checked;
  if (font.directory().has(tag("glyf")) || font.directory().has(tag("loca")))
    if (Status checked = check_loca(font, *glyphs); !checked) return checked;
  if (Status checked = check_cff(font, *glyphs); !checked) return checked;
  return check_variations(font);
}

}  // namespace glyphkiln::subset
