// WOFF 1.0: an sfnt whose tables are zlib-compressed one by one, behind a
// 44-byte header and a 20-byte directory entry per table, optionally followed
// by an XML metadata block and a private data block.
//
// Reading is strict about structure, because a browser refuses a file with
// gaps, overlaps or a wrong size and our users publish these files on the
// web: a WOFF we open should be one a browser opens too. The metadata and
// private blocks are only located, never read: their content cannot make a
// font unusable.

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "container.h"
#include "sfnt.h"

namespace glyphkiln {
namespace {

constexpr std::uint32_t kWoffSignature = tag("wOFF");
constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kEntrySize = 20;
// Fonts are written once and served many times, so the slowest zlib level is
// worth its cost: measured on Debian's fonts it gives files up to 0.7%
// smaller than the default level 6, for 2.5 s instead of 1.6 s on a 16 MB
// CJK face.
constexpr int kCompressionLevel = Z_BEST_COMPRESSION;

struct WoffHeader {
  std::uint32_t flavor = 0;
  std::uint32_t length = 0;
  std::uint16_t table_count = 0;
  std::uint16_t reserved = 0;
  std::uint32_t total_sfnt_size = 0;
  std::uint32_t meta_offset = 0;
  std::uint32_t meta_length = 0;
  std::uint32_t priv_offset = 0;
  std::uint32_t priv_length = 0;
};

struct WoffEntry {
  std::uint32_t tag = 0;
  std::uint32_t offset = 0;
  std::uint32_t comp_length = 0;
  std::uint32_t orig_length = 0;
  std::uint32_t orig_checksum = 0;
  Bytes stored;  // the table as the file holds it, once checked to lie inside
};

std::size_t pad4(std::size_t size) {
  return (size + 3) & ~std::size_t{3};
}

std::string table_name(const WoffEntry& entry) {
  return "the WOFF table " + tag_text(entry.tag);
}

// ---- Reading: header ------------------------------------------------------

Result<WoffHeader> read_header(Bytes file) {
  Reader reader(file);
  std::uint32_t signature = 0;
  WoffHeader header;
  // The font's version and the metadata's inflated size are informational.
  std::uint16_t version = 0;
  std::uint32_t meta_orig_length = 0;
  if (!(reader.read(signature) && reader.read(header.flavor) && reader.read(header.length) &&
        reader.read(header.table_count) && reader.read(header.reserved) &&
        reader.read(header.total_sfnt_size) && reader.read(version) && reader.read(version) &&
        reader.read(header.meta_offset) && reader.read(header.meta_length) &&
        reader.read(meta_orig_length) && reader.read(header.priv_offset) &&
        reader.read(header.priv_length)))
    return Failure{"the WOFF data is truncated: its header needs 44 bytes but the file has " +
                   std::to_string(file.size())};
  if (signature != kWoffSignature) return Failure{"the WOFF header does not start with 'wOFF'"};
  return header;
}

Status check_header(const WoffHeader& header, Bytes file) {
  if (header.length != file.size())
    return Failure{"the WOFF header gives a length of " + std::to_string(header.length) +
                   " bytes but the file has " + std::to_string(file.size())};
  // The sfnt we rebuild starts with the flavor; anything but TrueType or CFF
  // outlines would make it a file nobody can open.
  if (!is_sfnt_flavor(header.flavor))
    return Failure{"the WOFF header gives the unknown font flavor " + tag_text(header.flavor)};
  if (header.reserved != 0)
    return Failure{"the WOFF header's reserved field is " + std::to_string(header.reserved) +
                   " instead of 0"};
  if (header.table_count == 0) return Failure{"the WOFF header lists no tables"};
  if (header.table_count > kMaxTables)
    return Failure{"the WOFF header gives " + std::to_string(header.table_count) +
                   " tables, more than any real font has"};
  if (!slice(file, kHeaderSize, kEntrySize * header.table_count)) {
    const std::size_t entries_present = (file.size() - kHeaderSize) / kEntrySize;
    return Failure{"the WOFF header gives " + std::to_string(header.table_count) +
                   " tables but the file ends after " + std::to_string(entries_present)};
  }
  return Done{};
}

// ---- Reading: directory ---------------------------------------------------

Status check_entry(WoffEntry& entry, Bytes file) {
  const std::optional<Bytes> stored = slice(file, entry.offset, entry.comp_length);
  if (!stored) return Failure{table_name(entry) + " lies outside the file"};
  entry.stored = *stored;
  if (entry.offset % 4 != 0)
    return Failure{table_name(entry) + " does not start on a 4-byte boundary"};
  if (entry.comp_length > entry.orig_length)
    return Failure{table_name(entry) + " is longer compressed (" +
                   std::to_string(entry.comp_length) + " bytes) than its original length (" +
                   std::to_string(entry.orig_length) + " bytes)"};
  return Done{};
}

Result<std::vector<WoffEntry>> read_directory(Bytes file, const WoffHeader& header) {
  Reader reader(file);
  (void)reader.seek(kHeaderSize);
  std::vector<WoffEntry> entries(header.table_count);
  for (WoffEntry& entry : entries) {
    // check_header made sure the whole directory is inside the file.
    (void)(reader.read(entry.tag) && reader.read(entry.offset) && reader.read(entry.comp_length) &&
           reader.read(entry.orig_length) && reader.read(entry.orig_checksum));
    if (Status status = check_entry(entry, file); !status) return Failure{status.reason()};
  }
  std::vector<WoffEntry> by_tag = entries;
  std::sort(by_tag.begin(), by_tag.end(),
            [](const WoffEntry& a, const WoffEntry& b) { return a.tag < b.tag; });
  const auto twin = std::adjacent_find(by_tag.begin(), by_tag.end(),
                                       [](auto& a, auto& b) { return a.tag == b.tag; });
  if (twin != by_tag.end())
    return Failure{"the WOFF directory lists " + tag_text(twin->tag) + " twice"};
  return entries;
}

// ---- Reading: block layout ------------------------------------------------

// The table data must follow the directory without a gap, each table where
// the previous one ends after padding to four bytes; anything else is either
// overlapping tables or bytes nobody accounts for. Returns where the padded
// table data ends. `entries` must be sorted by offset.
Result<std::size_t> check_table_layout(const std::vector<WoffEntry>& entries, Bytes file) {
  std::size_t expected = kHeaderSize + kEntrySize * entries.size();
  const WoffEntry* previous = nullptr;
  for (const WoffEntry& entry : entries) {
    if (entry.offset < expected)
      return Failure{previous ? "the WOFF tables " + tag_text(previous->tag) + " and " +
                                    tag_text(entry.tag) + " overlap"
                              : table_name(entry) + " overlaps the WOFF directory"};
    if (entry.offset > expected)
      return Failure{previous ? "the WOFF file has extraneous data before its table " +
                                    tag_text(entry.tag)
                              : "the WOFF file has extraneous data between its directory and "
                                "its first table"};
    expected = pad4(std::size_t{entry.offset} + entry.comp_length);
    previous = &entry;
  }
  // Each table starts where the one before it ends padded, so only the last
  // one's padding can be missing.
  if (!slice(file, entries.back().offset, pad4(entries.back().comp_length)))
    return Failure{"the last WOFF table is not padded to a 4-byte boundary"};
  return expected;
}

// A metadata or private data block: present when its offset is set, and
// then it must begin exactly at `expected`. Returns where it ends padded,
// which lies past the end of the file when the block is the last thing in
// it and unpadded: a block that follows it there is outside the file.
//
// An offset of 0 means no block, whatever the length says: OTS, through
// which the browsers load web fonts, reads it so and opens the font, and as
// we never read the block, refusing the font for it would only cost the user
// a good font. A set offset with a length of 0 is an empty block, which must
// still sit where the layout puts it, as OTS also requires.
Result<std::size_t> check_block(const char* name, std::uint32_t offset, std::uint32_t length,
                                std::size_t expected, Bytes file) {
  if (offset == 0) return expected;
  if (offset < expected)
    return Failure{std::string("the WOFF ") + name + " overlaps the data before it"};
  if (offset > expected)
    return Failure{std::string("the WOFF file has extraneous data before its ") + name};
  if (!slice(file, offset, length))
    return Failure{std::string("the WOFF ") + name + " lies outside the file"};
  return pad4(std::size_t{offset} + length);
}

Status check_trailing_blocks(const WoffHeader& header, std::size_t table_end, Bytes file) {
  Result<std::size_t> end =
      check_block("metadata block", header.meta_offset, header.meta_length, table_end, file);
  if (!end) return Failure{end.reason()};
  end = check_block("private data block", header.priv_offset, header.priv_length, *end, file);
  if (!end) return Failure{end.reason()};
  // The last block may or may not be padded to four bytes; more is not allowed.
  if (file.size() > *end) return Failure{"the WOFF file has extraneous data after its last block"};
  return Done{};
}

// ---- Reading: rebuilding the sfnt -----------------------------------------

// The sfnt size the tables need, refused above kMaxSfntSize before anything
// is allocated for it, and checked against the header's own total.
Result<std::size_t> sfnt_size(const WoffHeader& header, const std::vector<WoffEntry>& entries) {
  std::size_t size = kSfntHeaderSize + kSfntEntrySize * entries.size();
  for (const WoffEntry& entry : entries) {
    size += pad4(entry.orig_length);
    // Each step adds at most 4 GiB, so the sum cannot wrap before this check.
    if (size > kMaxSfntSize)
      return Failure{"the WOFF tables add up to more than the 256 MiB this program opens"};
  }
  if (header.total_sfnt_size != size)
    return Failure{"the WOFF header gives a font size of " +
                   std::to_string(header.total_sfnt_size) + " bytes but its tables make " +
                   std::to_string(size)};
  return size;
}

Status inflate_table(const WoffEntry& entry, std::uint8_t* out) {
  const Bytes stored = entry.stored;
  if (entry.comp_length == entry.orig_length) {
    std::copy(stored.begin(), stored.end(), out);
    return Done{};
  }
  uLongf produced = entry.orig_length;
  const int status = uncompress(out, &produced, stored.data(), stored.size());
  if (status == Z_BUF_ERROR)
    return Failure{table_name(entry) + " decompresses to more than its original length of " +
                   std::to_string(entry.orig_length) + " bytes"};
  if (status != Z_OK) return Failure{table_name(entry) + " holds damaged zlib data"};
  if (produced != entry.orig_length)
    return Failure{table_name(entry) + " decompresses to " + std::to_string(produced) +
                   " bytes instead of its original length of " + std::to_string(entry.orig_length)};
  return Done{};
}

// The tables go back in the order the WOFF stores them, which encoders keep
// from their source, and the directory carries the source's checksums: from
// such a WOFF this gives back the original file byte for byte, so `head`'s
// checkSumAdjustment stays right without being recomputed.
Result<ByteBuffer> rebuild_sfnt(const WoffHeader& header,
                                const std::vector<WoffEntry>& in_file_order, std::size_t size) {
  std::vector<std::size_t> offsets;
  std::size_t offset = kSfntHeaderSize + kSfntEntrySize * in_file_order.size();
  for (const WoffEntry& entry : in_file_order) {
    offsets.push_back(offset);
    offset += pad4(entry.orig_length);
  }
  std::vector<std::size_t> by_tag(in_file_order.size());
  for (std::size_t i = 0; i < by_tag.size(); ++i) by_tag[i] = i;
  std::sort(by_tag.begin(), by_tag.end(), [&](std::size_t a, std::size_t b) {
    return in_file_order[a].tag < in_file_order[b].tag;
  });

  Writer directory;
  write_sfnt_header(directory, header.flavor, in_file_order.size());
  for (std::size_t i : by_tag) {
    directory.u32(in_file_order[i].tag);
    directory.u32(in_file_order[i].orig_checksum);
    directory.u32(static_cast<std::uint32_t>(offsets[i]));
    directory.u32(in_file_order[i].orig_length);
  }
  ByteBuffer sfnt = directory.take();
  sfnt.resize(size);  // zero-filled, which is also the padding between tables
  for (std::size_t i = 0; i < in_file_order.size(); ++i)
    if (Status status = inflate_table(in_file_order[i], sfnt.data() + offsets[i]); !status)
      return Failure{status.reason()};
  return sfnt;
}

// ---- Writing --------------------------------------------------------------

// The table's bytes as they go into the WOFF: compressed only where that is
// smaller, since a reader tells the two apart by comparing the lengths.
ByteBuffer pack_table(Bytes data) {
  uLongf packed_size = compressBound(data.size());
  ByteBuffer packed(packed_size);
  if (compress2(packed.data(), &packed_size, data.data(), data.size(), kCompressionLevel) == Z_OK &&
      packed_size < data.size()) {
    packed.resize(packed_size);
    return packed;
  }
  return ByteBuffer(data.begin(), data.end());
}

// The WOFF's version fields are informational; like other encoders we copy
// the font's own revision from `head` (16.16 fixed) into them.
std::uint32_t font_revision(Bytes sfnt, const SfntDirectory& directory) {
  const std::optional<Bytes> head = directory.table(sfnt, tag("head"));
  Reader reader(head.value_or(Bytes{}));
  std::uint32_t revision = 0;
  if (!reader.skip(4) || !reader.read(revision)) return 0;
  return revision;
}

struct PackedTable {
  TableEntry source;
  ByteBuffer data;
  std::size_t woff_offset = 0;
};

// The tables in the order their data lies in the source, which the WOFF keeps
// so that a reader can give back the same file.
Result<std::vector<PackedTable>> pack_tables(Bytes sfnt, const SfntDirectory& directory) {
  std::vector<TableEntry> entries = directory.entries();
  std::size_t total = kSfntHeaderSize + kSfntEntrySize * entries.size();
  for (const TableEntry& entry : entries) total += pad4(entry.length);
  // Tables may share bytes in the source, so the sum can exceed the file.
  if (total > kMaxSfntSize)
    return Failure{"the font's tables add up to more than the 256 MiB this program writes"};
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TableEntry& a, const TableEntry& b) { return a.offset < b.offset; });

