/*
 * Reads an sfnt table directory into a list of entries, and writes a font from tables in the
 * opposite direction. The parse overloads end in the private one, which differs for them just in
 * the file size that tables are held against. A directory keeps offsets and not bytes, so lookups
 * need the font passed in again. Writing runs in a fixed order: lay out the offsets, put the table
 * bytes in place, then finish, because checksums are taken from the bytes where they lie.
 */
#include "sfnt.h"

#include <algorithm>
#include <string>

namespace glyphkiln {
namespace {

// Where checkSumAdjustment sits inside `head`.
constexpr std::size_t kHeadChecksumAdjustment = 8;

}  // namespace

// The limit is the whole font and not what follows `offset`, because table offsets count from the
// start of the file.
Result<SfntDirectory> SfntDirectory::parse(Bytes font, std::size_t offset) {
  return parse(font, offset, font.size());
}

Result<SfntDirectory> SfntDirectory::parse_alone(Bytes directory, std::size_t file_size) {
  return parse(directory, 0, file_size);
}

Result<SfntDirectory> SfntDirectory::parse(Bytes font, std::size_t offset, std::size_t file_size) {
  Reader reader(font);
  SfntDirectory directory;
  std::uint16_t table_count = 0;
  // The 6 bytes skipped are the binary-search fields, which lookups here do not use.
  if (!reader.seek(offset) || !reader.read(directory.flavor_) || !reader.read(table_count) ||
      !reader.skip(6))
    return Failure{"the font is too short to hold a table directory"};
  if (!is_sfnt_flavor(directory.flavor_))
    return Failure{"the font's table directory has an unknown version"};
  if (table_count == 0) return Failure{"the font has no tables"};
  if (table_count > kMaxTables)
    return Failure{"the font claims " + std::to_string(table_count) +
                   " tables, more than any real font has"};
  // With this established, none of the reads in the loop below can run short, which is why their
  // results are dropped.
  if (std::size_t{table_count} * kSfntEntrySize > reader.remaining())
    return Failure{"the font's table directory is truncated"};

  directory.entries_.reserve(table_count);
  for (std::uint16_t i = 0; i < table_count; ++i) {
    TableEntry entry;
    (void)(reader.read(entry.tag) && reader.read(entry.checksum) && reader.read(entry.offset) &&
           reader.read(entry.length));
    if (!lies_within(file_size, entry.offset, entry.length))
      return Failure{"a table lies outside the font file"};
    directory.entries_.push_back(entry);
  }

  // Sorting a copy brings equal tags side by side while entries_ keeps the file's order. Without
  // duplicates, a lookup by tag has one possible answer.
  std::vector<std::uint32_t> tags;
  for (const TableEntry& entry : directory.entries_) tags.push_back(entry.tag);
  std::sort(tags.begin(), tags.end());
  if (std::adjacent_find(tags.begin(), tags.end()) != tags.end())
    return Failure{"the font lists the same table twice"};
  return directory;
}

std::optional<Bytes> SfntDirectory::table(Bytes font, std::uint32_t table_tag) const {
  const TableEntry* found = entry(table_tag);
  if (found == nullptr) return std::nullopt;
  // slice returns an optional as well, so a listed table can still come back as nullopt, for
  // instance when `font` is not the whole file.
  return slice(font, found->offset, found->length);
}

bool SfntDirectory::has(std::uint32_t table_tag) const {
  return entry(table_tag) != nullptr;
}

// The pointer leads into entries_, so it must not outlive the directory.
const TableEntry* SfntDirectory::entry(std::uint32_t table_tag) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [table_tag](const TableEntry& e) { return e.tag == table_tag; });
  return found == entries_.end() ? nullptr : &*found;
}

