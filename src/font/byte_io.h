#pragma once
// The one way this code reads untrusted bytes (a big-endian cursor that checks
// what is left before every read) and the one way it writes binary data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glyphkiln {

using Bytes = std::span<const std::uint8_t>;
using ByteBuffer = std::vector<std::uint8_t>;

// Whether `length` bytes from `offset` lie wholly inside `size` bytes.
// Written as `length > size - offset` so that no sum can wrap around.
constexpr bool lies_within(std::size_t size, std::size_t offset, std::size_t length) {
  return offset <= size && length <= size - offset;
}

// A sub-range of `bytes`, or nothing when it does not lie wholly inside.
inline std::optional<Bytes> slice(Bytes bytes, std::size_t offset, std::size_t length) {
  if (!lies_within(bytes.size(), offset, length)) return std::nullopt;
  return bytes.subspan(offset, length);
}

// Four-character table tags as the big-endian numbers the file stores.
constexpr std::uint32_t tag(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// A tag as it reads in a sentence: "'cmap'", each byte that is not printable
// ASCII shown as '?' so that a damaged tag cannot put control bytes into a
// message.
std::string tag_text(std::uint32_t table_tag);

// The binary-search fields that OpenType stores beside a sorted array of
// `count` records of `record_size` bytes (the table directory, cmap format 4
// segments, kern format 0 pairs): searchRange is the largest power of two not
// above `count`, times the record size; entrySelector its log2; rangeShift
// the rest of the array in bytes.
struct BinarySearchFields {
  std::uint16_t search_range = 0;
  std::uint16_t entry_selector = 0;
  std::uint16_t range_shift = 0;
};
BinarySearchFields binary_search_fields(std::uint16_t count, std::uint16_t record_size);

class Reader {
 public:
  explicit Reader(Bytes bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::size_t offset() const { return offset_; }
  std::size_t remaining() const { return bytes_.size() - offset_; }

  bool seek(std::size_t offset) {
    if (offset > bytes_.size()) return false;
    offset_ = offset;
    return true;
  }
  bool skip(std::size_t count) {
    if (count > remaining()) return false;
    offset_ += count;
    return true;
  }

  bool read(std::uint8_t& out) { return read_be(out); }
  bool read(std::uint16_t& out) { return read_be(out); }
  bool read(std::uint32_t& out) { return read_be(out); }
  bool read(std::int16_t& out) {
    std::uint16_t raw = 0;
    if (!read_be(raw)) return false;
    out = static_cast<std::int16_t>(raw);
    return true;
  }
  // The next `count` bytes, consumed.
  bool read(std::size_t count, Bytes& out) {
    if (count > remaining()) return false;
    out = bytes_.subspan(offset_, count);
    offset_ += count;
    return true;
  }

 private:
  template <typename U>
  bool read_be(U& out) {
    if (sizeof(U) > remaining()) return false;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) value = (value << 8) | bytes_[offset_ + i];
    out = static_cast<U>(value);
    offset_ += sizeof(U);
    return true;
  }

  Bytes bytes_;
  std::size_t offset_ = 0;
};

class Writer {
 public:
  void u8(std::uint8_t value) { buffer_.push_back(value); }
  void u16(std::uint16_t value) {
    buffer_.push_back(static_cast<std::uint8_t>(value >> 8));
    buffer_.push_back(static_cast<std::uint8_t>(value));
  }
  void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
  void u32(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      buffer_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void bytes(Bytes data) { buffer_.insert(buffer_.end(), data.begin(), data.end()); }
  // Zero bytes up to the next multiple of four, as sfnt and WOFF tables align.
  void pad4() {
    while (buffer_.size() % 4 != 0) buffer_.push_back(0);
  }

  std::size_t size() const { return buffer_.size(); }
  const ByteBuffer& buffer() const { return buffer_; }
  ByteBuffer take() { return std::move(buffer_); }

 private:
  ByteBuffer buffer_;
};

// The sfnt table checksum: the sum of big-endian 32-bit words, the last one
// padded with zeros (OpenType, "Calculating checksums").
std::uint32_t sfnt_checksum(Bytes data);

}  // namespace glyphkiln
