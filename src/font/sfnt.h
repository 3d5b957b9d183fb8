#pragma once
// The sfnt table directory (OpenType, "Organization of an OpenType font"):
// reading it with every offset checked, and writing a font from its tables.

#include <cstdint>
#include <optional>
#include <vector>

#include "byte_io.h"
#include "result.h"

namespace glyphkiln {

inline constexpr std::uint32_t kTrueTypeFlavor = 0x00010000;
inline constexpr std::uint32_t kCffFlavor = tag("OTTO");
inline constexpr std::uint32_t kAppleTrueTypeFlavor = tag("true");
inline constexpr std::uint32_t kCollectionTag = tag("ttcf");

// The versions an sfnt may start with: TrueType outlines (00 01 00 00, and
// "true" from old Apple fonts) or CFF outlines ("OTTO").
constexpr bool is_sfnt_flavor(std::uint32_t flavor) {
  return flavor == kTrueTypeFlavor || flavor == kCffFlavor || flavor == kAppleTrueTypeFlavor;
}

// Real fonts carry a few dozen tables; the directory's 16-bit count allows
// 65,535. A cap keeps a hostile count from costing more than a glance.
inline constexpr std::size_t kMaxTables = 1024;

struct TableEntry {
  std::uint32_t tag = 0;
  std::uint32_t checksum = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

class SfntDirectory {
 public:
  // Checks the header and that every table lies inside `font`; refuses
  // duplicate tags. Tables may overlap (some fonts share bytes legally).
  // The directory starts at `offset`: a face of a collection has its own
  // there, while its table offsets still count from the start of the file.
  static Result<SfntDirectory> parse(Bytes font, std::size_t offset = 0);
  // The same for a directory read on its own (`directory` starts with it),
  // whose tables must lie inside a file of `file_size` bytes.
  static Result<SfntDirectory> parse_alone(Bytes directory, std::size_t file_size);

  std::uint32_t flavor() const { return flavor_; }
  const std::vector<TableEntry>& entries() const { return entries_; }
  // The table's bytes inside the font the directory was parsed from.
  std::optional<Bytes> table(Bytes font, std::uint32_t table_tag) const;
  bool has(std::uint32_t table_tag) const;
  const TableEntry* entry(std::uint32_t table_tag) const;

 private:
  static Result<SfntDirectory> parse(Bytes font, std::size_t offset, std::size_t file_size);

  std::uint32_t flavor_ = 0;
  std::vector<TableEntry> entries_;
};

inline constexpr std::size_t kSfntHeaderSize = 12;
inline constexpr std::size_t kSfntEntrySize = 16;

// The 12-byte sfnt header: flavor, table count and the binary-search fields.
void write_sfnt_header(Writer& out, std::uint32_t flavor, std::size_t table_count);

struct TableData {
  std::uint32_t tag = 0;
  ByteBuffer data;
};

// A whole sfnt from its tables: directory sorted by tag, tables 4-byte aligned,
// checksums computed, and `head`.checkSumAdjustment set for the new file.
ByteBuffer build_sfnt(std::uint32_t flavor, std::vector<TableData> tables);

// The steps of build_sfnt, for tables that are read straight into place
// rather than held first (a face of a collection, read from its file).
// lay_out_sfnt sorts `entries` (tags, lengths, checksums) by tag and gives
// each its offset; it returns the font's size.
std::size_t lay_out_sfnt(std::vector<TableEntry>& entries);
// Writes the header and the laid-out directory, checksums as they are in
// `entries`, at the start of `sfnt`.
void write_sfnt_directory(ByteBuffer& sfnt, std::uint32_t flavor,
                          const std::vector<TableEntry>& entries);
// Computes every table's checksum from its bytes in place (`head` with its
// checkSumAdjustment zeroed), writes the directory, and sets
// checkSumAdjustment for the whole font.
void finish_sfnt(ByteBuffer& sfnt, std::uint32_t flavor, std::vector<TableEntry>& entries);

}  // namespace glyphkiln
