#include "size_model.h"

#include <hb-ot.h>

#include <algorithm>

#include "byte_io.h"
#include "glyph_data_sizes.h"

namespace glyphkiln {

SizeModel::SizeModel(const subset::SourceFont& source) : face_(source.face.get()) {
  const auto length = [&](const char(&name)[5]) -> double {
    const TableEntry* entry = source.directory.entry(tag(name));
    return entry == nullptr ? 0.0 : entry->length;
  };
  // Subsets of one character at WOFF2 quality 11 weigh 830 (Droid Sans
  // Fallback) to 4,870 bytes (DejaVu Sans, whose 'name' holds its licence
  // and whose TrueType programs are 2 KB): names compress to about a
  // quarter, bytecode to about a half.
  overhead_ = 0.25 * length("name") + 0.5 * (length("fpgm") + length("prep") + length("cvt "));
  auto sizes = read_glyph_data_sizes(source);
  double outline_ratio = 1.0;
  if (!sizes) {
    overhead_ += 1'000;
  } else if (sizes->outlines == GlyphDataSizes::Outlines::Cff) {
    // CID-keyed CFF calls subroutines for much of each outline: a slice
    // carries those its glyphs call, which the CharStrings' own lengths
    // leave out. Noto Sans CJK SC's slices of 90-340 everyday ideographs
    // come to 1.0-1.2 times their CharStrings (with the forms
    // substitutions add), of 500-800 rare ones in code point order (whose
    // glyphs share more) 0.6-1.0 times.
    outline_ratio = 1.1;
    overhead_ += 1'500;
  } else {
    // 'glyf' compresses to about 0.55 of its size in WOFF2 (DejaVu Sans,
    // Droid Sans Fallback).
    outline_ratio = 0.55;
    overhead_ += 800;
    component_start_ = std::move(sizes->component_start);
    components_ = std::move(sizes->components);
  }
  if (sizes) {
    glyph_bytes_.resize(sizes->bytes.size());
    for (std::size_t g = 0; g < glyph_bytes_.size(); ++g) {
      double bytes = outline_ratio * sizes->bytes[g];
      // Colour bitmaps are PNG, which Brotli barely shrinks: Noto Color
      // Emoji's smileys, 236 KB of 'CBDT', make a WOFF2 of 219 KB. Each
      // bitmap glyph also has its 'CBLC' index entry and metrics.
      if (g < sizes->bitmap_bytes.size() && sizes->bitmap_bytes[g] > 0)
        bytes += 0.92 * sizes->bitmap_bytes[g] + 12;
      // SVG documents compress like text, to about a quarter.
      if (g < sizes->colour_bytes.size()) bytes += 0.3 * sizes->colour_bytes[g];
      glyph_bytes_[g] = bytes;
    }
    full_bytes_ = glyph_bytes_;
    if (!components_.empty()) add_component_bytes();
  }
  hb_ot_layout_collect_lookups(face_, HB_OT_TAG_GSUB, nullptr, nullptr, nullptr, lookups_.get());
}

double SizeModel::of_glyphs(const std::vector<hb_codepoint_t>& glyphs) const {
  const subset::SetPtr set = closure(glyphs);
  double bytes = overhead_;
  for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(set.get(), &g);) {
    if (g < glyph_bytes_.size()) bytes += glyph_bytes_[g];
  }
  return bytes;
}

double SizeModel::closure_factor(const std::vector<hb_codepoint_t>& glyphs) const {
  double alone = 0.0;
  for (hb_codepoint_t g : glyphs) alone += of_glyph(g);
  if (alone <= 0.0) return 1.0;
  return (of_glyphs(glyphs) - overhead_) / alone;
}

// The glyphs the subset engine keeps for these: the substitutions'
// closure, then every component of a composite kept.
subset::SetPtr SizeModel::closure(const std::vector<hb_codepoint_t>& glyphs) const {
  subset::SetPtr owned = subset::make_set();
  hb_set_t* set = owned.get();
  for (hb_codepoint_t g : glyphs) hb_set_add(set, g);
  hb_ot_layout_lookups_substitute_closure(face_, lookups_.get(), set);
  if (components_.empty()) return owned;
  std::vector<hb_codepoint_t> pending;
  for (hb_codepoint_t g = HB_SET_VALUE_INVALID; hb_set_next(set, &g);) pending.push_back(g);
  while (!pending.empty()) {
    const hb_codepoint_t g = pending.back();
    pending.pop_back();
    if (g + 1 >= component_start_.size()) continue;
    for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
      if (!hb_set_has(set, components_[k])) {
        hb_set_add(set, components_[k]);
        pending.push_back(components_[k]);
      }
    }
  }
  return owned;
}

// Each glyph's data with its components' (to two levels, as deep as
// fonts nest them in practice; the component glyphs' own components are
// counted by the slice's closure).
void SizeModel::add_component_bytes() {
  const auto own_and_parts = [&](std::size_t g) {
    double bytes = glyph_bytes_[g];
    for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
      if (components_[k] < glyph_bytes_.size()) bytes += glyph_bytes_[components_[k]];
    }
    return bytes;
  };
  if (component_start_.size() != glyph_bytes_.size() + 1) return;
  std::vector<double> level_one(glyph_bytes_.size());
  for (std::size_t g = 0; g < glyph_bytes_.size(); ++g) level_one[g] = own_and_parts(g);
  for (std::size_t g = 0; g < glyph_bytes_.size(); ++g) {
    double bytes = glyph_bytes_[g];
    for (std::uint32_t k = component_start_[g]; k < component_start_[g + 1]; ++k) {
      if (components_[k] < level_one.size()) bytes += level_one[components_[k]];
    }
    full_bytes_[g] = bytes;
  }
}

std::size_t estimate(const SizeModel& model, const std::u32string& chars, const MappedChars& mapped) {
  std::vector<hb_codepoint_t> glyphs;
  glyphs.reserve(chars.size());
  for (char32_t c : chars) {
    // A slice may declare what the face maps no glyph for (the variation
    // selectors of its sequences).
    if (const auto index = mapped.index_of(c)) glyphs.push_back(mapped.glyphs[*index]);
  }
  return static_cast<std::size_t>(model.of_glyphs(glyphs));
}


}  // namespace glyphkiln
