// The whole open path on arbitrary bytes: container, directory, tables,
// HarfBuzz, then every glyph's name, width and outline, and re-encoding.
#include "font.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto font = Font::from_bytes(Bytes(data, size));
  if (!font) return 0;
  const FontPtr& opened = *font;
  const std::vector<std::string> names = opened->glyph_names();
  if (names.size() != opened->glyph_count()) __builtin_trap();
  std::string path;
  // Bounded so that one input cannot spend the whole run on 65,535 glyphs.
  const std::uint32_t glyphs = std::min<std::uint32_t>(opened->glyph_count(), 4096);
  for (std::uint32_t glyph = 0; glyph < glyphs; ++glyph) {
    (void)opened->advance_width(glyph);
    path.clear();
    opened->append_path_data(glyph, path);
  }
  (void)encode_woff(opened->sfnt());
  return 0;
}
