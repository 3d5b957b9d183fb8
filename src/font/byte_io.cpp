#include "byte_io.h"

namespace glyphkiln {

std::uint32_t sfnt_checksum(Bytes data) {
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 4 <= data.size(); i += 4)
    sum += static_cast<std::uint32_t>(data[i]) << 24 |
           static_cast<std::uint32_t>(data[i + 1]) << 16 |
           static_cast<std::uint32_t>(data[i + 2]) << 8 | data[i + 3];
  std::uint32_t last = 0;
  for (std::size_t shift = 24; i < data.size(); ++i, shift -= 8)
    last |= static_cast<std::uint32_t>(data[i]) << shift;
  return sum + last;
}

}  // namespace glyphkiln
