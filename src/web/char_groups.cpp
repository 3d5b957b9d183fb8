#include "char_groups.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "harfbuzz_holders.h"
#include "language_cover.h"

namespace glyphkiln {
namespace {

constexpr char32_t kDong = 0x20AB;  // the Vietnamese currency sign

// Vietnamese letters outside the basic cut (ă đ ơ ư ĩ ũ and the letters
// with tone marks), from the language's letters as ICU knows them: with
// them a Vietnamese page needs the basic slice and this one.
bool is_vietnamese_letter(char32_t c) {
  static const std::u32string letters = [] {
    std::u32string found = exemplar_characters("vi");
    std::erase_if(found, is_latin_basic);
    return found;
  }();
  return std::binary_search(letters.begin(), letters.end(), c);
}

bool is_cjk_script(UScriptCode script) {
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         script == USCRIPT_KATAKANA_OR_HIRAGANA || script == USCRIPT_HANGUL ||
         script == USCRIPT_BOPOMOFO;
}

// The blocks whose shared characters (punctuation, spaces, fullwidth and
// enclosed forms) belong to CJK text.
bool is_cjk_block(UBlockCode block) {
  switch (block) {
    case UBLOCK_CJK_SYMBOLS_AND_PUNCTUATION: case UBLOCK_HALFWIDTH_AND_FULLWIDTH_FORMS:
    case UBLOCK_ENCLOSED_CJK_LETTERS_AND_MONTHS: case UBLOCK_CJK_COMPATIBILITY:
    case UBLOCK_CJK_COMPATIBILITY_FORMS: case UBLOCK_VERTICAL_FORMS: case UBLOCK_KANBUN:
    case UBLOCK_IDEOGRAPHIC_DESCRIPTION_CHARACTERS: case UBLOCK_CJK_STROKES:
    case UBLOCK_ENCLOSED_IDEOGRAPHIC_SUPPLEMENT: case UBLOCK_SMALL_FORM_VARIANTS:
      return true;
    default:
      return false;
  }
}

// The group of a script's letters.
std::string script_label(UScriptCode script, UBlockCode block, bool cjk_together) {
  if (is_cjk_script(script) && cjk_together) return std::string(kCjk);
  switch (script) {
    case USCRIPT_LATIN: return std::string(kLatinExtended);  // the basic cut and Vietnamese are placed first
    case USCRIPT_CYRILLIC: return block == UBLOCK_CYRILLIC ? "cyrillic" : "cyrillic-ext";
    case USCRIPT_GREEK: return block == UBLOCK_GREEK ? "greek" : "greek-ext";
    case USCRIPT_HAN: return "han";
    case USCRIPT_HIRAGANA: case USCRIPT_KATAKANA: case USCRIPT_KATAKANA_OR_HIRAGANA: return "kana";
    default: break;
  }
  std::string label = uscript_getName(script);  // "Arabic", "Old_Italic"
  for (char& ch : label) ch = ch == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return label;
}

// The base group of a script (its letters in their main block); for
// Latin, the extended group: the basic one is a fixed cut.
std::string base_label(UScriptCode script, bool cjk_together) {
  switch (script) {
    case USCRIPT_LATIN: return std::string(kLatinExtended);
    case USCRIPT_CYRILLIC: return "cyrillic";
    case USCRIPT_GREEK: return "greek";
    default: return script_label(script, UBLOCK_NO_BLOCK, cjk_together);
  }
}

// --- script groups --------------------------------------------------------------------

class Grouping {
 public:
  Grouping(const MappedChars& mapped, bool cjk_together) : cjk_together_(cjk_together) {
    groups_.chars = mapped.chars;
    groups_.glyphs = mapped.glyphs;
    const std::size_t n = mapped.chars.size();
    groups_.group.assign(n, 0);
    groups_.movable.assign(n, 0);
    std::vector<std::uint8_t> placed(n, 0);
    for (std::size_t i = 0; i < n; ++i) placed[i] = place_latin_cut(i) || place_letter(i);
    for (std::size_t i = 0; i < n; ++i) {
      if (!placed[i]) place_shared(i);
    }
  }

  CharGroups& groups() { return groups_; }
  std::size_t size_of(const std::string& label) const {
    auto it = index_.find(label);
    return it == index_.end() ? 0 : sizes_[it->second];
  }

 private:
  std::uint16_t index_of(const std::string& label) {
    auto [it, fresh] = index_.try_emplace(label, static_cast<std::uint16_t>(groups_.labels.size()));
    if (fresh) {
      groups_.labels.push_back(label);
      sizes_.push_back(0);
    }
    return it->second;
  }
  void put(std::size_t i, const std::string& label, bool movable) {
    groups_.group[i] = index_of(label);
    groups_.movable[i] = movable;
    ++sizes_[groups_.group[i]];
  }

  // The basic Latin cut, whatever each character is, and the Vietnamese
  // letters: fixed groups the interaction check leaves alone.
  bool place_latin_cut(std::size_t i) {
    const char32_t c = groups_.chars[i];
    if (is_latin_basic(c)) {
      put(i, std::string(kLatin), false);
      return true;
    }
    if (c == kDong || is_vietnamese_letter(c)) {
      put(i, "vietnamese", false);
      return true;
    }
    return false;
  }

  bool place_letter(std::size_t i) {
    const char32_t c = groups_.chars[i];
    const UScriptCode script = script_of(c);
    // Fullwidth Latin letters and the like are set in CJK text.
    if (has_no_script(script) || (is_cjk_block(block_of(c)) && !is_cjk_script(script))) return false;
    put(i, script_label(script, block_of(c), cjk_together_), false);
    return true;
  }

