// Each table reader on arbitrary bytes. The first byte picks the reader and,
// for cmap, the second and third the glyph count, so one corpus serves all.
#include "tables.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const Bytes table(data + 3, size - 3);
  switch (data[0] % 4) {
    case 0: {
      const std::uint32_t glyph_count = static_cast<std::uint32_t>(data[1] << 8 | data[2]);
      auto map = read_cmap(table, glyph_count);
      if (!map) return 0;
      // The reader promises a sorted map of valid, non-zero glyphs.
      char32_t previous = 0;
      bool first = true;
      for (const CodePointMapping& mapping : *map) {
        if ((!first && mapping.code_point <= previous) || mapping.code_point > 0x10FFFF ||
            mapping.glyph == 0 || mapping.glyph >= glyph_count)
          __builtin_trap();
        previous = mapping.code_point;
        first = false;
      }
      break;
    }
    case 1:
      if (const Result<NameTable> names = NameTable::read(table)) {
        // Every record asked for: the text decoded stays within its bound.
        for (const NameEntry& entry : names->entries()) (void)names->record(entry);
        if (names->decoded_bytes() > 2 * table.size()) __builtin_trap();
      }
      break;
    case 2:
      (void)read_os2(table);
      break;
    case 3:
      (void)read_hhea(table);
      break;
  }
  return 0;
}
