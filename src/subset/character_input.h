#pragma once
// The characters a command line gives, as glyphkiln-subset and
// glyphkiln-kit both take them: UTF-8 text (--text, --text-file) or a list
// of code points (--unicodes).

#include <optional>
#include <string>
#include <string_view>

namespace glyphkiln::subset {

// UTF-8 to code points; nothing when the bytes are not UTF-8, a sequence
// cut short at the end included.
std::optional<std::u32string> decode_characters(std::string_view utf8);

// "41,61-7A U+00E9": hexadecimal code points and ranges, with or without
// "U+", separated by commas or white space, as hb-subset takes --unicodes.
std::optional<std::u32string> decode_unicodes(std::string_view list);

}  // namespace glyphkiln::subset
