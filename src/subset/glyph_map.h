#pragma once
// Which glyphs of the source a subset keeps, and the new ID of each: what the
// tables we subset ourselves ('kern', 'SVG ') need from HarfBuzz's plan.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "result.h"

namespace glyphkiln::subset {

class GlyphMap {
 public:
  GlyphMap() = default;

  // `kept`: the old ID of each new glyph, in new-ID order. HarfBuzz numbers
  // the kept glyphs in increasing order of their old IDs (without its
  // retain-gids flag, which we never set); the 'SVG ' subsetter relies on it,
  // since only then does a range of old IDs become a range of new ones. A
  // list that breaks the order, or names a glyph the source lacks, is refused.
  static Result<GlyphMap> from_kept(std::vector<std::uint32_t> kept,
                                    std::uint32_t source_glyph_count) {
    if (!std::is_sorted(kept.begin(), kept.end()) ||
        std::adjacent_find(kept.begin(), kept.end()) != kept.end())
      return Failure{"HarfBuzz numbered the kept glyphs out of their original order"};
    if (!kept.empty() && kept.back() >= source_glyph_count)
      return Failure{"HarfBuzz kept a glyph the font does not have"};
    GlyphMap map;
    map.kept_ = std::move(kept);
    return map;
  }

  std::uint32_t glyph_count() const { return static_cast<std::uint32_t>(kept_.size()); }

  std::optional<std::uint16_t> new_id(std::uint32_t old_id) const {
    const auto found = std::lower_bound(kept_.begin(), kept_.end(), old_id);
    if (found == kept_.end() || *found != old_id) return std::nullopt;
    return static_cast<std::uint16_t>(found - kept_.begin());
  }

  std::optional<std::uint32_t> old_id(std::uint32_t new_id) const {
    if (new_id >= kept_.size()) return std::nullopt;
    return kept_[new_id];
  }

  // The new IDs of the kept glyphs among old IDs first..last (inclusive):
  // consecutive, because the order is kept. Nothing when none is kept.
  struct Range {
    std::uint16_t first = 0;
    std::uint16_t last = 0;
  };
  std::optional<Range> new_range(std::uint32_t first, std::uint32_t last) const {
    const auto begin = std::lower_bound(kept_.begin(), kept_.end(), first);
    const auto end = std::upper_bound(begin, kept_.end(), last);
    if (begin == end) return std::nullopt;
    return Range{static_cast<std::uint16_t>(begin - kept_.begin()),
                 static_cast<std::uint16_t>(end - kept_.begin() - 1)};
  }

 private:
  std::vector<std::uint32_t> kept_;  // old IDs, increasing; the index is the new ID
};

}  // namespace glyphkiln::subset
