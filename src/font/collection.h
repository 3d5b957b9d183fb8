#pragma once
// Font collections (OpenType, "Font Collections"): a 'ttcf' header, version
// 1 or 2, that lists where each face's table directory starts. Faces may
// share tables, and every table offset counts from the start of the file.
// A plain sfnt is read here as a collection of one face, so callers go one
// way whatever the file holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

// Real collections hold from two faces to a few dozen: fonts-noto-cjk's hold
// ten each (five regions and their monospaced forms), and the largest known,
// CJK families with every weight in one file, some dozens. The header's
// 32-bit count could claim billions, each a directory to check and a row in
// the face dialog; a count above this is taken for damage.
inline constexpr std::uint32_t kMaxFaces = 256;

// Why a collection cannot be opened as it is, in the same words wherever
// one font is needed and no face was given.
inline constexpr char kCollectionReason[] =
    "the file is a font collection, and no face of it was chosen";

// The table directory of each face of `plain`, in the collection's order: one
// for a plain sfnt, one per face for a collection ('ttcf'). Every face's
// directory is checked, so a collection with one damaged face is refused
// whole, in one sentence that names the face.
Result<std::vector<SfntDirectory>> read_faces(Bytes plain);

// The index of the face `face` asks for among `face_count` faces: a
// collection needs one (kCollectionReason without it); a single font is face
// 0 whether asked for or not. Out of range, a sentence that says how many
// faces there are.
Result<std::uint32_t> pick_face(std::optional<std::uint32_t> face, std::size_t face_count,
                                bool collection);

// The face as a font of its own: its tables, shared or not, copied into a
// new sfnt with checksums made for it.
ByteBuffer extract_face(Bytes plain, const SfntDirectory& face);

// What a face calls itself: its full name (name ID 4) and PostScript name
// (name ID 6), each empty when the face has none that can be read.
struct FaceNames {
  std::u16string full_name;
  std::u16string postscript_name;
};
FaceNames read_face_names(Bytes plain, const SfntDirectory& face);

}  // namespace glyphkiln
