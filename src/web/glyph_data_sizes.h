#pragma once
// How many bytes of outline data each glyph of a face has, read from the
// offsets that locate them ('loca' for 'glyf'; the CharStrings INDEX of
// 'CFF ', CID-keyed ones included, and of 'CFF2'), and of colour data
// (the bitmaps of 'CBDT' and 'sbix', the documents of 'SVG ', the layers
// of 'COLR'), so that the size of a subset can be told before anything is
// subset or compressed.

#include <cstdint>
#include <vector>

#include "result.h"
#include "subset_font.h"

namespace glyphkiln {

struct GlyphDataSizes {
  // None: a font of colour bitmaps only (Noto Color Emoji).
  enum class Outlines { TrueType, Cff, None };
  Outlines outlines = Outlines::TrueType;
  std::vector<std::uint32_t> bytes;  // per glyph ID; a glyph the offsets do not reach has 0
  // Colour bitmaps ('CBDT' through 'CBLC', 'sbix'), every strike's, per
  // glyph ID; empty when the font has none. A subset keeps every strike of
  // its glyphs.
  std::vector<std::uint32_t> bitmap_bytes;
  // 'SVG ' documents, shared evenly among the glyphs each covers (a subset
  // keeps a document whole for any of its glyphs), and four bytes per
  // 'COLR' layer record; empty when the font has none.
  std::vector<std::uint32_t> colour_bytes;
  // TrueType composite glyphs: the glyphs each is made of, which a subset
  // keeps with it (the ideographs of Droid Sans Fallback are 22-byte
  // composites of shared radicals). Glyph g's components are
  // components[component_start[g]] up to component_start[g + 1]; empty
  // for CFF. A 'COLR' base glyph's layers count as its components too.
  std::vector<std::uint32_t> component_start;
  std::vector<std::uint16_t> components;
};

// Fails for a face with neither 'glyf'/'loca' nor CFF outlines nor colour
// bitmaps, or when the offsets cannot be read.
Result<GlyphDataSizes> read_glyph_data_sizes(const subset::SourceFont& source);

}  // namespace glyphkiln
