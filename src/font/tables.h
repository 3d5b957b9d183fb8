#pragma once
// Readers for the few tables the product reads itself. Each takes the table's
// bytes and either gives its fields or says which field is wrong.

#include <cstddef>
#include <cstdint>
#include <memory>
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

// A record as the table lists it: its IDs and where its string lies. The
// string is decoded only when the record is asked for (NameTable::record).
struct NameEntry {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint16_t language_id = 0;
  std::uint16_t name_id = 0;
  std::size_t offset = 0;    // of the string, from the table's start
  std::uint16_t length = 0;  // of the string, in bytes
};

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

// The records of a 'name' table, read where the table lies: a record's text
// is decoded when it is asked for, and kept for the next time.
//
// Records may name overlapping strings, and every field stays valid when
// 16,000 records each name 64 KB over the same 192 KB: decoded each on its
// own, that table is a gigabyte of text. So the same string (bytes and
// encoding) is decoded once, however many records name it, as tools that
// pool a table's strings write it; and all the text decoded is at most twice
// the table's size. A UTF-16 string decodes to as many bytes as it has and a
// Latin-1 one to twice as many, so the whole text of a table whose strings do
// not overlap fits; once the bound is reached, a record not yet decoded reads
// as having no text. Safe to ask from several threads at once.
class NameTable {
 public:
  NameTable();  // a table with no records
  // Records in stored order, `name` read in place: it must outlive the
  // table. A record whose string lies outside the table is dropped; a
  // damaged header refuses the table.
  static Result<NameTable> read(Bytes name);
  NameTable(NameTable&&) noexcept;
  NameTable& operator=(NameTable&&) noexcept;
  ~NameTable();

  const std::vector<NameEntry>& entries() const { return entries_; }
  // The entry with its text; `entry` is one of entries().
  NameRecord record(const NameEntry& entry) const;
  // The text decoded so far, in bytes (two per UTF-16 unit).
  std::size_t decoded_bytes() const;

 private:
  struct Decoded;
  Bytes table_;
  std::vector<NameEntry> entries_;
  std::unique_ptr<Decoded> decoded_;
};

inline constexpr std::uint16_t kFullNameId = 4;
inline constexpr std::uint16_t kPostScriptNameId = 6;

// The record of `name_id` a reader in any language can use, or nothing:
// Windows Unicode in US English first (every font made for Windows has it),
// then Windows Unicode in another language, then the Unicode platform, then
// Mac Roman in English. Records with no text are passed over. Only the
// record chosen is decoded.
std::optional<NameRecord> preferred_name(const NameTable& names, std::uint16_t name_id);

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
