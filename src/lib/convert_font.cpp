#include "convert_font.h"

namespace glyphkiln {

std::optional<ConvertFailure> convert_font(const QString& source, const QString& target,
                                           Container format) {
  using Step = ConvertFailure::Step;
  Result<ByteBuffer> file = read_file(source);
  if (!file) return ConvertFailure{Step::Read, file.reason()};
  Result<SingleFont> font = unwrap_single_font(std::move(file).value());
  if (!font) return ConvertFailure{Step::Read, font.reason()};
  Result<ByteBuffer> converted = wrap(font->sfnt, format);
  if (!converted) return ConvertFailure{Step::Convert, converted.reason()};
  if (Status written = write_file(target, *converted); !written)
    return ConvertFailure{Step::Write, written.reason()};
  return std::nullopt;
}

}  // namespace glyphkiln
