/*
 * Turns code points into UTF-8 and into "U+" notation. character_text joins the two, leaving the
 * character itself out for types that would not show alone.
 */
#include "plan_text.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstdio>

namespace glyphkiln {

std::string utf8_of(std::u32string_view text) {
  std::string out;
  const auto byte = [](std::uint32_t value) { return static_cast<char>(static_cast<std::uint8_t>(value)); };
  for (const char32_t c : text) {
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80) {
      out += byte(u);
    } else if (u < 0x800) {
      // U+00AB becomes C2 AB: its top bits, 0x2, go into the lead byte and its low six, 0x2B, into
      // the second.
      out += {byte(0xC0 | u >> 6), byte(0x80 | (u & 0x3F))};
    } else if (u < 0x10000) {
      out += {byte(0xE0 | u >> 12), byte(0x80 | (u >> 6 & 0x3F)), byte(0x80 | (u & 0x3F))};
    } else {
      out += {byte(0xF0 | u >> 18), byte(0x80 | (u >> 12 & 0x3F)), byte(0x80 | (u >> 6 & 0x3F)),
              byte(0x80 | (u & 0x3F))};
    }
  }
  return out;
}

std::string code_point_text(char32_t c) {
  char text[16];
  // At least four digits, more when needed: U+1F600 keeps all five.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::string character_text(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  if (type == U_NON_SPACING_MARK || type == U_CONTROL_CHAR || type == U_FORMAT_CHAR) return code_point_text(c);
  return code_point_text(c) + ' ' + utf8_of({&c, 1});
}

}  // namespace glyphkiln
