#pragma once
// Readers for the few tables the product reads itself. Each takes the table's
// bytes and either gives its fields or says which field is wrong.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "byte_io.h"
#include "result.h"

namespace glyphkiln {

// --- cmap --------------------------------------------------------------------

// One code point and the glyph it maps to.
struct CodePointMapping {
  char32_t code_point = 0;
  std::uint32_t glyph = 0;
  friend bool operator==(const CodePointMapping&, const CodePointMapping&) = default;
};

// The preferred Unicode map, sorted by code point, each code point once, no
// mapping to glyph 0, no code point above U+10FFFF.
using UnicodeMap = std::vector<CodePointMapping>;

// Picks the Unicode subtable in the order (3,10), (0,6), (0,4), (3,1), (0,3),
// (0,2), (0,1), (0,0) among formats 0, 4, 6, 12 and 13. Never the (3,0) symbol
// subtable: a font with no Unicode subtable gives an empty map. A subtable
// that is damaged is skipped for the next one in the order.
Result<UnicodeMap> read_cmap(Bytes cmap, std::uint32_t glyph_count);

// A symbol-encoded font: a (3,0) subtable and none of the Unicode ones above.
// Such a font maps its 8-bit codes at U+F020-F0FF, and HarfBuzz, like
// Windows, looks a text's U+0000-00FF up there (OpenType, "Recommendations
// for OpenType Fonts", non-standard symbol fonts).
bool symbol_encoded(Bytes cmap);

// --- name --------------------------------------------------------------------

struct NameRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  // Decoded from UTF-16BE for Unicode and Windows records (each unit that is
  // not part of a valid sequence becomes U+FFFD); other platforms' bytes are
  // kept as Latin-1 units, since no caller reads them as text.
  std::u16string text;
};

// Records in stored order. A record whose string lies outside the table is
// dropped; a damaged header refuses the table.
Result<std::vector<NameRecord>> read_name(Bytes name);

inline constexpr std::uint16_t kFullNameId = 4;
inline constexpr std::uint16_t kPostScriptNameId = 6;

// The record of `name_id` a reader in any language can use, or nullptr:
// Windows Unicode in US English first (every font made for Windows has it),
// then Windows Unicode in another language, then the Unicode platform, then
// Mac Roman in English. Records with no text are passed over.
const NameRecord* preferred_name(const std::vector<NameRecord>& records, std::uint16_t name_id);

// Decodes UTF-16BE; a lone surrogate or a trailing odd byte becomes U+FFFD.
std::u16string decode_utf16be(Bytes bytes);

// --- OS/2 and hhea -----------------------------------------------------------

// The OS/2 fields the product reads. The table has grown with its versions
// and old tools wrote short ones (version 0 as Apple first described it is 68
// bytes and ends before the typo metrics), so each group is there when the
// table's length covers it.
struct Os2Metrics {
  struct Typo {
    std::int16_t ascender = 0;   // sTypoAscender
    std::int16_t descender = 0;  // sTypoDescender
  };
  struct Win {
    std::uint16_t ascent = 0;   // usWinAscent
    std::uint16_t descent = 0;  // usWinDescent
  };
  std::uint16_t weight_class = 0;  // usWeightClass
  std::uint16_t width_class = 0;   // usWidthClass; 0 where the table ends before it
  std::uint16_t fs_selection = 0;  // fsSelection; 0 where the table ends before it
  std::optional<Typo> typo;
  std::optional<Win> win;
};
// Refuses only a table too short to hold usWeightClass.
Result<Os2Metrics> read_os2(Bytes os2);

struct HheaMetrics {
  std::int16_t ascent = 0;
  std::int16_t descent = 0;
  std::int16_t line_gap = 0;
  std::uint16_t number_of_h_metrics = 0;
};
Result<HheaMetrics> read_hhea(Bytes hhea);

}  // namespace glyphkiln
