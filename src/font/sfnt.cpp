#include "sfnt.h"

#include <algorithm>
#include <string>

namespace glyphkiln {
namespace {

// Where checkSumAdjustment sits inside `head`.
constexpr std::size_t kHeadChecksumAdjustment = 8;

}  // namespace

Result<SfntDirectory> SfntDirectory::parse(Bytes font, std::size_t offset) {
  Reader reader(font);
  SfntDirectory directory;
  std::uint16_t table_count = 0;
  if (!reader.seek(offset) || !reader.read(directory.flavor_) || !reader.read(table_count) ||
      !reader.skip(6))
    return Failure{"the font is too short to hold a table directory"};
  if (!is_sfnt_flavor(directory.flavor_))
    return Failure{"the font's table directory has an unknown version"};
  if (table_count == 0) return Failure{"the font has no tables"};
  if (table_count > kMaxTables)
    return Failure{"the font claims " + std::to_string(table_count) +
                   " tables, more than any real font has"};
  if (std::size_t{table_count} * kSfntEntrySize > reader.remaining())
    return Failure{"the font's table directory is truncated"};

  directory.entries_.reserve(table_count);
  for (std::uint16_t i = 0; i < table_count; ++i) {
    TableEntry entry;
    (void)(reader.read(entry.tag) && reader.read(entry.checksum) && reader.read(entry.offset) &&
           reader.read(entry.length));
    if (!slice(font, entry.offset, entry.length))
      return Failure{"a table lies outside the font file"};
    directory.entries_.push_back(entry);
  }

  std::vector<std::uint32_t> tags;
  for (const TableEntry& entry : directory.entries_) tags.push_back(entry.tag);
  std::sort(tags.begin(), tags.end());
  if (std::adjacent_find(tags.begin(), tags.end()) != tags.end())
    return Failure{"the font lists the same table twice"};
  return directory;
}

std::optional<Bytes> SfntDirectory::table(Bytes font, std::uint32_t table_tag) const {
  for (const TableEntry& entry : entries_)
    if (entry.tag == table_tag) return slice(font, entry.offset, entry.length);
  return std::nullopt;
}

bool SfntDirectory::has(std::uint32_t table_tag) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [table_tag](const TableEntry& entry) { return entry.tag == table_tag; });
}

void write_sfnt_header(Writer& out, std::uint32_t flavor, std::size_t table_count) {
  const auto count = static_cast<std::uint16_t>(table_count);
  const BinarySearchFields search = binary_search_fields(count, kSfntEntrySize);
  out.u32(flavor);
  out.u16(count);
  out.u16(search.search_range);
  out.u16(search.entry_selector);
  out.u16(search.range_shift);
}

ByteBuffer build_sfnt(std::uint32_t flavor, std::vector<TableData> tables) {
  std::sort(tables.begin(), tables.end(),
            [](const TableData& a, const TableData& b) { return a.tag < b.tag; });

  Writer out;
  write_sfnt_header(out, flavor, tables.size());

  std::size_t offset = kSfntHeaderSize + kSfntEntrySize * tables.size();
  std::size_t head_offset = 0;
  for (TableData& table : tables) {
    // checkSumAdjustment counts as zero in every checksum.
    if (table.tag == tag("head") && table.data.size() >= kHeadChecksumAdjustment + 4) {
      std::fill_n(table.data.begin() + kHeadChecksumAdjustment, 4, std::uint8_t{0});
      head_offset = offset;
    }
    out.u32(table.tag);
    out.u32(sfnt_checksum(table.data));
    out.u32(static_cast<std::uint32_t>(offset));
    out.u32(static_cast<std::uint32_t>(table.data.size()));
    offset += (table.data.size() + 3) & ~std::size_t{3};
  }
  for (const TableData& table : tables) {
    out.bytes(table.data);
    out.pad4();
  }
  if (head_offset != 0)
    out.patch_u32(head_offset + kHeadChecksumAdjustment, 0xB1B0AFBAu - sfnt_checksum(out.buffer()));
  return out.take();
}

}  // namespace glyphkiln
