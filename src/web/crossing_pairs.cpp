#include "crossing_pairs.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <set>

#include "cluster_cover.h"
#include "harfbuzz_holders.h"
#include "slice_interactions.h"

namespace glyphkiln {
namespace {

// A slice's letters shaped against each other slice, spread over it: a
// font kerns by classes (round, straight, diagonal letters), which a few
// dozen letters meet.
constexpr std::size_t kLetters = 32;
// The characters of the other slice beside them, at most.
constexpr std::size_t kPartners = 96;
constexpr std::size_t kExamples = 3;

struct SliceChars {
  std::vector<std::size_t> letters, others;  // indices into the mapped characters
  std::set<UScriptCode> scripts;
};

}  // namespace

std::vector<GivenUpPairs> crossing_pairs(hb_face_t* face, SliceShaper& shaper, const MappedChars& mapped,
                                         const std::vector<PlannedSlice>& slices, std::size_t frequency_from) {
  std::vector<GivenUpPairs> given_up;
  const std::vector<subset::SetPtr> lookups = relating_lookups(face);
  if (lookups.empty() || slices.size() < 2) return given_up;
  std::vector<SliceChars> chars(slices.size());
  for (std::size_t s = 0; s < slices.size(); ++s) {
    for (char32_t c : slices[s].code_points) {
      const auto found = mapped.index_of(c);
      if (!found) continue;
      const std::size_t index = *found;
      if (is_script_letter(c)) {
        chars[s].letters.push_back(index);
        chars[s].scripts.insert(script_of(c));
      } else if (!is_mark(c) && !joins_cluster(c)) {
        // What joins a cluster is declared where it is needed, whole
        // (cluster_cover.h); a script's own marks follow its own letters.
        chars[s].others.push_back(index);
      }
    }
  }
  PairTester tester(face, shaper, mapped.chars);
  const auto in_lookup = [&](const std::vector<const hb_set_t*>& holding, std::size_t index) {
    return std::any_of(holding.begin(), holding.end(),
                       [&](const hb_set_t* l) { return hb_set_has(l, mapped.glyphs[index]); });
  };
  for (std::size_t s = 0; s < slices.size() && !shaper.spent(); ++s) {
    const std::vector<std::size_t> letters = spread_sample(chars[s].letters, kLetters);
    if (letters.empty()) continue;
    // The lookups that hold some of these letters.
    std::vector<const hb_set_t*> holding;
    for (const subset::SetPtr& lookup : lookups) {
      if (std::any_of(letters.begin(), letters.end(),
                      [&](std::size_t i) { return hb_set_has(lookup.get(), mapped.glyphs[i]); }))
        holding.push_back(lookup.get());
    }
    shaper.charge(lookups.size() * letters.size());
    if (holding.empty()) continue;
    for (std::size_t t = 0; t < slices.size() && !shaper.spent(); ++t) {
      if (t == s || (s >= frequency_from && t >= frequency_from)) continue;
      std::vector<std::size_t> candidates;
      for (std::size_t index : chars[t].others)
        if (in_lookup(holding, index)) candidates.push_back(index);
      for (std::size_t index : chars[t].letters)
        if (chars[s].scripts.count(script_of(mapped.chars[index])) && in_lookup(holding, index))
          candidates.push_back(index);
      shaper.charge((chars[t].others.size() + chars[t].letters.size()) * holding.size());
      const std::vector<std::size_t> partners = spread_sample(candidates, kPartners);
      if (partners.empty()) continue;
      GivenUpPairs found{slices[s].label, slices[t].label, 0, 0, {}};
      for (std::size_t letter : letters) {
        if (shaper.spent()) break;
        const std::vector<std::size_t> set_together = tester.interacting(letter, partners);
        found.tested += partners.size();
        found.pairs += set_together.size();
        for (std::size_t partner : set_together) {
          if (found.examples.size() == kExamples) break;
          found.examples.push_back({mapped.chars[letter], mapped.chars[partner]});
        }
      }
      if (found.pairs > 0) given_up.push_back(std::move(found));
    }
  }
  return given_up;
}

}  // namespace glyphkiln
