#include "collection.h"

#include <algorithm>

#include "container.h"
#include "tables.h"

namespace glyphkiln {
namespace {

constexpr std::size_t kCollectionHeaderSize = 12;

// Where each face's directory starts. A version 2 header adds the place of
// a signature for the whole file after the offsets; nothing here reads it.
Result<std::vector<std::uint32_t>> read_face_offsets(const PieceReader& file) {
  const Result<ByteBuffer> header = file.read(0, kCollectionHeaderSize);
  if (!header) return Failure{"the collection header is truncated"};
  Reader reader(*header);
  std::uint32_t collection_tag = 0, count = 0;
  std::uint16_t major = 0, minor = 0;
  (void)(reader.read(collection_tag) && reader.read(major) && reader.read(minor) &&
         reader.read(count));
  if (major != 1 && major != 2)
    return Failure{"the collection header has the unknown version " + std::to_string(major)};
  if (count == 0) return Failure{"the collection holds no faces"};
  if (count > kMaxFaces)
    return Failure{"the collection claims " + std::to_string(count) +
                   " faces, more than any real collection holds"};
  const Result<ByteBuffer> list = file.read(kCollectionHeaderSize, std::size_t{count} * 4);
  if (!list) return Failure{"the collection's list of faces is truncated"};
  Reader offsets_reader(*list);
  std::vector<std::uint32_t> offsets(count);
  for (std::uint32_t& offset : offsets) (void)offsets_reader.read(offset);
  return offsets;
}

// One directory, read on its own: its header, then as many entries as it
// claims (no more than SfntDirectory accepts) or as the file still holds.
Result<SfntDirectory> read_directory(const PieceReader& file, std::size_t offset) {
  const Result<ByteBuffer> header = file.read(offset, kSfntHeaderSize);
  if (!header) return Failure{"the font is too short to hold a table directory"};
  Reader reader(*header);
  std::uint16_t table_count = 0;
  (void)(reader.skip(4) && reader.read(table_count));
  const std::size_t wanted =
      kSfntHeaderSize + kSfntEntrySize * std::min<std::size_t>(table_count, kMaxTables);
  const Result<ByteBuffer> directory = file.read(offset, std::min(wanted, file.size() - offset));
  if (!directory) return Failure{directory.reason()};
  return SfntDirectory::parse_alone(*directory, file.size());
}

std::u16string preferred_text(const NameTable& names, std::uint16_t name_id) {
  const std::optional<NameRecord> record = preferred_name(names, name_id);
  return record ? record->text : std::u16string();
}

}  // namespace

Result<ByteBuffer> PieceReader::read(std::size_t offset, std::size_t length) const {
  // Checked before anything is allocated: a damaged length can claim 4 GB.
  if (!lies_within(size(), offset, length)) return Failure{"a part of the file lies past its end"};
  ByteBuffer piece(length);
  if (Status status = read(offset, piece); !status) return Failure{status.reason()};
  return piece;
}

Status MemoryPieces::read(std::size_t offset, std::span<std::uint8_t> into) const {
  const std::optional<Bytes> piece = slice(bytes_, offset, into.size());
  if (!piece) return Failure{"a part of the file lies past its end"};
  std::copy(piece->begin(), piece->end(), into.begin());
  return Done{};
}

Result<std::vector<SfntDirectory>> read_faces(const PieceReader& file) {
  const Result<ByteBuffer> magic = file.read(0, 4);
  if (!magic || detect_kind(*magic) != FileKind::Collection) {
    Result<SfntDirectory> directory = read_directory(file, 0);
    if (!directory) return Failure{directory.reason()};
    return std::vector<SfntDirectory>{std::move(directory).value()};
  }
  Result<std::vector<std::uint32_t>> offsets = read_face_offsets(file);
  if (!offsets) return Failure{offsets.reason()};
  std::vector<SfntDirectory> faces;
  faces.reserve(offsets->size());
  for (std::uint32_t offset : *offsets) {
    Result<SfntDirectory> directory = read_directory(file, offset);
    if (!directory)
      return Failure{"face " + std::to_string(faces.size()) +
                     " of the collection is damaged: " + directory.reason()};
    faces.push_back(std::move(directory).value());
  }
  return faces;
}

Result<std::vector<SfntDirectory>> read_faces(Bytes file) {
  return read_faces(MemoryPieces(file));
}

Result<std::uint32_t> pick_face(std::optional<std::uint32_t> face, std::size_t face_count,
                                bool collection) {
  if (collection && !face) return Failure{kCollectionReason};
  const std::uint32_t index = face.value_or(0);
  if (index < face_count) return index;
  const std::string asked = "there is no face " + std::to_string(index);
  if (!collection) return Failure{"the file holds a single font, so " + asked};
  return Failure{"the collection holds " + std::to_string(face_count) + " faces, numbered 0 to " +
                 std::to_string(face_count - 1) + ", so " + asked};
}

Result<ByteBuffer> extract_face(const PieceReader& file, const SfntDirectory& face,
                                Checksums checksums, std::span<const std::uint32_t> only) {
  // Both in tag order, so that stored[i] and placed[i] are the same table.
  std::vector<TableEntry> stored = face.entries();
  if (!only.empty())
    std::erase_if(stored, [&](const TableEntry& entry) {
      return std::find(only.begin(), only.end(), entry.tag) == only.end();
    });
  std::stable_sort(stored.begin(), stored.end(),
                   [](const TableEntry& a, const TableEntry& b) { return a.tag < b.tag; });
  std::vector<TableEntry> placed = stored;
  // Tables may overlap in a file, so a face of a small file can still claim
  // gigabytes once each table has a place of its own.
  const std::size_t size = lay_out_sfnt(placed);
  if (size > kMaxSfntSize) return Failure{"the face's tables add up to more than 256 MiB"};
  ByteBuffer sfnt(size);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::span<std::uint8_t> place(sfnt.data() + placed[i].offset, placed[i].length);
    if (Status read = file.read(stored[i].offset, place); !read) return Failure{read.reason()};
  }
  if (checksums == Checksums::Fresh)
    finish_sfnt(sfnt, face.flavor(), placed);
  else
    write_sfnt_directory(sfnt, face.flavor(), placed);
  return sfnt;
}

FaceNames read_face_names(const PieceReader& file, const SfntDirectory& face) {
  // A 'name' table reaches no further than its 16-bit fields let it: 65,535
  // records of 12 bytes after its 6-byte header (its strings start at most
  // 3 x 65,535 bytes in). A damaged length claiming more costs no more.
  constexpr std::size_t kNameReach = 6 + 12 * std::size_t{0xFFFF};
  const TableEntry* entry = face.entry(tag("name"));
  if (entry == nullptr) return {};
  const Result<ByteBuffer> name =
      file.read(entry->offset, std::min<std::size_t>(entry->length, kNameReach));
  if (!name) return {};
  const Result<NameTable> records = NameTable::read(*name);
  if (!records) return {};
  return {preferred_text(*records, kFullNameId), preferred_text(*records, kPostScriptNameId)};
}

}  // namespace glyphkiln
