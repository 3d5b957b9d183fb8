#pragma once
// How many bytes of outline data each glyph of a face has, read from the
// offsets that locate them ('loca' for 'glyf'; the CharStrings INDEX of
// 'CFF ', CID-keyed ones included, and of 'CFF2'), so that the size of a
// subset can be told before anything is subset or compressed.

#include <cstdint>
#include <vector>

#include "result.h"
#include "subset_font.h"

namespace glyphkiln {

struct GlyphDataSizes {
  enum class Outlines { TrueType, Cff };
  Outlines outlines = Outlines::TrueType;
  std::vector<std::uint32_t> bytes;  // per glyph ID; a glyph the offsets do not reach has 0
  // TrueType composite glyphs: the glyphs each is made of, which a subset
  // keeps with it (the ideographs of Droid Sans Fallback are 22-byte
  // composites of shared radicals). Glyph g's components are
  // components[component_start[g]] up to component_start[g + 1]; empty
  // for CFF.
  std::vector<std::uint32_t> component_start;
  std::vector<std::uint16_t> components;
};

// Fails for a face with neither 'glyf'/'loca' nor CFF outlines (a bitmap or
// colour-only font), or when the offsets cannot be read.
Result<GlyphDataSizes> read_glyph_data_sizes(const subset::SourceFont& source);

}  // namespace glyphkiln
