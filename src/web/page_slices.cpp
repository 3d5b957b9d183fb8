/*
 * Works out which of a kit's slices a page's text makes a browser load and draw with. Text is
 * split by ICU into grapheme clusters and each cluster is composed to NFC, since a slice may
 * declare either form. serving_slice names the slice that draws one cluster, while page_slices
 * walks the same last-to-first order over a whole text and also marks the slices tried on the way.
 * Declared code points must be ascending, because they are looked up by binary search.
 */
#include "page_slices.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace glyphkiln {
namespace {

bool counts(char32_t c) { return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

bool declares(std::u32string_view declared, char32_t c) {
  return std::binary_search(declared.begin(), declared.end(), c);
}

// Ignorable characters pass without a lookup, so a cluster made of nothing else counts as declared
// by any slice, even an empty one.
bool declares_all(std::u32string_view declared, std::u32string_view cluster) {
  return std::all_of(cluster.begin(), cluster.end(),
                     [&](char32_t c) { return !counts(c) || declares(declared, c); });
}

bool declares_any(std::u32string_view declared, std::u32string_view cluster) {
  return std::any_of(cluster.begin(), cluster.end(), [&](char32_t c) { return declares(declared, c); });
}

std::u32string utf32_of(const icu::UnicodeString& text) {
  std::u32string out;
  // moveIndex32 steps a whole code point, so a surrogate pair gives one character, not two halves.
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1))
    out += static_cast<char32_t>(text.char32At(i));
  return out;
}

icu::UnicodeString utf16_of(std::u32string_view text) {
  return icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()),
                                       static_cast<int32_t>(text.size()));
}

// The cluster composed, as the shaper composes a base and its marks where
// the face has the composite; the cluster itself where nothing composes.
std::u32string composed(std::u32string_view cluster) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::u32string(cluster);
  const icu::UnicodeString normal = nfc->normalize(utf16_of(cluster), status);
  return U_FAILURE(status) ? std::u32string(cluster) : utf32_of(normal);
}

// An e followed by U+0301 is covered by a slice that declares both, or by one that declares just
// U+00E9, its composed form.
bool covers(std::u32string_view declared, std::u32string_view cluster, const std::u32string& composed_form) {
  return declares_all(declared, cluster) || declares_all(declared, composed_form);
}

}  // namespace

std::vector<std::u32string> text_clusters(std::u32string_view text) {
  std::vector<std::u32string> clusters;
  const icu::UnicodeString utf16 = utf16_of(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    for (char32_t c : text) clusters.emplace_back(1, c);
    return clusters;
  }
  // The iterator refers to utf16 without copying it, so the string must outlive the loop below.
  breaks->setText(utf16);
  for (int32_t start = breaks->first(), end = breaks->next(); end != icu::BreakIterator::DONE;
       start = end, end = breaks->next())
    clusters.push_back(utf32_of(utf16.tempSubStringBetween(start, end)));
  return clusters;
}

std::optional<std::size_t> serving_slice(std::span<const std::u32string_view> declared,
                                         std::u32string_view cluster) {
  const std::u32string composed_form = composed(cluster);
  for (std::size_t k = declared.size(); k-- > 0;) {
    if (covers(declared[k], cluster, composed_form)) return k;
  }
  return std::nullopt;
}

PageClusters page_clusters(std::u32string_view text) {
  PageClusters page;
  page.clusters = text_clusters(text);
  std::sort(page.clusters.begin(), page.clusters.end());
  page.clusters.erase(std::unique(page.clusters.begin(), page.clusters.end()), page.clusters.end());
  // Composed after the duplicates are gone, so that composed[i] belongs to clusters[i];
  // page_slices reads the two by one index.
  for (const std::u32string& cluster : page.clusters) page.composed.push_back(composed(cluster));
  return page;
}

PageSlices page_slices(std::span<const std::u32string_view> declared, const PageClusters& text) {
  PageSlices page;
  page.loaded.assign(declared.size(), false);
  for (std::size_t c = 0; c < text.clusters.size(); ++c) {
    const std::u32string& cluster = text.clusters[c];
    const std::u32string& composed_form = text.composed[c];
    bool served = false;
    // With slices {e} and {U+0301} in rule order, e plus U+0301 marks the second, which holds the
    // mark but not the e, then the first, and ends unserved. Had the second declared e as well,
    // the loop would stop there and leave the first unloaded.
    for (std::size_t k = declared.size(); k-- > 0 && !served;) {
      if (!declares_any(declared[k], cluster) && !declares_any(declared[k], composed_form)) continue;
      page.loaded[k] = true;
      served = covers(declared[k], cluster, composed_form);
    }
    // A lone joiner that no slice declares gets here unserved too, but clusters of ignorable
    // characters alone are not listed.
    if (!served && std::any_of(cluster.begin(), cluster.end(), counts)) page.unserved.push_back(cluster);
  }
  return page;
}

PageSlices page_slices(std::span<const std::u32string_view> declared, std::u32string_view text) {
  return page_slices(declared, page_clusters(text));
}

}  // namespace glyphkiln
