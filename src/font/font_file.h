#pragma once
// A font file, read as little as it takes: a single font is read whole and
// unwrapped; of a collection only the header, the faces' directories and
// names, and then the tables of the face opened are read. Listing the faces
// of a 20 MB CJK collection reads a few kilobytes, and opening one of them
// reads that face alone, shared tables included.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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
  // A plain sfnt, WOFF or WOFF2 file, or a collection, bare or in WOFF2.
  static Result<FontFile> read(const QString& path);
  static Result<FontFile> from_bytes(ByteBuffer file);

  Container container() const { return container_; }
  bool is_collection() const { return pieces_ != nullptr; }
  // 1 for a single font.
  std::uint32_t face_count() const { return static_cast<std::uint32_t>(faces_.size()); }
  // From the face's 'name' table alone. `index` < face_count().
  FaceNames face_names(std::uint32_t index) const;

  // The font, or for a collection its face `face` (which a collection needs
  // and a single font may give only as 0), as a font of its own.
  Result<FontPtr> open(std::optional<std::uint32_t> face) const;

  // The font as a plain sfnt to write: a single font's bytes as they are
  // (shared, not copied), a face's tables in a new sfnt with its checksums.
  Result<std::shared_ptr<const ByteBuffer>> standalone(std::optional<std::uint32_t> face) const;

 private:
  FontFile() = default;
  static Result<FontFile> from_pieces(std::shared_ptr<const PieceReader> pieces,
                                      Container container);
  Result<FontPtr> make_font(std::shared_ptr<const ByteBuffer> sfnt, SfntDirectory directory,
                            std::optional<std::uint32_t> face) const;

  // A single font's plain bytes, whole; empty for a collection.
  std::shared_ptr<const ByteBuffer> plain_;
  // A collection's pieces: the file itself, or the bytes a WOFF2 decoded.
  std::shared_ptr<const PieceReader> pieces_;
  QString path_;
  Container container_ = Container::Sfnt;
  std::vector<SfntDirectory> faces_;
};

// A few tables of a font, or of a face of a collection, read from its file
// with little else: the table directory, then those tables alone. Telling
// fonts apart by their names and styles takes 'name', 'OS/2' and a few more
// small tables, a few kilobytes of a face that can be 16 MB, as the Web tab
// does for every font in a folder. WOFF 1.0 compresses each table on its
// own, so only those are inflated (its whole file is read); WOFF 2.0 keeps
// all its tables in one Brotli stream and rebuilds 'glyf' and 'loca' from
// it, so a WOFF2 is decoded whole.
struct FaceTables {
  Container container = Container::Sfnt;
  bool collection = false;  // whether the file is a collection
  // A plain sfnt holding the tables asked for that the face has (and maybe
  // others), and its directory.
  ByteBuffer sfnt;
  SfntDirectory directory;
};
// `face` is taken as FontFile::open takes it, and a face Font::open would
// refuse for its metrics (check_metrics) is refused here too, from its
// 'hhea' and 'maxp' tables and the length of its 'hmtx'.
Result<FaceTables> read_face_tables(const QString& path, std::optional<std::uint32_t> face,
                                    std::span<const std::uint32_t> tags);

}  // namespace glyphkiln
