// The tables glyphkiln-subset reads itself, and the glyph check before the
// WOFF2 encoder, on arbitrary bytes. The first
// byte picks the reader; for the subsetters the next two give how many
// glyphs the font has, and the kept glyphs are every third of them. What our
// subsetters write must pass our own checks.
#include <vector>

#include "base_table.h"
#include "cff_table.h"
#include "charstrings.h"
#include "font.h"
#include "glyph_data.h"
#include "kern_table.h"
#include "subset_checks.h"
#include "svg_table.h"

using namespace glyphkiln;
using namespace glyphkiln::subset;

namespace {

GlyphMap every_third(std::uint32_t glyph_count) {
  std::vector<std::uint32_t> kept;
  for (std::uint32_t glyph = 0; glyph < glyph_count; glyph += 3) kept.push_back(glyph);
  return GlyphMap::from_kept(std::move(kept), glyph_count).value();
}

template <typename Subsetter, typename Check>
void subset_and_check(Bytes table, std::uint32_t glyph_count, Subsetter subsetter, Check check) {
  const GlyphMap map = every_third(glyph_count);
  const Result<RebuiltTable> rebuilt = subsetter(table, map);
  if (rebuilt && rebuilt->data && !check(*rebuilt->data, map.glyph_count())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Bytes table(data + 3, size - 3);
  const std::uint32_t glyph_count = static_cast<std::uint32_t>(data[1] << 8 | data[2]) + 1;
  switch (data[0] % 8) {
    case 0:
      subset_and_check(table, glyph_count, subset_kern, check_kern);
      break;
    case 1:
      subset_and_check(table, glyph_count, subset_svg, check_svg);
      break;
    case 2:
      (void)base_names_glyphs(table);
      break;
    case 3:
      (void)cff_glyph_count(table);
      break;
    case 4:
      (void)cff2_glyph_count(table);
      break;
    case 5:
      // A whole font, as the checks after subsetting see one.
      if (Result<FontPtr> font = Font::from_bytes(table)) {
        (void)check_glyph_counts(**font);
        (void)check_tables_load(**font);
      }
      break;
    case 6: {
      // The CharString walk, and CharStrings written out with their
      // subroutines into a table of their own.
      const std::optional<std::vector<std::uint32_t>> cut = glyphs_cut_short(table);
      if (cut && !cut->empty()) (void)restore_charstrings(table, table, every_third(glyph_count), *cut);
      break;
    }
    case 7:
      // The glyph check that runs before the WOFF2 encoder.
      if (Result<SfntDirectory> directory = SfntDirectory::parse(table))
        (void)check_glyph_data(table, *directory);
      break;
  }
  return 0;
}
