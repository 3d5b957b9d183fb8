// A site's pages, as the kit reads them for their characters: the encoding
// sniffed, the bytes decoded and parsed as HTML. Any bytes must give some
// text, never a crash, and text that is valid Unicode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "page_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)glyphkiln::sniffed_html_encoding(bytes);
  for (const char32_t c : glyphkiln::html_text(bytes)) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) __builtin_trap();
  }
  return 0;
}