  std::vector<PackedTable> tables;
  std::size_t offset = kHeaderSize + kEntrySize * entries.size();
  for (const TableEntry& entry : entries) {
    // SfntDirectory::parse() has checked that every table lies inside `sfnt`.
    tables.push_back({entry, pack_table(sfnt.subspan(entry.offset, entry.length)), offset});
    offset += pad4(tables.back().data.size());
  }
  return tables;
}

void write_woff_header(Writer& out, std::uint32_t flavor, const std::vector<PackedTable>& tables,
                       std::uint32_t revision) {
  std::size_t length = kHeaderSize + kEntrySize * tables.size();
  std::size_t total_sfnt_size = kSfntHeaderSize + kSfntEntrySize * tables.size();
  for (const PackedTable& table : tables) {
    length += pad4(table.data.size());
    total_sfnt_size += pad4(table.source.length);
  }
  out.u32(kWoffSignature);
  out.u32(flavor);
  out.u32(static_cast<std::uint32_t>(length));
  out.u16(static_cast<std::uint16_t>(tables.size()));
  out.u16(0);  // reserved
  out.u32(static_cast<std::uint32_t>(total_sfnt_size));
  out.u16(static_cast<std::uint16_t>(revision >> 16));
  out.u16(static_cast<std::uint16_t>(revision));
  for (int field = 0; field < 5; ++field) out.u32(0);  // no metadata, no private data
}

