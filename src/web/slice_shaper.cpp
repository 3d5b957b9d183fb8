#include "slice_shaper.h"

#include <algorithm>

namespace glyphkiln {
namespace {

// HarfBuzz's OpenType shaper and its fallback, without the Graphite shaper
// Debian's HarfBuzz also has. The slices carry no Graphite tables (the
// subset engine drops 'Silf', 'Glat', 'Gloc', 'Feat' and 'Sill'), so every
// browser shapes them with their OpenType tables, as this does. It also
// keeps clear of a fault of HarfBuzz 6.0, still in its sources of August
// 2026: when graphite2 refuses a face's Graphite tables, HarfBuzz neither
// remembers the refusal nor releases the tables it read for graphite2, so
// every hb_shape tries again and leaks them again (9 MB in 250,000 blocks
// for one plan of a damaged Graphite font of 50 KB).
constexpr const char* kShapers[] = {"ot", "fallback", nullptr};

// What one hb_shape costs beyond its glyphs, in glyphs: finding the cached
// shape plan and setting up the buffer took as long as shaping 3 glyphs of
// a long run (one character a call: 3.1 us; a run of 288: 0.84 us a glyph;
// DejaVu Sans and Open Sans alike, HarfBuzz 6.0, -O2).
constexpr std::size_t kCallCost = 3;

// The budget grows with the face's bytes: a crafted font gets work in
// proportion to its size (a cmap group of 12 bytes can send dozens of
// characters to the glyphs of one small lookup), while a real font's plan
// stays well within it. A plan of DejaVu Sans (759 KB) costs 272,000 units
// (0.1 s of a core), of Open Sans (217 KB) 17,000, of a face of Noto Sans
// CJK (16 MB) 61,000: one unit a byte leaves DejaVu Sans nearly three times
// what it needs. The floor covers the check of related letter groups
// (about 130,000 units at most, whatever the font: five pairs of groups,
// 2 x 52 x 48 pairs of letters each) with room for a small font's own
// check; the ceiling, about 0.35 s of a core, is nearly four times what
// the costliest of those plans needs.
constexpr std::size_t kCostPerByte = 1;
constexpr std::size_t kMinimumBudget = 400'000;
constexpr std::size_t kMaximumBudget = 1'000'000;

}  // namespace

bool same_setting(std::span<const Placed> a, std::span<const Placed> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Placed& x, const Placed& y) {
    return x.glyph == y.glyph && x.advance == y.advance && x.x_offset == y.x_offset &&
           x.y_offset == y.y_offset;
  });
}

SliceShaper::SliceShaper(hb_face_t* face, std::size_t face_bytes)
    : font_(subset::make_font(face)),
      buffer_(subset::make_buffer()),
      budget_(std::clamp(face_bytes * kCostPerByte, kMinimumBudget, kMaximumBudget)) {}

std::vector<Placed> SliceShaper::shape(std::u32string_view text,
                                       const hb_segment_properties_t* like,
                                       hb_segment_properties_t* used) {
  hb_buffer_t* buffer = buffer_.get();
  hb_buffer_clear_contents(buffer);
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
  hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                      static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  if (like != nullptr) hb_buffer_set_segment_properties(buffer, like);
  else hb_buffer_guess_segment_properties(buffer);
  if (used != nullptr) hb_buffer_get_segment_properties(buffer, used);
  hb_shape_full(font_.get(), buffer, nullptr, 0, kShapers);
  glyphs_ += text.size();
  cost_ += text.size() + kCallCost;
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<Placed> placed;
  placed.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    placed.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance,
                      positions[i].x_offset, positions[i].y_offset});
  }
  if (HB_DIRECTION_IS_BACKWARD(hb_buffer_get_direction(buffer))) {
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.cluster < b.cluster; });
  }
  return placed;
}

std::string SliceShaper::spent_note() const {
  return "the check of which characters the font shapes together stopped early, at the " +
         std::to_string(budget_) + " units of work (glyphs shaped, partners listed) a font of " +
         "this size gets";
}

}  // namespace glyphkiln
