#pragma once
// What a slice of a face will weigh as WOFF2, estimated from the source
// alone, so that a plan is a matter of milliseconds.

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "char_groups.h"
#include "harfbuzz_holders.h"
#include "subset_font.h"

namespace glyphkiln {

// What a slice's WOFF2 weighs, from the length of its glyphs' data in the
// source, times what WOFF2 makes of such data, plus what every slice
// carries whatever its glyphs: the tables the subset keeps whole ('name',
// the TrueType programs) and the rest of the font's frame. The glyphs are
// those the subset engine keeps: the characters' own and every glyph the
// font's substitutions can turn them into (fullwidth, vertical, localized
// forms), which in a CJK font doubles a Latin slice.
class SizeModel {
 public:
  explicit SizeModel(const subset::SourceFont& source);


  double overhead() const { return overhead_; }

  // The estimate for a slice of these glyphs, each counted once with what
  // it brings along.
  double of_glyphs(const std::vector<hb_codepoint_t>& glyphs) const;


  // A glyph's share of a slice: its data and its components', times the
  // share the forms substitutions add and the components other glyphs
  // share, as `closure_factor` measured them over a group of glyphs.
  double of_glyph(hb_codepoint_t glyph, double closure_factor = 1.0) const {
    return glyph < full_bytes_.size() ? closure_factor * full_bytes_[glyph] : 0.0;
  }

  double closure_factor(const std::vector<hb_codepoint_t>& glyphs) const;


 private:
  // The glyphs the subset engine keeps for these: the substitutions'
  // closure, then every component of a composite kept.
  subset::SetPtr closure(const std::vector<hb_codepoint_t>& glyphs) const;


  // Each glyph's data with its components' (to two levels, as deep as
  // fonts nest them in practice; the component glyphs' own components are
  // counted by the slice's closure).
  void add_component_bytes();


  hb_face_t* face_;
  subset::SetPtr lookups_ = subset::make_set();
  // What each glyph's data is expected to weigh in WOFF2.
  std::vector<double> glyph_bytes_;
  std::vector<double> full_bytes_;  // with components
  std::vector<std::uint32_t> component_start_;
  std::vector<std::uint16_t> components_;
  double overhead_ = 0.0;
};

// The estimate for a slice of these characters, each of which `mapped` holds.
std::size_t estimate(const SizeModel& model, const std::u32string& chars, const MappedChars& mapped);

}  // namespace glyphkiln
