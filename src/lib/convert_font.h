#pragma once
// The Convert tab's service: the whole font written again in another
// container (WOFF 2.0, WOFF 1.0 or plain sfnt).

#include <QString>
#include <array>
#include <optional>
#include <string>

#include "container.h"
#include "font.h"

namespace glyphkiln {

// The formats the Convert tab offers, in its order, and the container each
// writes. "ttf" is plain sfnt whatever the outlines: CFF stays CFF, only the
// file name says .ttf.
struct ConvertFormat {
  const char* name;
  Container container;
};
inline constexpr std::array<ConvertFormat, 3> kConvertFormats{
    {{"woff2", Container::Woff2}, {"woff", Container::Woff}, {"ttf", Container::Sfnt}}};

// Why a conversion failed, and at which step, so that the window can name
// the file the reason is about: the source for reading and converting, the
// target for writing.
struct ConvertFailure {
  enum class Step { Read, Convert, Write };
  Step step = Step::Read;
  std::string reason;
};

// Reads the font at `source` afresh and writes it whole to `target` in
// `format`; a face of a collection is written as a font of its own. The new
// file is complete in memory before `target` is opened, and write_file
// replaces `target` only once it is written, so `target` may be the source
// file itself and a failure leaves whatever was there before. Nothing when
// `target` holds the converted font.
[[nodiscard]] std::optional<ConvertFailure> convert_font(const FontSource& source,
                                                         const QString& target, Container format);

}  // namespace glyphkiln
