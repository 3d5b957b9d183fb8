#include "hostile_files.h"

#include <algorithm>
#include <array>
#include <set>

#include "collection.h"
#include "container.h"
#include "font_builder.h"
#include "sfnt.h"

namespace glyphkiln::test {
namespace {

struct Block {
  QString label;
  std::size_t offset = 0;
  std::size_t length = 0;
};

QString tag_text(std::uint32_t table_tag) {
  QString text;
  for (int shift = 24; shift >= 0; shift -= 8)
    text += QChar(static_cast<char16_t>((table_tag >> shift) & 0xFF));
  return text;
}

// The tables of a plain font, and the 16-byte directory entries.
std::vector<Block> sfnt_blocks(const ByteBuffer& font) {
  std::vector<Block> blocks{{QStringLiteral("header"), 0, 12}};
  auto directory = SfntDirectory::parse(font);
  if (!directory) return blocks;
  std::size_t entry = 12;
  for (const TableEntry& table : directory->entries()) {
    blocks.push_back({QStringLiteral("dir.") + tag_text(table.tag), entry, 16});
    blocks.push_back({tag_text(table.tag), table.offset, table.length});
    entry += 16;
  }
  return blocks;
}

// A collection: its header with the list of faces, each face's directory
// header and entries, and every table once however many faces share it (a
// shared table damaged is damaged in each of them).
std::vector<Block> collection_blocks(const ByteBuffer& file) {
  Reader reader(file);
  std::uint32_t count = 0;
  if (!reader.seek(8) || !reader.read(count)) return {{QStringLiteral("header"), 0, 12}};
  const std::uint32_t listed = std::min(count, kMaxFaces);
  std::vector<Block> blocks{{QStringLiteral("header"), 0, 12 + 4 * std::size_t{listed}}};
  const Result<std::vector<SfntDirectory>> faces = read_faces(file);
  if (!faces) return blocks;
  std::set<std::size_t> tables_seen;
  for (std::uint32_t face = 0; face < faces->size(); ++face) {
    std::uint32_t offset = 0;
    (void)(reader.seek(12 + 4 * std::size_t{face}) && reader.read(offset));
    const QString prefix = QStringLiteral("face%1.").arg(face);
    blocks.push_back({prefix + QStringLiteral("header"), offset, 12});
    std::size_t entry = offset + 12;
    for (const TableEntry& table : (*faces)[face].entries()) {
      blocks.push_back({prefix + QStringLiteral("dir.") + tag_text(table.tag), entry, 16});
      if (tables_seen.insert(table.offset).second)
        blocks.push_back({prefix + tag_text(table.tag), table.offset, table.length});
      entry += 16;
    }
  }
  return blocks;
}

// WOFF 1.0: the 44-byte header, 20-byte directory entries, stored tables.
std::vector<Block> woff_blocks(const ByteBuffer& file) {
  std::vector<Block> blocks{{QStringLiteral("header"), 0, 44}};
  Reader reader(file);
  std::uint16_t count = 0;
  if (!reader.seek(12) || !reader.read(count) || !reader.seek(44)) return blocks;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::size_t entry = reader.offset();
    std::uint32_t table_tag = 0, offset = 0, stored = 0;
    if (!reader.read(table_tag) || !reader.read(offset) || !reader.read(stored) || !reader.skip(8))
      break;
    blocks.push_back({QStringLiteral("dir.") + tag_text(table_tag), entry, 20});
    blocks.push_back({tag_text(table_tag), offset, stored});
  }
  return blocks;
}

// WOFF 2.0 keeps its tables in one compressed stream: the header and the
// cut points are what can be named; the rest is covered by flips spread
// over the file.
std::vector<Block> woff2_blocks(const ByteBuffer& file) {
  std::vector<Block> blocks{{QStringLiteral("header"), 0, 48}};
  for (std::size_t part = 1; part < 8; ++part)
    blocks.push_back({QStringLiteral("part%1").arg(part), file.size() * part / 8, 16});
  return blocks;
}

}  // namespace

std::vector<HostileFile> hostile_variants(const ByteBuffer& font) {
  std::vector<Block> blocks;
  switch (detect_kind(font)) {
    case FileKind::Woff:
      blocks = woff_blocks(font);
      break;
    case FileKind::Woff2:
      blocks = woff2_blocks(font);
      break;
    case FileKind::Collection:
      blocks = collection_blocks(font);
      break;
    default:
      blocks = sfnt_blocks(font);
      break;
  }
  std::vector<HostileFile> variants;

  std::set<std::size_t> cuts{0, 1, 4, 11};
  for (const Block& block : blocks) {
    cuts.insert(block.offset);
    cuts.insert(block.offset + block.length / 2);
    cuts.insert(block.offset + block.length);
  }
  for (std::size_t cut : cuts)
    if (cut < font.size())
      variants.push_back(
          {QStringLiteral("cut@%1").arg(cut),
           ByteBuffer(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(cut))});

  // Each of the first 16 bytes of a block (table headers, counts, offsets):
  // zero, all ones, and the top bit flipped.
  for (const Block& block : blocks) {
    const std::size_t end =
        std::min({block.offset + std::min<std::size_t>(block.length, 16), font.size()});
    for (std::size_t at = block.offset; at < end; ++at) {
      for (const std::uint8_t value :
           {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(font[at] ^ 0x80)}) {
        if (value == font[at]) continue;
        ByteBuffer bytes = font;
        bytes[at] = value;
        variants.push_back({QStringLiteral("%1+%2=%3")
                                .arg(block.label)
                                .arg(at - block.offset)
                                .arg(value, 2, 16, QLatin1Char('0')),
                            std::move(bytes)});
      }
    }
  }
  return variants;
}

ByteBuffer overlapping_name_table(std::size_t record_count) {
  constexpr std::uint16_t kLongest = 0xFFFF;
  constexpr std::size_t kHeaderSize = 6;
  constexpr std::array<std::uint16_t, 8> kNameIds{1, 2, 4, 6, 16, 17, 5, 13};
  constexpr std::array<std::uint16_t, 3> kLanguages{0x409, 0x411, 0x804};
  // Where a whole string still fits in the table, within the 16-bit offset.
  const std::size_t starts = std::min<std::size_t>(12 * record_count - kLongest, 0x10000);
  Writer table;
  table.u16(0);  // format
  table.u16(static_cast<std::uint16_t>(record_count));
  table.u16(kHeaderSize);  // the strings start over the records
  for (std::size_t i = 0; i < record_count; ++i) {
    table.u16(3);
    table.u16(1);
    table.u16(kLanguages[i / kNameIds.size() % kLanguages.size()]);
    table.u16(kNameIds[i % kNameIds.size()]);
    table.u16(kLongest);
    table.u16(static_cast<std::uint16_t>(8 * i % starts));
  }
  return table.take();
}

ByteBuffer overlapping_names_collection() {
  FontSpec first = simple_font({{U'A', "A"}});
  FontSpec second = simple_font({{U'B', "B"}});
  second.extra_tables.push_back({tag("name"), overlapping_name_table(16000)});
  return build_collection({build_font(first), build_font(second)});
}

}  // namespace glyphkiln::test