void write_woff_directory(Writer& out, const std::vector<PackedTable>& tables) {
  std::vector<const PackedTable*> by_tag;
  for (const PackedTable& table : tables) by_tag.push_back(&table);
  std::sort(by_tag.begin(), by_tag.end(), [](const PackedTable* a, const PackedTable* b) {
    return a->source.tag < b->source.tag;
  });
  for (const PackedTable* table : by_tag) {
    out.u32(table->source.tag);
    out.u32(static_cast<std::uint32_t>(table->woff_offset));
    out.u32(static_cast<std::uint32_t>(table->data.size()));
    out.u32(table->source.length);
    out.u32(table->source.checksum);
  }
}

}  // namespace

Result<ByteBuffer> decode_woff(Bytes file, std::span<const std::uint32_t> only) {
  Result<WoffHeader> header = read_header(file);
  if (!header) return Failure{header.reason()};
  if (Status status = check_header(*header, file); !status) return Failure{status.reason()};
  Result<std::vector<WoffEntry>> entries = read_directory(file, *header);
  if (!entries) return Failure{entries.reason()};

  std::stable_sort(entries->begin(), entries->end(),
                   [](const WoffEntry& a, const WoffEntry& b) { return a.offset < b.offset; });
  Result<std::size_t> table_end = check_table_layout(*entries, file);
  if (!table_end) return Failure{table_end.reason()};
  if (Status status = check_trailing_blocks(*header, *table_end, file); !status)
    return Failure{status.reason()};

  Result<std::size_t> size = sfnt_size(*header, *entries);
  if (!size) return Failure{size.reason()};
  if (only.empty()) return rebuild_sfnt(*header, *entries, *size);
  std::erase_if(entries.value(), [&](const WoffEntry& entry) {
    return std::find(only.begin(), only.end(), entry.tag) == only.end();
  });
  std::size_t kept_size = kSfntHeaderSize + kSfntEntrySize * entries->size();
  for (const WoffEntry& entry : *entries) kept_size += pad4(entry.orig_length);
  return rebuild_sfnt(*header, *entries, kept_size);
}

Result<ByteBuffer> encode_woff(Bytes sfnt) {
  if (detect_kind(sfnt) == FileKind::Collection)
    return Failure{"a font collection cannot be written as WOFF"};
  Result<SfntDirectory> directory = SfntDirectory::parse(sfnt);
  if (!directory) return Failure{directory.reason()};
  Result<std::vector<PackedTable>> tables = pack_tables(sfnt, *directory);
  if (!tables) return Failure{tables.reason()};

  Writer out;
  write_woff_header(out, directory->flavor(), *tables, font_revision(sfnt, *directory));
  write_woff_directory(out, *tables);
  for (const PackedTable& table : *tables) {
    out.bytes(table.data);
    out.pad4();
  }
  return out.take();
}

}  // namespace glyphkiln
