#include "site_lead.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace glyphkiln {
namespace {

// What one more file costs a page, in bytes, beside the slice's own frame:
// about what a round trip would bring on a slow mobile connection (150 ms
// at 1.6 Mbit/s). Below it, the five pages of the manual pages' site load
// up to six slices each for a few kilobytes less; at it, one to three.
constexpr double kRequestBytes = 30'000;

// The pairwise merge looks at every two groups; a site of many pages can
// have as many groups as characters, which are first put in this many by
// how many pages use them.
constexpr std::size_t kMostGroups = 256;

using PageSet = std::vector<std::uint64_t>;

std::size_t count_of(const PageSet& pages) {
  std::size_t n = 0;
  for (std::uint64_t word : pages) n += static_cast<std::size_t>(std::popcount(word));
  return n;
}

std::size_t union_count(const PageSet& a, const PageSet& b) {
  std::size_t n = 0;
  for (std::size_t k = 0; k < a.size(); ++k) n += static_cast<std::size_t>(std::popcount(a[k] | b[k]));
  return n;
}

struct Group {
  std::u32string chars;
  PageSet pages;
  std::size_t page_count = 0;
  double bytes = 0;  // its characters' glyph data
  bool alive = true;
};

// Scripts whose characters are cut freely: a font sets an ideograph, a kana
// or a Hangul syllable the same beside any other.
bool cut_freely(char32_t c) {
  switch (script_of(c)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_KATAKANA_OR_HIRAGANA:
    case USCRIPT_HANGUL:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_YI:
      return true;
    default:
      return false;
  }
}

// What pages pay for the groups a and b, merged less apart: each page that
// loads only one of them fetches the other's bytes too, and each page that
// loads both makes one request fewer.
double merge_cost(const Group& a, const Group& b, double request) {
  const auto both = static_cast<double>(union_count(a.pages, b.pages));
  return (a.bytes + b.bytes + request) * both - (a.bytes + request) * static_cast<double>(a.page_count) -
         (b.bytes + request) * static_cast<double>(b.page_count);
}

void merge_into(Group& into, Group& gone) {
  into.chars += gone.chars;
  for (std::size_t k = 0; k < into.pages.size(); ++k) into.pages[k] |= gone.pages[k];
  into.page_count = count_of(into.pages);
  into.bytes += gone.bytes;
  gone.alive = false;
  gone.chars.clear();
}

// Groups with the same count of pages side by side, cut into at most
// kMostGroups runs of about equal characters.
std::vector<Group> coarsened(std::vector<Group> groups) {
  if (groups.size() <= kMostGroups) return groups;
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return std::tie(b.page_count, a.pages) < std::tie(a.page_count, b.pages);
  });
  std::size_t chars = 0;
  for (const Group& g : groups) chars += g.chars.size();
  const std::size_t per_run = chars / kMostGroups + 1;
  std::vector<Group> runs;
  for (Group& g : groups) {
    if (runs.empty() || runs.back().chars.size() >= per_run) runs.push_back(std::move(g));
    else merge_into(runs.back(), g);
  }
  return runs;
}

}  // namespace

std::vector<PlannedSlice> site_lead_slices(const MappedChars& mapped, const std::vector<std::u32string>& pages,
                                           const SizeModel& model, std::vector<std::string>& notes) {
  const std::size_t words = (pages.size() + 63) / 64;
  // The pages each served character is on.
  std::vector<PageSet> on(mapped.chars.size());
  std::vector<bool> used(mapped.chars.size(), false);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (char32_t c : pages[p]) {
      const auto index = mapped.index_of(c);
      if (!index) continue;
      if (!used[*index]) on[*index].assign(words, 0);
      used[*index] = true;
      on[*index][p / 64] |= std::uint64_t{1} << (p % 64);
    }
  }
  // A script's letters, digits and punctuation go where any of them goes.
  std::map<UScriptCode, PageSet> script_pages;
  for (std::size_t i = 0; i < mapped.chars.size(); ++i) {
    if (!used[i] || cut_freely(mapped.chars[i])) continue;
    UScriptCode script = script_of(mapped.chars[i]);
    if (has_no_script(script)) script = USCRIPT_COMMON;
    PageSet& pages_of = script_pages[script];
    if (pages_of.empty()) pages_of.assign(words, 0);
    for (std::size_t k = 0; k < words; ++k) pages_of[k] |= on[i][k];
  }
  std::vector<hb_codepoint_t> site_glyphs;
  for (std::size_t i = 0; i < mapped.chars.size(); ++i)
    if (used[i]) site_glyphs.push_back(mapped.glyphs[i]);
  if (site_glyphs.empty()) return {};
  const double closure = model.closure_factor(site_glyphs);

  std::unordered_map<std::string, std::size_t> group_of_pages;
  std::vector<Group> groups;
  for (std::size_t i = 0; i < mapped.chars.size(); ++i) {
    if (!used[i]) continue;
    const char32_t c = mapped.chars[i];
    const PageSet* pages_of = &on[i];
    if (!cut_freely(c)) {
      const UScriptCode script = script_of(c);
      pages_of = &script_pages[has_no_script(script) ? USCRIPT_COMMON : script];
    }
    const std::string key(reinterpret_cast<const char*>(pages_of->data()), words * sizeof(std::uint64_t));
    auto [at, added] = group_of_pages.try_emplace(key, groups.size());
    if (added) groups.push_back({{}, *pages_of, count_of(*pages_of), 0.0, true});
    Group& group = groups[at->second];
    group.chars += c;
    group.bytes += model.of_glyph(mapped.glyphs[i], closure);
  }
  groups = coarsened(std::move(groups));

  // Merge the two groups whose merge saves most while one saves anything.
  const double request = model.overhead() + kRequestBytes;
  const std::size_t n = groups.size();
  std::vector<double> cost(n * n, 0.0);
  const auto refresh = [&](std::size_t a) {
    for (std::size_t b = 0; b < n; ++b)
      if (b != a && groups[b].alive) cost[a * n + b] = cost[b * n + a] = merge_cost(groups[a], groups[b], request);
  };
  for (std::size_t a = 0; a < n; ++a) refresh(a);
  for (;;) {
    double best = 0;
    std::size_t best_a = n, best_b = n;
    for (std::size_t a = 0; a < n; ++a) {
      if (!groups[a].alive) continue;
      for (std::size_t b = a + 1; b < n; ++b) {
        if (groups[b].alive && cost[a * n + b] < best) {
          best = cost[a * n + b];
          best_a = a;
          best_b = b;
        }
      }
    }
    if (best_a == n) break;
    merge_into(groups[best_a], groups[best_b]);
    refresh(best_a);
  }

  std::vector<Group*> kept;
  for (Group& g : groups)
    if (g.alive) kept.push_back(&g);
  std::sort(kept.begin(), kept.end(), [](const Group* a, const Group* b) {
    return std::tie(b->page_count, b->bytes) < std::tie(a->page_count, a->bytes);
  });
  std::vector<PlannedSlice> slices;
  std::size_t characters = 0;
  for (Group* g : kept) {
    std::sort(g->chars.begin(), g->chars.end());
    characters += g->chars.size();
    slices.push_back({"site-" + std::to_string(slices.size() + 1), std::move(g->chars), {}, {}, 0});
  }
  notes.push_back("the " + std::to_string(characters) + " characters of the site's " +
                  std::to_string(pages.size()) + (pages.size() == 1 ? " page" : " pages") + " lead, in " +
                  std::to_string(slices.size()) + (slices.size() == 1 ? " slice" : " slices") +
                  " of their own (site-1 the one most pages load)");
  return slices;
}

}  // namespace glyphkiln
