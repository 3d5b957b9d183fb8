#pragma once
// How a slice plan's notes write characters: UTF-8, and code points.

#include <string>
#include <string_view>

namespace glyphkiln {

std::string utf8_of(std::u32string_view text);

// "U+00AB".
std::string code_point_text(char32_t c);

// "U+00AB «": the code point, and the character itself where it prints on
// its own (not a combining mark, a control or a format character).
std::string character_text(char32_t c);

}  // namespace glyphkiln
