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

std::string tag_text(std::uint32_t table_tag) {
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>(table_tag >> shift);
    text.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
  }
  return text + "'";
}

BinarySearchFields binary_search_fields(std::uint16_t count, std::uint16_t record_size) {
  std::uint32_t power = 1;
  std::uint16_t log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  // An empty array gets the fields of a one-record array less its record, as
  // fontTools and OTS expect, rather than a rangeShift that wraps below zero.
  const std::uint32_t search_range = power * record_size;
  const std::uint32_t whole = std::uint32_t{count} * record_size;
  return {static_cast<std::uint16_t>(search_range), log2,
          static_cast<std::uint16_t>(whole > search_range ? whole - search_range : 0)};
}

}  // namespace glyphkiln
