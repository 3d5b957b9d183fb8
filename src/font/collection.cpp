#include "collection.h"

#include "container.h"
#include "tables.h"

namespace glyphkiln {
namespace {

// Where each face's directory starts. A version 2 header adds the place of
// a signature for the whole file after the offsets; nothing here reads it.
Result<std::vector<std::uint32_t>> read_face_offsets(Bytes collection) {
  Reader reader(collection);
  std::uint32_t collection_tag = 0, count = 0;
  std::uint16_t major = 0, minor = 0;
  if (!reader.read(collection_tag) || !reader.read(major) || !reader.read(minor) ||
      !reader.read(count))
    return Failure{"the collection header is truncated"};
  if (major != 1 && major != 2)
    return Failure{"the collection header has the unknown version " + std::to_string(major)};
  if (count == 0) return Failure{"the collection holds no faces"};
  if (count > kMaxFaces)
    return Failure{"the collection claims " + std::to_string(count) +
                   " faces, more than any real collection holds"};
  if (std::size_t{count} * 4 > reader.remaining())
    return Failure{"the collection's list of faces is truncated"};
  std::vector<std::uint32_t> offsets(count);
  for (std::uint32_t& offset : offsets) (void)reader.read(offset);
  return offsets;
}

std::u16string preferred_text(const std::vector<NameRecord>& records, std::uint16_t name_id) {
  const NameRecord* record = preferred_name(records, name_id);
  return record != nullptr ? record->text : std::u16string();
}

}  // namespace

Result<std::vector<SfntDirectory>> read_faces(Bytes plain) {
  if (detect_kind(plain) != FileKind::Collection) {
    Result<SfntDirectory> directory = SfntDirectory::parse(plain);
    if (!directory) return Failure{directory.reason()};
    return std::vector<SfntDirectory>{std::move(directory).value()};
  }
  Result<std::vector<std::uint32_t>> offsets = read_face_offsets(plain);
  if (!offsets) return Failure{offsets.reason()};
  std::vector<SfntDirectory> faces;
  faces.reserve(offsets->size());
  for (std::uint32_t offset : *offsets) {
    Result<SfntDirectory> directory = SfntDirectory::parse(plain, offset);
    if (!directory)
      return Failure{"face " + std::to_string(faces.size()) +
                     " of the collection is damaged: " + directory.reason()};
    faces.push_back(std::move(directory).value());
  }
  return faces;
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

ByteBuffer extract_face(Bytes plain, const SfntDirectory& face) {
  std::vector<TableData> tables;
  tables.reserve(face.entries().size());
  for (const TableEntry& entry : face.entries()) {
    // read_faces checked that every table lies inside the file.
    if (const std::optional<Bytes> data = slice(plain, entry.offset, entry.length))
      tables.push_back({entry.tag, ByteBuffer(data->begin(), data->end())});
  }
  return build_sfnt(face.flavor(), std::move(tables));
}

FaceNames read_face_names(Bytes plain, const SfntDirectory& face) {
  const std::optional<Bytes> name = face.table(plain, tag("name"));
  if (!name) return {};
  const Result<std::vector<NameRecord>> records = read_name(*name);
  if (!records) return {};
  return {preferred_text(*records, kFullNameId), preferred_text(*records, kPostScriptNameId)};
}

}  // namespace glyphkiln
