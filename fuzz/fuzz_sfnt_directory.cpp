// The sfnt table directory on arbitrary bytes.
#include "sfnt.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes font(data, size);
  auto directory = SfntDirectory::parse(font);
  if (!directory) return 0;
  for (const TableEntry& entry : directory->entries()) {
    const auto table = directory->table(font, entry.tag);
    if (!table) __builtin_trap();  // parse promised every table lies inside
    (void)sfnt_checksum(*table);
  }
  return 0;
}