void write_sfnt_header(Writer& out, std::uint32_t flavor, std::size_t table_count) {
  // The count field is 16 bits wide, so table_count must fit in it.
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
  std::vector<TableEntry> entries;
  entries.reserve(tables.size());
  for (const TableData& table : tables)
    entries.push_back({table.tag, 0, 0, static_cast<std::uint32_t>(table.data.size())});
  ByteBuffer sfnt(lay_out_sfnt(entries));  // in the tables' order: both sorted by tag
  for (std::size_t i = 0; i < tables.size(); ++i)
    std::copy(tables[i].data.begin(), tables[i].data.end(), sfnt.data() + entries[i].offset);
  finish_sfnt(sfnt, flavor, entries);
  return sfnt;
}

std::size_t lay_out_sfnt(std::vector<TableEntry>& entries) {
  // Stable, so a list that is already in order stays as it is, even with equal tags. build_sfnt
  // relies on this when it pairs tables[i] with entries[i].
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
  // Two tables start at 12 + 2 * 16 = 44. The sum is a multiple of 4, so the first table is
  // aligned without padding.
  std::size_t offset = kSfntHeaderSize + kSfntEntrySize * entries.size();
  for (TableEntry& entry : entries) {
    entry.offset = static_cast<std::uint32_t>(offset);
    // Rounds the length up to a multiple of 4: a table of 5 bytes at 44 takes 8, and the next one
    // starts at 52. The entry keeps the true length.
    offset += (std::size_t{entry.length} + 3) & ~std::size_t{3};
  }
  return offset;
}

void write_sfnt_directory(ByteBuffer& sfnt, std::uint32_t flavor,
                          const std::vector<TableEntry>& entries) {
  Writer out;
  write_sfnt_header(out, flavor, entries.size());
  for (const TableEntry& entry : entries) {
    out.u32(entry.tag);
    out.u32(entry.checksum);
    out.u32(entry.offset);
    out.u32(entry.length);
  }
  // `sfnt` must already have room for the header and all entries; nothing is resized here.
  std::copy(out.buffer().begin(), out.buffer().end(), sfnt.begin());
}

void finish_sfnt(ByteBuffer& sfnt, std::uint32_t flavor, std::vector<TableEntry>& entries) {
  std::size_t head_offset = 0;
  // Sums wrap at 32 bits, as sfnt checksums do.
  std::uint32_t tables_sum = 0;
  for (TableEntry& entry : entries) {
    // checkSumAdjustment counts as zero in every checksum.
    if (entry.tag == tag("head") && entry.length >= kHeadChecksumAdjustment + 4) {
      head_offset = entry.offset;
      std::fill_n(sfnt.data() + entry.offset + kHeadChecksumAdjustment, 4, std::uint8_t{0});
    }
    entry.checksum = sfnt_checksum(Bytes(sfnt).subspan(entry.offset, entry.length));
    tables_sum += entry.checksum;
  }
  write_sfnt_directory(sfnt, flavor, entries);
  // Zero can stand for "no usable head", since a real table starts at 28 or later, after the
  // header and one entry.
  if (head_offset == 0) return;
  // The tables are 4-byte aligned and padded with zeros, so the whole font
  // sums to its directory plus its tables' checksums: no second pass over
  // megabytes of outlines.
  const std::size_t directory_size = kSfntHeaderSize + kSfntEntrySize * entries.size();
  // The directory has to be written by now, because its bytes, with the final table checksums in
  // them, are part of the sum.
  const std::uint32_t whole = sfnt_checksum(Bytes(sfnt).first(directory_size)) + tables_sum;
  Writer adjustment;
  // Chosen so that the finished font sums to 0xB1B0AFBA. The subtraction may wrap: a sum of
  // 0xC0000000 gives 0xF1B0AFBA, and adding the two wraps back to the constant. The entry for
  // `head` keeps the checksum taken with this field at zero.
  adjustment.u32(0xB1B0AFBAu - whole);
  std::copy(adjustment.buffer().begin(), adjustment.buffer().end(),
            sfnt.data() + head_offset + kHeadChecksumAdjustment);
}

}  // namespace glyphkiln
