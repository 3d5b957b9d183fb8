#pragma once
// The slice planner's one shaper. It shapes as a browser shapes the kit's
// slices, and within a budget of work that grows with the face's size, so
// that a small crafted font cannot hold up a plan (the Web tab plans in the
// window's process at every change of an option).

#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harfbuzz_holders.h"

namespace glyphkiln {

struct Placed {
  std::uint32_t cluster;
  hb_codepoint_t glyph;
  hb_position_t advance, x_offset, y_offset;
  bool operator==(const Placed&) const = default;
};

// Whether two runs set the same glyphs at the same advances and offsets,
// wherever their clusters start.
bool same_setting(std::span<const Placed> a, std::span<const Placed> b);

class SliceShaper {
 public:
  // `face_bytes`: the length of the face's tables, which sets the budget.
  SliceShaper(hb_face_t* face, std::size_t face_bytes);

  // Glyphs in logical order (by cluster), so that right-to-left runs
  // compare like left-to-right ones. `like` shapes with the properties of
  // an earlier run, so one character alone is set as it is inside that run;
  // `used` receives the properties this run was shaped with.
  std::vector<Placed> shape(std::u32string_view text, const hb_segment_properties_t* like = nullptr,
                            hb_segment_properties_t* used = nullptr);

  // Work besides shaping, in the same units: about what shaping one glyph
  // costs, or one entry of a list the shaping then works through.
  void charge(std::size_t units) { cost_ += units; }

  // Once the budget is spent a caller stops testing, keeps what it found
  // and adds spent_note() to the plan's notes.
  bool spent() const { return cost_ >= budget_; }
  std::string spent_note() const;

  std::size_t glyphs() const { return glyphs_; }
  std::size_t cost() const { return cost_; }
  std::size_t budget() const { return budget_; }

 private:
  subset::HbFontPtr font_;
  subset::BufferPtr buffer_;
  std::size_t glyphs_ = 0;
  std::size_t cost_ = 0;
  std::size_t budget_;
};

}  // namespace glyphkiln
