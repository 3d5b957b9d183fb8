#include "han_frequency.h"

#include <unicode/ucnv.h>
#include <unicode/uscript.h>

#include <array>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "byte_io.h"
#include "han_order_data.h"  // generated in the build folder
#include "tables.h"

namespace glyphkiln {
namespace {

// --- the face's region ---------------------------------------------------------

std::optional<HanRegion> region_of_word(const std::u16string& word) {
  // The suffixes CJK families are published with ("Noto Sans CJK SC",
  // "Source Han Serif K", "Droid Sans Japanese").
  static const std::array<std::pair<std::u16string_view, HanRegion>, 12> kWords{{
      {u"SC", HanRegion::Simplified},  {u"CN", HanRegion::Simplified},
      {u"GB", HanRegion::Simplified},  {u"TC", HanRegion::Traditional},
      {u"TW", HanRegion::Traditional}, {u"HK", HanRegion::Traditional},
      {u"JP", HanRegion::Japanese},    {u"Japanese", HanRegion::Japanese},
      {u"KR", HanRegion::Korean},      {u"K", HanRegion::Korean},
      {u"Korean", HanRegion::Korean},  {u"Chinese", HanRegion::Simplified},
  }};
  for (const auto& [text, region] : kWords) {
    if (word == text) return region;
  }
  return std::nullopt;
}

std::optional<HanRegion> region_of_names(const NameTable& names) {
  for (const NameEntry& entry : names.entries()) {
    // Family, full and typographic family names.
    if (entry.name_id != 1 && entry.name_id != 4 && entry.name_id != 16) continue;
    const std::u16string text = names.record(entry).text;
    std::u16string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      const bool end = i == text.size() || text[i] == u' ' || text[i] == u'-';
      if (!end) {
        word += text[i];
        continue;
      }
      if (auto region = region_of_word(word)) return region;
      word.clear();
    }
  }
  return std::nullopt;
}

std::optional<HanRegion> region_of_languages(const NameTable& names) {
  for (const NameEntry& entry : names.entries()) {
    if (entry.platform_id != 3) continue;
    switch (entry.language_id) {  // Windows LCIDs (OpenType 'name')
      case 0x0804: case 0x1004: return HanRegion::Simplified;       // China, Singapore
      case 0x0404: case 0x0C04: case 0x1404: return HanRegion::Traditional;  // Taiwan, HK, Macao
      case 0x0411: return HanRegion::Japanese;
      case 0x0412: return HanRegion::Korean;
      default: break;
    }
  }
  return std::nullopt;
}

// ulCodePageRange1 (OS/2 version 1 on): bit 17 JIS, 18 GB 2312, 19 Korean
// Wansung, 20 Big5, 21 Korean Johab. Pan-CJK fonts set several, so only a
// single region decides.
std::optional<HanRegion> region_of_code_pages(Bytes os2) {
  Reader reader(os2);
  std::uint32_t pages = 0;
  if (!reader.seek(78) || !reader.read(pages)) return std::nullopt;
  const bool jis = pages >> 17 & 1u, gb = pages >> 18 & 1u, big5 = pages >> 20 & 1u;
  const bool korean = (pages >> 19 & 1u) || (pages >> 21 & 1u);
  if (jis + gb + big5 + korean != 1) return std::nullopt;
  return jis ? HanRegion::Japanese
             : gb ? HanRegion::Simplified
                  : big5 ? HanRegion::Traditional : HanRegion::Korean;
}

// --- repertoires of the legacy sets --------------------------------------------

struct DoubleByteRange {
  std::uint8_t first_lead, last_lead, first_trail, last_trail;
};

// The characters a double-byte converter gives for every lead and trail byte
// in `range`, in the set's own order (rows, then cells), keeping those for
// which `wanted` holds.
template <typename Wanted>
void append_repertoire(const char* converter_name, std::span<const DoubleByteRange> ranges,
                       Wanted wanted, std::vector<char32_t>& out) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(converter_name, &status);
  if (U_FAILURE(status)) return;  // an ICU built without it: code point order takes over
  for (const DoubleByteRange& range : ranges) {
    for (int lead = range.first_lead; lead <= range.last_lead; ++lead) {
      for (int trail = range.first_trail; trail <= range.last_trail; ++trail) {
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar unit[4];
        status = U_ZERO_ERROR;
        const int32_t length = ucnv_toUChars(converter, unit, 4, bytes, 2, &status);
        // Only BMP characters are wanted; unmapped cells give U+FFFD or SUB.
        if (U_SUCCESS(status) && length == 1 && wanted(char32_t{unit[0]})) out.push_back(unit[0]);
      }
    }
  }
  ucnv_close(converter);
}

