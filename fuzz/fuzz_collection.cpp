// Collections on arbitrary bytes: the header and every face's directory,
// each face's names, the face opened as the window opens it and written
// alone as Convert and Base64 write it, and its subset as glyphkiln-subset
// makes it. The directory offsets, the face offsets and tables shared
// between faces are all the fuzzer's to choose.
#include "font_file.h"
#include "subset_font.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes file(data, size);
  Result<FontFile> read = FontFile::from_bytes(ByteBuffer(file.begin(), file.end()));
  if (!read) return 0;
  // Bounded so that one input cannot spend the whole run on 256 faces.
  const std::uint32_t faces = std::min<std::uint32_t>(read->face_count(), 4);
  for (std::uint32_t face = 0; face < faces; ++face) {
    (void)read->face_names(face);
    const std::optional<std::uint32_t> index =
        read->is_collection() ? std::optional<std::uint32_t>(face) : std::nullopt;
    if (Result<FontPtr> opened = read->open(index)) (void)(*opened)->glyph_names();
    Result<std::shared_ptr<const ByteBuffer>> alone = read->standalone(index);
    // A face written alone must open as a single font.
    if (alone && read->is_collection() && !SfntDirectory::parse(**alone)) __builtin_trap();
    if (size <= 16384) (void)subset::subset_font_file(file, U"Aa .,\u4e00", index);
  }
  return 0;
}
