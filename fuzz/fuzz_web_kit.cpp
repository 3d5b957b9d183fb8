// What the web font kit reads of a user's font before it makes anything:
// the CSS descriptors ('name', 'OS/2', 'head', 'fvar'), the fallback face
// ('hhea', 'OS/2', 'post', advances; its overrides must be CSS's: finite
// and not negative) and a slice plan of
// every kind, strict or not (cmap, glyph data lengths, layout lookups). The
// plan's promise is checked too: each slice sorted, every code point the
// own of at most one slice, and only what joins a cluster (or the dotted
// circle, or in an emoji slice a part of an emoji sequence) declared by a
// second one.
#include <algorithm>
#include <set>

#include <cmath>

#include "cluster_cover.h"
#include "fallback_faces.h"
#include "font_face_css.h"
#include "slice_plan.h"
#include "subset_font.h"

using namespace glyphkiln;

namespace {

bool keeps_promise(const SlicePlan& plan) {
  std::set<char32_t> owned;
  for (const PlannedSlice& slice : plan.slices) {
    const auto& points = slice.code_points;
    if (std::adjacent_find(points.begin(), points.end(), std::greater_equal<>()) != points.end()) return false;
    if (!std::includes(points.begin(), points.end(), slice.shared.begin(), slice.shared.end())) return false;
    for (char32_t c : points) {
      if (std::binary_search(slice.shared.begin(), slice.shared.end(), c)) {
        if (!may_share(slice.label, c)) return false;
      } else if (!owned.insert(c).second) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto source = subset::open_source(Bytes(data, size), std::uint32_t{0});
  if (!source) return 0;
  (void)font_face_descriptors((*source)->sfnt, (*source)->directory);
  (void)font_face_descriptors((*source)->sfnt, (*source)->directory, true);
  if (auto descriptors = font_face_descriptors((*source)->sfnt, (*source)->directory)) {
    auto fallback = fallback_face((*source)->face.get(), *descriptors, {});
    if (fallback && fallback->face) {
      for (const FallbackRule& rule : fallback->face->rules) {
        for (double value : {rule.overrides.size_adjust, rule.overrides.ascent, rule.overrides.descent,
                             rule.overrides.line_gap})
          if (!std::isfinite(value) || value < 0) __builtin_trap();
      }
    }
  }
  for (Slicing slicing : {Slicing::Auto, Slicing::None, Slicing::Script, Slicing::Frequency}) {
    for (bool strict : {false, true}) {
      if (strict && slicing != Slicing::Script) continue;
      SlicePlanOptions options;
      options.slicing = slicing;
      options.strict = strict;
      auto plan = plan_slices(**source, options);
      if (plan && !keeps_promise(*plan)) __builtin_trap();
    }
  }
  return 0;
}
