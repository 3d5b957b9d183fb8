// What the web font kit reads of a user's font before it makes anything:
// the CSS descriptors ('name', 'OS/2', 'head', 'fvar') and a slice plan of
// every kind (cmap, glyph data lengths, layout lookups). The plan's promise
// is checked too: every code point in at most one slice, each slice sorted.
#include <set>

#include "font_face_css.h"
#include "slice_plan.h"
#include "subset_font.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto source = subset::open_source(Bytes(data, size), std::uint32_t{0});
  if (!source) return 0;
  (void)font_face_descriptors((*source)->sfnt, (*source)->directory);
  (void)font_face_descriptors((*source)->sfnt, (*source)->directory, true);
  for (Slicing slicing : {Slicing::Auto, Slicing::None, Slicing::Script, Slicing::Frequency}) {
    SlicePlanOptions options;
    options.slicing = slicing;
    auto plan = plan_slices(**source, options);
    if (!plan) continue;
    std::set<char32_t> seen;
    for (const PlannedSlice& slice : plan->slices) {
      for (std::size_t i = 0; i < slice.code_points.size(); ++i) {
        if ((i > 0 && slice.code_points[i] <= slice.code_points[i - 1]) ||
            !seen.insert(slice.code_points[i]).second)
          __builtin_trap();
      }
    }
  }
  return 0;
}
