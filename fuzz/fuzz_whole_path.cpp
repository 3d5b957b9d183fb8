// Arbitrary bytes through everything the window does with a chosen file:
// open, glyph list, every glyph's SVG document, summary, WOFF and WOFF2
// encoding, and subsetting to a few characters.
#include "container.h"
#include "get_font_info.h"
#include "get_unicode_glyphs.h"
#include "save_as_svg.h"
#include "subset_font.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes file(data, size);
  auto font = Font::from_bytes(file);
  if (!font) return 0;
  const std::vector<GlyphRecord> records = get_unicode_glyphs(*font);
  // Bounded so that one input cannot spend the whole run on 65,535 glyphs.
  for (std::size_t i = 0; i < records.size() && i < 1024; ++i)
    (void)glyph_svg_document(records[i].glyph);
  (void)summary_text(get_font_info(**font));
  (void)encode_woff((*font)->sfnt());
  // Brotli at the quality the program uses costs tens of milliseconds even
  // for small fonts; the encoders' input checks are the same at any quality,
  // so larger inputs skip the steps that re-encode WOFF2.
  if (size > 16384) return 0;
  (void)encode_woff2((*font)->sfnt(), 0);
  (void)subset::subset_font_file(file, U"Aa .,\u00e9\u4e00\U0001F600");
  return 0;
}
