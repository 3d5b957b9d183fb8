/*
 * Runs a conversion as a chain of reading, extracting, wrapping and writing, and stops at the
 * first step that fails, passing its reason on.
 */
#include "convert_font.h"

#include "font_file.h"

namespace glyphkiln {

std::optional<ConvertFailure> convert_font(const FontSource& source, const QString& target,
                                           Container format) {
  using Step = ConvertFailure::Step;
  Result<FontFile> file = FontFile::read(source.path);
  if (!file) return ConvertFailure{Step::Read, file.reason()};
  Result<std::shared_ptr<const ByteBuffer>> font = file->standalone(source.face);
  // Extracting the font counts as reading, because the reason still concerns the source file.
  if (!font) return ConvertFailure{Step::Read, font.reason()};
  Result<ByteBuffer> converted = wrap(**font, format);
  if (!converted) return ConvertFailure{Step::Convert, converted.reason()};
  if (Status written = write_file(target, *converted); !written)
    return ConvertFailure{Step::Write, written.reason()};
  return std::nullopt;
}

}  // namespace glyphkiln
