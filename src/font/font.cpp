#include "font.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "font_file.h"
#include "svg_path.h"

namespace glyphkiln {
namespace {

hb_face_t* make_face(Bytes sfnt) {
  // The blob borrows the bytes: Font owns them and outlives its face.
  hb_blob_t* blob =
      hb_blob_create(reinterpret_cast<const char*>(sfnt.data()), static_cast<unsigned>(sfnt.size()),
                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  hb_face_make_immutable(face);
  return face;
}

// Names for glyphs whose font stores none, after the conventions font tools
// share: "uni" and four hex digits in the BMP, "u" and five or six above it.
std::string name_from_code_point(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, code_point <= 0xFFFF ? "uni%04X" : "u%05X",
                static_cast<unsigned>(code_point));
  return text;
}

std::string name_from_glyph_id(std::uint32_t glyph) {
  char text[24];
  std::snprintf(text, sizeof text, "glyph%05u", static_cast<unsigned>(glyph));
  return text;
}

// Later repeats of a name get "#1", "#2", ... in glyph order. Every name the
// font gives is reserved first, so a suffix never takes a name another glyph
// already has. The counter per name keeps a font that repeats one name
// thousands of times linear.
void make_unique(std::vector<std::string>& names) {
  std::unordered_set<std::string> taken(names.begin(), names.end());
  std::unordered_set<std::string> seen;
  std::unordered_map<std::string, unsigned> next_suffix;
  seen.reserve(names.size());
  for (std::string& name : names) {
    if (seen.insert(name).second) continue;
    unsigned& suffix = next_suffix[name];
    std::string candidate;
    do {
      candidate = name + "#" + std::to_string(++suffix);
    } while (taken.count(candidate) != 0);
    taken.insert(candidate);
    seen.insert(candidate);
    name = std::move(candidate);
  }
}

}  // namespace

Status check_metrics(Bytes sfnt, const SfntDirectory& directory,
                     std::optional<std::size_t> hmtx_length) {
  const auto hhea_bytes = directory.table(sfnt, tag("hhea"));
  if (!hhea_bytes) return Failure{"the font has no 'hhea' table, so its glyphs have no metrics"};
  const Result<HheaMetrics> hhea = read_hhea(*hhea_bytes);
  if (!hhea) return Failure{hhea.reason()};
  if (!hmtx_length) return Failure{"the font has no 'hmtx' table, so its glyphs have no widths"};
  if (hhea->number_of_h_metrics == 0 || *hmtx_length / 4 < hhea->number_of_h_metrics)
    return Failure{"the font's 'hmtx' table is shorter than its 'hhea' table says"};
  const std::unique_ptr<hb_face_t, decltype(&hb_face_destroy)> face(make_face(sfnt),
                                                                    hb_face_destroy);
  if (hb_face_get_glyph_count(face.get()) == 0) return Failure{"the font has no glyphs"};
  return Done{};
}

Result<FontPtr> Font::open(const FontSource& source) {
  Result<FontFile> file = FontFile::read(source.path);
  if (!file) return Failure{file.reason()};
  return file->open(source.face);
}

Result<FontPtr> Font::from_bytes(Bytes file, std::optional<std::uint32_t> face) {
  Result<FontFile> read = FontFile::from_bytes(ByteBuffer(file.begin(), file.end()));
  if (!read) return Failure{read.reason()};
  return read->open(face);
}

Font::~Font() {
  hb_font_destroy(hb_font_);
  hb_face_destroy(hb_face_);
}

// The bytes and their directory are set by FontFile.
Status Font::load() {
  const Bytes sfnt = *sfnt_;
  const auto hmtx = table(tag("hmtx"));
  if (Status usable = check_metrics(sfnt, directory_,
                                    hmtx ? std::optional(hmtx->size()) : std::nullopt);
      !usable)
    return usable;
  hhea_ = read_hhea(*table(tag("hhea"))).value();

  hb_face_ = make_face(sfnt);
  hb_font_ = hb_font_create(hb_face_);
  hb_font_make_immutable(hb_font_);
  // 'maxp' stores the glyph count in 16 bits, so every per-glyph array (names,
  // table rows, lowest code point) is capped at 65,535 entries by the format
  // itself, whatever a damaged 'maxp' claims. check_metrics saw it above 0.
  glyph_count_ = hb_face_get_glyph_count(hb_face_);

  // A damaged optional table costs the user only what it holds: the font
  // still opens, as if the table were missing.
  if (const auto cmap = table(tag("cmap"))) {
    if (auto map = read_cmap(*cmap, glyph_count_)) unicode_map_ = std::move(map).value();
  }
  if (const auto name = table(tag("name"))) {
    if (auto records = NameTable::read(*name)) names_ = std::move(records).value();
  }
  if (const auto os2 = table(tag("OS/2"))) {
    if (auto metrics = read_os2(*os2)) os2_ = *metrics;
  }
  return Done{};
}

std::optional<Bytes> Font::table(std::uint32_t table_tag) const {
  return directory_.table(*sfnt_, table_tag);
}

std::uint32_t Font::units_per_em() const {
  return hb_face_get_upem(hb_face_);
}

std::optional<NameRecord> Font::find_name(std::uint16_t name_id, std::uint16_t platform_id,
                                          std::uint16_t encoding_id) const {
  const std::vector<NameEntry>& entries = names_.entries();
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const NameEntry& entry) {
    return entry.name_id == name_id && entry.platform_id == platform_id &&
           entry.encoding_id == encoding_id;
  });
  if (found == entries.end()) return std::nullopt;
  return names_.record(*found);
}

std::vector<char32_t> Font::lowest_code_points() const {
  // The map is sorted by code point, so the first mapping seen for a glyph is
  // its lowest: one pass builds the reverse map.
  std::vector<char32_t> lowest(glyph_count_, kNoCodePoint);
  for (const CodePointMapping& mapping : unicode_map_)
    if (lowest[mapping.glyph] == kNoCodePoint) lowest[mapping.glyph] = mapping.code_point;
  return lowest;
}

std::vector<std::string> Font::glyph_names() const {
  // For fonts that store no names, names are made from the code points.
  const std::vector<char32_t> lowest = lowest_code_points();
  std::vector<std::string> names(glyph_count_);
  char stored[128];  // HarfBuzz truncates longer names rather than failing
  for (std::uint32_t glyph = 0; glyph < glyph_count_; ++glyph) {
    if (hb_font_get_glyph_name(hb_font_, glyph, stored, sizeof stored) && stored[0] != '\0')
      names[glyph] = stored;
    else if (glyph == 0)
      names[glyph] = ".notdef";  // OpenType reserves glyph 0 for it
    else if (lowest[glyph] != kNoCodePoint)
      names[glyph] = name_from_code_point(lowest[glyph]);
    else
      names[glyph] = name_from_glyph_id(glyph);
  }
  make_unique(names);
  return names;
}

std::uint16_t Font::advance_width(std::uint32_t glyph) const {
  const hb_position_t advance = hb_font_get_glyph_h_advance(hb_font_, glyph);
  return static_cast<std::uint16_t>(std::clamp<hb_position_t>(advance, 0, 0xFFFF));
}

void Font::append_path_data(std::uint32_t glyph, std::string& out) const {
  append_svg_path(hb_font_, glyph, out);
}

}  // namespace glyphkiln
