#pragma once
// A font file read and unwrapped once: a single font, or a collection whose
// faces share its bytes. Choosing a face of a 20 MB collection reads the file
// once, for the list of faces and the face alike, and no face copies it.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "byte_io.h"
#include "collection.h"
#include "container.h"
#include "font.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln {

class FontFile {
 public:
  // Plain sfnt, a collection, or either in WOFF2 (a single font in WOFF).
  static Result<FontFile> read(const QString& path);
  static Result<FontFile> from_bytes(ByteBuffer file);

  Container container() const { return container_; }
  bool is_collection() const { return collection_; }
  // 1 for a single font.
  std::uint32_t face_count() const { return static_cast<std::uint32_t>(faces_.size()); }
  // Read from the face's 'name' table alone: listing the faces of a
  // collection opens none of them. `index` < face_count().
  FaceNames face_names(std::uint32_t index) const;

  // The font, or for a collection the face `face` (which a collection needs
  // and a single font may give only as 0).
  Result<FontPtr> open(std::optional<std::uint32_t> face) const;

  // The font as a plain sfnt of its own: a single font's bytes as they are
  // (shared, not copied), a face's tables copied into a new sfnt.
  Result<std::shared_ptr<const ByteBuffer>> standalone(std::optional<std::uint32_t> face) const;

 private:
  FontFile() = default;

  std::shared_ptr<const ByteBuffer> plain_;
  QString path_;
  Container container_ = Container::Sfnt;
  bool collection_ = false;
  std::vector<SfntDirectory> faces_;
};

}  // namespace glyphkiln
