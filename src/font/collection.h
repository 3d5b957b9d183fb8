#pragma once
// Font collections (OpenType, "Font Collections"): a 'ttcf' header, version
// 1 or 2, that lists where each face's table directory starts. Faces may
// share tables, and every table offset counts from the start of the file.
// A plain sfnt is read here as a collection of one face, so callers go one
// way whatever the file holds.
//
// A collection is read a piece at a time: its header, each face's directory
// and name, then only the tables of the face wanted. A face of a 20 MB CJK
// collection then costs what the same face costs as a font of its own, and
// listing its ten faces costs a few kilobytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_io.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

// Real collections hold from two faces to a few dozen: fonts-noto-cjk's hold
// ten each (five regions and their monospaced forms), and the largest known,
// CJK families with every weight in one file, some dozens. The header's
// 32-bit count could claim billions, each a directory to read and a row in
// the face dialog; a count above this is taken for damage.
inline constexpr std::uint32_t kMaxFaces = 256;

// Why a collection cannot be opened as it is, in the same words wherever
// one font is needed and no face was given.
inline constexpr char kCollectionReason[] =
    "the file is a font collection, and no face of it was chosen";

// Where the pieces of a file come from: the file on disk, or bytes in
// memory. Every piece is checked against the file's size before it is read.
class PieceReader {
 public:
  virtual ~PieceReader() = default;
  virtual std::size_t size() const = 0;
  // Fills `into` with the bytes from `offset`; a sentence when they do not
  // lie inside the file or cannot be read.
  virtual Status read(std::size_t offset, std::span<std::uint8_t> into) const = 0;
  Result<ByteBuffer> read(std::size_t offset, std::size_t length) const;
};

// Pieces of bytes in memory: a view of bytes that must outlive the reader,
// or bytes it keeps.
class MemoryPieces final : public PieceReader {
 public:
  explicit MemoryPieces(Bytes bytes) : bytes_(bytes) {}
  explicit MemoryPieces(std::shared_ptr<const ByteBuffer> bytes)
      : kept_(std::move(bytes)), bytes_(*kept_) {}
  std::size_t size() const override { return bytes_.size(); }
  Status read(std::size_t offset, std::span<std::uint8_t> into) const override;
  using PieceReader::read;

 private:
  std::shared_ptr<const ByteBuffer> kept_;
  Bytes bytes_;
};

// The table directory of each face of `file`, in the collection's order:
// one for a plain sfnt, one per face for a collection ('ttcf'). Every face's
// directory is checked, so a collection with one damaged face is refused
// whole, in one sentence that names the face.
Result<std::vector<SfntDirectory>> read_faces(const PieceReader& file);
Result<std::vector<SfntDirectory>> read_faces(Bytes file);

// The index of the face `face` asks for among `face_count` faces: a
// collection needs one (kCollectionReason without it); a single font is face
// 0 whether asked for or not. Out of range, a sentence that says how many
// faces there are.
Result<std::uint32_t> pick_face(std::optional<std::uint32_t> face, std::size_t face_count,
                                bool collection);

// The face as a font of its own, its tables (shared or not) read straight
// into a new sfnt. With fresh checksums the result is a file to write;
// without, the checksums stay as the collection stores them, which is all a
// font opened for reading needs and saves a pass over its megabytes. With
// `only`, the tables of those tags alone (those the face has).
enum class Checksums { AsStored, Fresh };
Result<ByteBuffer> extract_face(const PieceReader& file, const SfntDirectory& face,
                                Checksums checksums, std::span<const std::uint32_t> only = {});

// What a face calls itself: its full name (name ID 4) and PostScript name
// (name ID 6), each empty when the face has none that can be read.
struct FaceNames {
  std::u16string full_name;
  std::u16string postscript_name;
};
FaceNames read_face_names(const PieceReader& file, const SfntDirectory& face);

}  // namespace glyphkiln
