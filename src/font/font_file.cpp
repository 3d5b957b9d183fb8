#include "font_file.h"

#include <QFile>

namespace glyphkiln {
namespace {

// Pieces of a file on disk. The file stays open while they are read, so a
// file replaced meanwhile (as write_file replaces one) is read as it was
// opened; one shortened in place fails the read instead.
class FilePieces final : public PieceReader {
 public:
  static Result<std::shared_ptr<const FilePieces>> open(const QString& path) {
    auto pieces = std::make_shared<FilePieces>(path);
    if (Status opened = pieces->open(); !opened) return Failure{opened.reason()};
    return std::shared_ptr<const FilePieces>(std::move(pieces));
  }

  explicit FilePieces(const QString& path) : file_(path) {}
  std::size_t size() const override { return size_; }
  using PieceReader::read;
  Status read(std::size_t offset, std::span<std::uint8_t> into) const override {
    if (!lies_within(size_, offset, into.size()))
      return Failure{"a part of the file lies past its end"};
    if (const std::optional<Bytes> kept = slice(start_, offset, into.size())) {
      std::copy(kept->begin(), kept->end(), into.begin());
      return Done{};
    }
    const auto length = static_cast<qint64>(into.size());
    if (!file_.seek(static_cast<qint64>(offset)) ||
        file_.read(reinterpret_cast<char*>(into.data()), length) != length)
      return Failure{"the file could not be read to its end: " + file_.errorString().toStdString()};
    return Done{};
  }

 private:
  // A collection's header and its faces' directories sit at its start (the
  // ten faces of a Noto CJK collection: its first 2.7 KB). One read of the
  // start serves them all, where each piece would cost two system calls.
  static constexpr qint64 kStartSize = 64 * 1024;

  Status open() {
    // Unbuffered: pieces are read once each, and a large one straight into
    // its place.
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
      return Failure{file_.errorString().toStdString()};
    // No font, nor any wrapper of one, is larger than the sfnt cap itself; a
    // WOFF can in theory be slightly larger than its sfnt, hence the factor.
    if (file_.size() > static_cast<qint64>(2 * kMaxSfntSize))
      return Failure{"the file is larger than any font Glyphkiln opens"};
    size_ = static_cast<std::size_t>(file_.size());
    start_.resize(static_cast<std::size_t>(std::min(file_.size(), kStartSize)));
    if (file_.read(reinterpret_cast<char*>(start_.data()), static_cast<qint64>(start_.size())) !=
        static_cast<qint64>(start_.size()))
      return Failure{file_.errorString().toStdString()};
    return Done{};
  }