bool is_han(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN;
}

bool is_hangul_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

// Level 1 of each set is its everyday characters, level 2 the rest.
void append_legacy_han(HanRegion region, std::vector<char32_t>& out) {
  // EUC-CN rows 16-55 and 56-87; EUC-JP (JIS X 0208) rows 16-47 and 48-84;
  // Big5 0xA440-0xC67E and 0xC940-0xF9D5; EUC-KR hanja rows 0xCA-0xFD.
  static constexpr DoubleByteRange kGb[] = {{0xB0, 0xD7, 0xA1, 0xFE}, {0xD8, 0xF7, 0xA1, 0xFE}};
  static constexpr DoubleByteRange kJis[] = {{0xB0, 0xCF, 0xA1, 0xFE}, {0xD0, 0xF4, 0xA1, 0xFE}};
  static constexpr DoubleByteRange kBig5[] = {
      {0xA4, 0xC6, 0x40, 0x7E}, {0xA4, 0xC6, 0xA1, 0xFE},
      {0xC9, 0xF9, 0x40, 0x7E}, {0xC9, 0xF9, 0xA1, 0xFE}};
  static constexpr DoubleByteRange kKsHanja[] = {{0xCA, 0xFD, 0xA1, 0xFE}};
  switch (region) {
    case HanRegion::Simplified: append_repertoire("EUC-CN", kGb, is_han, out); break;
    case HanRegion::Traditional: append_repertoire("Big5", kBig5, is_han, out); break;
    case HanRegion::Japanese: append_repertoire("EUC-JP", kJis, is_han, out); break;
    case HanRegion::Korean: append_repertoire("EUC-KR", kKsHanja, is_han, out); break;
  }
}

std::span<const char32_t> unihan_order(HanRegion region) {
  switch (region) {
    case HanRegion::Simplified: return han_order_data::kSimplified;
    case HanRegion::Traditional: return han_order_data::kTraditional;
    case HanRegion::Japanese: return han_order_data::kJapanese;
    case HanRegion::Korean: return han_order_data::kKorean;
  }
  return {};
}

std::vector<char32_t> make_han_order(HanRegion region) {
  std::vector<char32_t> candidates(unihan_order(region).begin(), unihan_order(region).end());
  append_legacy_han(region, candidates);
  std::vector<char32_t> order;
  std::unordered_set<char32_t> seen;
  for (char32_t c : candidates) {
    if (seen.insert(c).second) order.push_back(c);
  }
  return order;
}

}  // namespace

HanRegion detect_han_region(const subset::SourceFont& source) {
  if (auto name = source.directory.table(source.sfnt, tag("name"))) {
    if (auto records = NameTable::read(*name)) {
      if (auto region = region_of_names(*records)) return *region;
      if (auto region = region_of_languages(*records)) return *region;
    }
  }
  if (auto os2 = source.directory.table(source.sfnt, tag("OS/2"))) {
    if (auto region = region_of_code_pages(*os2)) return *region;
  }
  return HanRegion::Simplified;
}

const char* han_region_name(HanRegion region) {
  switch (region) {
    case HanRegion::Simplified: return "simplified Chinese";
    case HanRegion::Traditional: return "traditional Chinese";
    case HanRegion::Japanese: return "Japanese";
    case HanRegion::Korean: return "Korean";
  }
  return "";
}

const std::vector<char32_t>& han_order(HanRegion region) {
  static std::array<std::once_flag, 4> once;
  static std::array<std::vector<char32_t>, 4> orders;
  const auto index = static_cast<std::size_t>(region);
  std::call_once(once[index], [&] { orders[index] = make_han_order(region); });
  return orders[index];
}

const std::vector<char32_t>& hangul_order() {
  static const std::vector<char32_t> order = [] {
    static constexpr DoubleByteRange kKsHangul[] = {{0xB0, 0xC8, 0xA1, 0xFE}};
    std::vector<char32_t> syllables;
    append_repertoire("EUC-KR", kKsHangul, is_hangul_syllable, syllables);
    return syllables;
  }();
  return order;
}

}  // namespace glyphkiln