  // Punctuation, digits, symbols and marks: with the script their Unicode
  // script extensions name (the largest such group of the face), in the
  // group their block serves, else among the symbols. The interaction check
  // may move them later.
  void place_shared(std::size_t i) {
    const char32_t c = groups_.chars[i];
    const UBlockCode block = block_of(c);
    if (block == UBLOCK_COMBINING_DIACRITICAL_MARKS) {
      // The combining accents follow Latin letters in decomposed text; fonts
      // that leave their placement to the shaper's fallback move them beside
      // any base at all (a CJK face beside its ideographs), which text never
      // asks for. The basic slice declares those the font attaches to its
      // letters as well (cluster_cover.h).
      put(i, std::string(kLatinExtended), false);
      return;
    }
    if (is_cjk_block(block)) {
      if (std::string cjk = largest_cjk_group(); !cjk.empty()) {
        put(i, cjk, true);
        return;
      }
    }
    std::string best;
    std::vector<std::uint16_t> only_to;
    UScriptCode extensions[32];
    UErrorCode status = U_ZERO_ERROR;
    const int count = uscript_getScriptExtensions(static_cast<UChar32>(c), extensions, 32, &status);
    for (int k = 0; U_SUCCESS(status) && k < count; ++k) {
      if (has_no_script(extensions[k])) continue;
      const std::string label = base_label(extensions[k], cjk_together_);
      if (size_of(label) == 0) continue;
      only_to.push_back(index_of(label));
      if (size_of(label) > size_of(best)) best = label;
    }
    if (!only_to.empty()) groups_.only_to.emplace(i, std::move(only_to));
    if (best.empty() && block == UBLOCK_CURRENCY_SYMBOLS) best = std::string(kLatinExtended);
    if (best.empty()) best = std::string(kSymbols);
    put(i, best, true);
  }

  std::string largest_cjk_group() const {
    std::string best;
    for (const char* label : {"cjk", "han", "kana", "hangul", "bopomofo"}) {
      if (size_of(label) > size_of(best)) best = label;
    }
    return best;
  }

  bool cjk_together_;
  CharGroups groups_;
  std::map<std::string, std::uint16_t> index_;
  std::vector<std::size_t> sizes_;
};

// A face without Latin letters has no Latin slices for the space, the
// no-break space, the punctuation and the combining accents: they go to its
// largest group.
void fold_latin_without_letters(CharGroups& groups) {
  std::vector<std::uint8_t> latin(groups.labels.size(), 0);
  for (const std::string_view label : {kLatin, kLatinExtended, std::string_view("vietnamese")}) {
    if (const auto index = groups.index_of(label)) latin[*index] = 1;
  }
  std::vector<std::size_t> sizes(groups.labels.size(), 0);
  for (std::size_t i = 0; i < groups.chars.size(); ++i) {
    if (latin[groups.group[i]] && script_of(groups.chars[i]) == USCRIPT_LATIN) return;
    ++sizes[groups.group[i]];
  }
  for (std::size_t g = 0; g < sizes.size(); ++g) {
    if (latin[g]) sizes[g] = 0;
  }
  const auto largest = static_cast<std::uint16_t>(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
  if (sizes[largest] == 0) return;
  for (auto& g : groups.group) {
    if (latin[g]) g = largest;
  }
}

}  // namespace

MappedChars mapped_characters(const subset::SourceFont& source,
                              const std::optional<std::u32string>& wanted) {
  hb_face_t* face = source.face.get();
  const subset::SetPtr unicodes = subset::make_set();
  hb_face_collect_unicodes(face, unicodes.get());
  if (wanted) {
    const subset::SetPtr asked = subset::make_set();
    for (char32_t c : *wanted) hb_set_add(asked.get(), c);
    hb_set_intersect(unicodes.get(), asked.get());
  }
  const subset::HbFontPtr font = subset::make_font(face);
  MappedChars mapped;
  for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(unicodes.get(), &c);) {
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font.get(), c, &glyph);
    mapped.chars.push_back(static_cast<char32_t>(c));
    mapped.glyphs.push_back(glyph);
  }
  return mapped;
}

UScriptCode script_of(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  return uscript_getScript(static_cast<UChar32>(c), &status);
}

bool is_latin_basic(char32_t c) {
  static constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x0000, 0x00FF}, {0x0131, 0x0131}, {0x0152, 0x0153}, {0x02BB, 0x02BC}, {0x02C6, 0x02C6},
      {0x02DA, 0x02DA}, {0x02DC, 0x02DC}, {0x2000, 0x206F}, {0x2074, 0x2074}, {0x20AC, 0x20AC},
      {0x2122, 0x2122}, {0x2191, 0x2191}, {0x2193, 0x2193}, {0x2212, 0x2212}, {0x2215, 0x2215},
      {0xFEFF, 0xFEFF}, {0xFFFD, 0xFFFD}};
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::optional<std::size_t> MappedChars::index_of(char32_t c) const {
  const auto at = std::lower_bound(chars.begin(), chars.end(), c);
  if (at == chars.end() || *at != c) return std::nullopt;
  return static_cast<std::size_t>(at - chars.begin());
}

std::optional<std::uint16_t> CharGroups::index_of(std::string_view label) const {
  const auto found = std::find(labels.begin(), labels.end(), label);
  if (found == labels.end()) return std::nullopt;
  return static_cast<std::uint16_t>(found - labels.begin());
}

CharGroups group_by_script(const MappedChars& mapped, bool cjk_together) {
  Grouping grouping(mapped, cjk_together);
  CharGroups groups = std::move(grouping.groups());
  fold_latin_without_letters(groups);
  return groups;
}

}  // namespace glyphkiln