  mutable QFile file_;  // reading moves its position, nothing else
  std::size_t size_ = 0;
  ByteBuffer start_;
};

bool starts_as_collection(const PieceReader& file) {
  const Result<ByteBuffer> magic = file.read(0, 4);
  return magic && detect_kind(*magic) == FileKind::Collection;
}

}  // namespace

Result<FontFile> FontFile::read(const QString& path) {
  Result<std::shared_ptr<const FilePieces>> pieces = FilePieces::open(path);
  if (!pieces) return Failure{pieces.reason()};
  Result<FontFile> file = Failure{""};
  if (starts_as_collection(**pieces)) {
    file = from_pieces(*pieces, Container::Sfnt);
  } else {
    // Straight into the buffer the font keeps: no second copy of a 16 MB face.
    Result<ByteBuffer> bytes = (*pieces)->read(0, (*pieces)->size());
    if (!bytes) return Failure{bytes.reason()};
    file = from_bytes(std::move(bytes).value());
  }
  if (file) file->path_ = path;
  return file;
}

Result<FontFile> FontFile::from_bytes(ByteBuffer file) {
  Result<PlainFile> unwrapped = unwrap_file(std::move(file));
  if (!unwrapped) return Failure{unwrapped.reason()};
  auto plain = std::make_shared<const ByteBuffer>(std::move(unwrapped->plain));
  if (detect_kind(*plain) == FileKind::Collection)
    return from_pieces(std::make_shared<MemoryPieces>(std::move(plain)), unwrapped->container);
  Result<SfntDirectory> directory = SfntDirectory::parse(*plain);
  if (!directory) return Failure{directory.reason()};
  FontFile font_file;
  font_file.container_ = unwrapped->container;
  font_file.plain_ = std::move(plain);
  font_file.faces_.push_back(std::move(directory).value());
  return font_file;
}

Result<FontFile> FontFile::from_pieces(std::shared_ptr<const PieceReader> pieces,
                                       Container container) {
  Result<std::vector<SfntDirectory>> faces = read_faces(*pieces);
  if (!faces) return Failure{faces.reason()};
  FontFile font_file;
  font_file.container_ = container;
  font_file.pieces_ = std::move(pieces);
  font_file.faces_ = std::move(faces).value();
  return font_file;
}

FaceNames FontFile::face_names(std::uint32_t index) const {
  if (!is_collection()) return read_face_names(MemoryPieces(*plain_), faces_.at(index));
  return read_face_names(*pieces_, faces_.at(index));
}

Result<FontPtr> FontFile::open(std::optional<std::uint32_t> face) const {
  const Result<std::uint32_t> index = pick_face(face, faces_.size(), is_collection());
  if (!index) return Failure{index.reason()};
  if (!is_collection()) return make_font(plain_, faces_.front(), std::nullopt);
  // Only the font opened from it reads the face: the checksums, which no
  // reader checks, stay as stored.
  Result<ByteBuffer> sfnt = extract_face(*pieces_, faces_[*index], Checksums::AsStored);
  if (!sfnt) return Failure{sfnt.reason()};
  auto shared = std::make_shared<const ByteBuffer>(std::move(sfnt).value());
  Result<SfntDirectory> directory = SfntDirectory::parse(*shared);
  if (!directory) return Failure{directory.reason()};
  return make_font(std::move(shared), std::move(directory).value(), *index);
}

Result<std::shared_ptr<const ByteBuffer>> FontFile::standalone(
    std::optional<std::uint32_t> face) const {
  const Result<std::uint32_t> index = pick_face(face, faces_.size(), is_collection());
  if (!index) return Failure{index.reason()};
  if (!is_collection()) return plain_;
  Result<ByteBuffer> sfnt = extract_face(*pieces_, faces_[*index], Checksums::Fresh);
  if (!sfnt) return Failure{sfnt.reason()};
  return std::make_shared<const ByteBuffer>(std::move(sfnt).value());
}

Result<FontPtr> FontFile::make_font(std::shared_ptr<const ByteBuffer> sfnt, SfntDirectory directory,
                                    std::optional<std::uint32_t> face) const {
  std::shared_ptr<Font> font(new Font);
  font->sfnt_ = std::move(sfnt);
  font->directory_ = std::move(directory);
  font->source_path_ = path_;
  font->container_ = container_;
  font->face_index_ = face;
  if (Status loaded = font->load(); !loaded) return Failure{loaded.reason()};
  return FontPtr(std::move(font));
}

namespace {

// The tables check_metrics reads, beside those asked for.
std::vector<std::uint32_t> with_metrics(std::span<const std::uint32_t> tags) {
  std::vector<std::uint32_t> wanted(tags.begin(), tags.end());
  wanted.push_back(tag("hhea"));
  wanted.push_back(tag("maxp"));
  return wanted;
}

// From a file whose tables lie in it as they are: a plain sfnt or a
// collection, on disk or decoded.
Result<FaceTables> tables_in_place(const PieceReader& file, Container container,
                                   std::optional<std::uint32_t> face,
                                   std::span<const std::uint32_t> tags) {
  Result<std::vector<SfntDirectory>> faces = read_faces(file);
  if (!faces) return Failure{faces.reason()};
  FaceTables tables;
  tables.container = container;
  tables.collection = starts_as_collection(file);
  const Result<std::uint32_t> index = pick_face(face, faces->size(), tables.collection);
  if (!index) return Failure{index.reason()};
  const SfntDirectory& chosen = (*faces)[*index];
  Result<ByteBuffer> sfnt = extract_face(file, chosen, Checksums::AsStored, with_metrics(tags));
  if (!sfnt) return Failure{sfnt.reason()};
  tables.sfnt = std::move(sfnt).value();
  Result<SfntDirectory> directory = SfntDirectory::parse(tables.sfnt);
  if (!directory) return Failure{directory.reason()};
  tables.directory = std::move(directory).value();
  const TableEntry* hmtx = chosen.entry(tag("hmtx"));
  const Status usable =
      check_metrics(tables.sfnt, tables.directory,
                    hmtx ? std::optional<std::size_t>(hmtx->length) : std::nullopt);
  if (!usable) return Failure{usable.reason()};
  return tables;
}

}  // namespace

Result<FaceTables> read_face_tables(const QString& path, std::optional<std::uint32_t> face,
                                    std::span<const std::uint32_t> tags) {
  Result<std::shared_ptr<const FilePieces>> pieces = FilePieces::open(path);
  if (!pieces) return Failure{pieces.reason()};
  const Result<ByteBuffer> magic = (*pieces)->read(0, 4);
  const FileKind kind = magic ? detect_kind(*magic) : FileKind::NotAFont;
  if (kind == FileKind::Sfnt || kind == FileKind::Collection)
    return tables_in_place(**pieces, Container::Sfnt, face, tags);
  Result<ByteBuffer> bytes = (*pieces)->read(0, (*pieces)->size());
  if (!bytes) return Failure{bytes.reason()};
  if (kind == FileKind::Woff) {
    // 'hmtx' too, for its length alone.
    std::vector<std::uint32_t> wanted = with_metrics(tags);
    wanted.push_back(tag("hmtx"));
    const Result<ByteBuffer> sfnt = decode_woff(*bytes, wanted);
    if (!sfnt) return Failure{sfnt.reason()};
    return tables_in_place(MemoryPieces(*sfnt), Container::Woff, face, tags);
  }
  Result<PlainFile> plain = unwrap_file(std::move(bytes).value());
  if (!plain) return Failure{plain.reason()};
  return tables_in_place(MemoryPieces(plain->plain), plain->container, face, tags);
}

}  // namespace glyphkiln
