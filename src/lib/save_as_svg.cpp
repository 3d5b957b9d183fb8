/*
 * Builds a glyph's SVG text from its font's metrics and outline; both public functions share one
 * builder and differ in where the font comes from.
 */
#include "save_as_svg.h"

#include <charconv>

namespace glyphkiln {
namespace {

void append_int(std::string& out, long value) {
  // A 64-bit long needs at most 20 characters, sign included, so the conversion cannot run out of
  // room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

std::string document(const Font& font, std::uint32_t glyph) {
  long ascender = font.hhea().ascent;
  long descender = font.hhea().descent;
  if (font.os2() && font.os2()->typo) {
    ascender = font.os2()->typo->ascender;
    descender = font.os2()->typo->descender;
  }
  std::string out;
  out.reserve(256);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 ";
  // The flip below puts the ascender at negative y: ascender 800 and descender -200 give top -800
  // and height 1000.
  append_int(out, -ascender);
  out += ' ';
  append_int(out, font.advance_width(glyph));
  out += ' ';
  append_int(out, ascender - descender);  // in long: 30000 - -30000 does not wrap
  out += "\">\n    <g transform=\"scale(1, -1)\">\n        <path d=\"";
  font.append_path_data(glyph, out);
  out += "\"/>\n    </g>\n</svg>\n";
  return out;
}

}  // namespace

// The handle must hold a font.
std::string glyph_svg_document(const GlyphHandle& glyph) {
  return document(*glyph.font, glyph.id);
}

Result<QString> save_as_svg(const QString& font_path, const GlyphHandle& glyph) {
  if (glyph.font && glyph.font->source_path() == font_path)
    return QString::fromStdString(glyph_svg_document(glyph));
  auto font = Font::open(font_path);
  if (!font) return Failure{font.reason()};
  // Ids count from 0, and this one may come from another font, so it is checked before use.
  if (glyph.id >= (*font)->glyph_count())
    return Failure{"the font has no glyph " + std::to_string(glyph.id)};
  return QString::fromStdString(document(**font, glyph.id));
}

}  // namespace glyphkiln
