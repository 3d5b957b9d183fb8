#pragma once
// Font containers: telling plain sfnt, WOFF 1.0 and WOFF 2.0 apart by their
// first bytes, unwrapping them to plain sfnt and wrapping sfnt again.

#include <QString>
#include <cstdint>
#include <span>
#include <string>

#include "byte_io.h"
#include "result.h"

namespace glyphkiln {

enum class Container { Sfnt, Woff, Woff2 };

// The largest plain font we decode to or accept. The biggest single fonts in
// common use (full CJK faces) are 16-30 MB and collections of them about
// 120 MB; 256 MiB leaves room for those while a file that claims gigabytes is
// refused before anything is allocated for it.
inline constexpr std::size_t kMaxSfntSize = std::size_t{256} << 20;

enum class FileKind { Sfnt, Collection, Woff, Woff2, NotAFont };

// By the first four bytes: 00 01 00 00, "OTTO" and "true" are sfnt, "ttcf" a
// collection, "wOFF" WOFF 1.0, "wOF2" WOFF 2.0; anything else is not a font.
FileKind detect_kind(Bytes file);

// One sentence for a file that is not a font, naming what it starts with:
// "the file is not a font: it starts with 'PK'".
std::string not_a_font_reason(Bytes file);

// The container a file came in: plain (an sfnt or a collection), WOFF or
// WOFF2; or why it is not a font at all.
Result<Container> container_of(Bytes file);

// The plain sfnt inside a file of any kind. A WOFF2 that wraps a collection
// gives the collection ('ttcf' first); deciding whether a collection is
// acceptable is left to the caller.
Result<ByteBuffer> unwrap(Bytes file);

// A file's plain bytes, a single font or a collection, and the container
// they came in.
struct PlainFile {
  Container container = Container::Sfnt;
  ByteBuffer plain;
};
// A plain file is kept as it is (no second copy of a 20 MB collection), a
// WOFF or WOFF2 decoded.
Result<PlainFile> unwrap_file(ByteBuffer file);

// With `only`, the sfnt holds the tables of those tags alone (those the
// font has), and only they are inflated; the whole file is checked as ever.
Result<ByteBuffer> decode_woff(Bytes file, std::span<const std::uint32_t> only = {});
Result<ByteBuffer> decode_woff2(Bytes file);

// Brotli quality 11 is the standard's reference setting and gives the
// smallest files; lower values trade size for time.
inline constexpr int kDefaultWoff2Quality = 11;

Result<ByteBuffer> encode_woff(Bytes sfnt);
Result<ByteBuffer> encode_woff2(Bytes sfnt, int quality = kDefaultWoff2Quality);
// The sfnt in `target`'s container (Sfnt gives a copy).
Result<ByteBuffer> wrap(Bytes sfnt, Container target);

// Whole-file reading, refusing files above kMaxSfntSize * 2 (no font or
// wrapper of one is larger), and writing through QSaveFile so that a failure
// leaves the old file (or none) in place and never a half-written one.
Result<ByteBuffer> read_file(const QString& path);
Status write_file(const QString& path, Bytes data);

}  // namespace glyphkiln
