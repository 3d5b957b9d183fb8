#include "language_cover.h"

#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "page_slices.h"

namespace glyphkiln {
namespace {

struct UsetClose {
  void operator()(USet* set) const { uset_close(set); }
};
struct LocaleDataClose {
  void operator()(ULocaleData* data) const { ulocdata_close(data); }
};

// A language's letters as the units of text a page of it holds: single
// characters, and the strings of letters its exemplar set spells with
// several ("ch", a letter with a combining mark). ICU lists lower case;
// with `both_cases`, their capitals too.
std::vector<std::u32string> exemplar_units(const char* language, bool both_cases) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<ULocaleData, LocaleDataClose> data(ulocdata_open(language, &status));
  if (U_FAILURE(status) || !data) return {};
  ulocdata_setNoSubstitute(data.get(), true);
  std::unique_ptr<USet, UsetClose> set(
      ulocdata_getExemplarSet(data.get(), nullptr, both_cases ? USET_ADD_CASE_MAPPINGS : 0,
                              ULOCDATA_ES_STANDARD, &status));
  if (U_FAILURE(status) || !set) return {};
  std::vector<std::u32string> units;
  const int32_t items = uset_getItemCount(set.get());
  for (int32_t k = 0; k < items; ++k) {
    UChar32 start = 0, end = 0;
    UChar text[64];
    UErrorCode item_status = U_ZERO_ERROR;
    const int32_t length = uset_getItem(set.get(), k, &start, &end, text, 64, &item_status);
    if (U_FAILURE(item_status)) continue;
    if (length == 0) {
      for (UChar32 c = start; c <= end; ++c) units.emplace_back(1, static_cast<char32_t>(c));
      continue;
    }
    const icu::UnicodeString string(text, std::min<int32_t>(length, 64));
    std::u32string unit;
    for (int32_t i = 0; i < string.length(); i = string.moveIndex32(i, 1))
      unit += static_cast<char32_t>(string.char32At(i));
    units.push_back(std::move(unit));
  }
  return units;
}

struct Language {
  std::string code;
  PageClusters page;  // of its letters, a space between each two units
};

// ICU's languages (of its locales, without regions or scripts) and their
// pages, read once.
const std::vector<Language>& icu_languages() {
  static const std::vector<Language> languages = [] {
    std::set<std::string> codes;
    for (int32_t k = 0; k < uloc_countAvailable(); ++k) {
      char language[ULOC_LANG_CAPACITY] = {};
      UErrorCode status = U_ZERO_ERROR;
      uloc_getLanguage(uloc_getAvailable(k), language, ULOC_LANG_CAPACITY, &status);
      if (U_SUCCESS(status) && language[0] != '\0') codes.insert(language);
    }
    std::vector<Language> found;
    for (const std::string& code : codes) {
      // Lower case, as ICU lists them: a capital that only all-capital text
      // needs (the Ÿ of French) would send a language to a larger slice.
      const std::vector<std::u32string> units = exemplar_units(code.c_str(), false);
      if (units.empty()) continue;
      std::u32string page;
      for (const std::u32string& unit : units) {
        if (!page.empty()) page += U' ';
        page += unit;
      }
      found.push_back({code, page_clusters(page)});
    }
    return found;
  }();
  return languages;
}

}  // namespace

std::u32string exemplar_characters(const char* language) {
  std::u32string chars;
  for (const std::u32string& unit : exemplar_units(language, true)) chars += unit;
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}

std::string language_name(const std::string& code) {
  UChar name[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayLanguage(code.c_str(), "en", name, 128, &status);
  if (U_FAILURE(status) || length <= 0 || length >= 128) return code;
  std::string utf8;
  icu::UnicodeString(name, length).toUTF8String(utf8);
  return utf8;
}

std::size_t languages_checked() { return icu_languages().size(); }

std::vector<LanguageCover> cover_languages(const std::vector<PlannedSlice>& slices) {
  std::vector<std::u32string_view> declared;
  for (const PlannedSlice& slice : slices) declared.emplace_back(slice.code_points);
  // What any slice declares: most languages have letters no slice
  // declares, and are passed over at once.
  std::u32string any;
  for (const PlannedSlice& slice : slices) any += slice.code_points;
  std::sort(any.begin(), any.end());
  const auto declared_somewhere = [&any](const std::u32string& cluster) {
    return std::all_of(cluster.begin(), cluster.end(),
                       [&any](char32_t c) { return std::binary_search(any.begin(), any.end(), c); });
  };
  std::map<std::vector<bool>, std::vector<std::string>> by_slices;
  for (const Language& language : icu_languages()) {
    const PageClusters& letters = language.page;
    bool drawable = true;
    for (std::size_t k = 0; k < letters.clusters.size() && drawable; ++k)
      drawable = declared_somewhere(letters.clusters[k]) || declared_somewhere(letters.composed[k]);
    if (!drawable) continue;
    const PageSlices page = page_slices(declared, letters);
    if (page.unserved.empty()) by_slices[page.loaded].push_back(language.code);
  }
  std::vector<LanguageCover> covers;
  for (auto& [loaded, codes] : by_slices) {
    LanguageCover cover;
    for (std::size_t s = 0; s < loaded.size(); ++s) {
      if (loaded[s]) cover.slices.push_back(slices[s].label);
    }
    cover.languages = std::move(codes);
    covers.push_back(std::move(cover));
  }
  // Fewest slices first: the basic slice's languages lead.
  std::stable_sort(covers.begin(), covers.end(), [](const LanguageCover& a, const LanguageCover& b) {
    return a.slices.size() < b.slices.size();
  });
  return covers;
}

}  // namespace glyphkiln
