#include "font_file.h"

namespace glyphkiln {

Result<FontFile> FontFile::read(const QString& path) {
  Result<ByteBuffer> bytes = read_file(path);
  if (!bytes) return Failure{bytes.reason()};
  Result<FontFile> file = from_bytes(std::move(bytes).value());
  if (file) file->path_ = path;
  return file;
}

Result<FontFile> FontFile::from_bytes(ByteBuffer file) {
  Result<PlainFile> unwrapped = unwrap_file(std::move(file));
  if (!unwrapped) return Failure{unwrapped.reason()};
  FontFile font_file;
  font_file.container_ = unwrapped->container;
  font_file.plain_ = std::make_shared<const ByteBuffer>(std::move(unwrapped->plain));
  font_file.collection_ = detect_kind(*font_file.plain_) == FileKind::Collection;
  Result<std::vector<SfntDirectory>> faces = read_faces(*font_file.plain_);
  if (!faces) return Failure{faces.reason()};
  font_file.faces_ = std::move(faces).value();
  return font_file;
}

FaceNames FontFile::face_names(std::uint32_t index) const {
  return read_face_names(*plain_, faces_.at(index));
}

Result<FontPtr> FontFile::open(std::optional<std::uint32_t> face) const {
  const Result<std::uint32_t> index = pick_face(face, faces_.size(), collection_);
  if (!index) return Failure{index.reason()};
  std::shared_ptr<Font> font(new Font);
  font->plain_ = plain_;
  font->source_path_ = path_;
  font->container_ = container_;
  if (collection_) font->face_index_ = *index;
  font->directory_ = faces_[*index];
  if (Status loaded = font->load(); !loaded) return Failure{loaded.reason()};
  return FontPtr(std::move(font));
}

Result<std::shared_ptr<const ByteBuffer>> FontFile::standalone(
    std::optional<std::uint32_t> face) const {
  const Result<std::uint32_t> index = pick_face(face, faces_.size(), collection_);
  if (!index) return Failure{index.reason()};
  if (!collection_) return plain_;
  return std::make_shared<const ByteBuffer>(extract_face(*plain_, faces_[*index]));
}

}  // namespace glyphkiln
