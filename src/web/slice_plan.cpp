#include "slice_plan.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <tuple>

#include "char_groups.h"
#include "cluster_cover.h"
#include "crossing_pairs.h"
#include "emoji_cut.h"
#include "emoji_sequences.h"
#include "frequency_cut.h"
#include "han_frequency.h"
#include "language_cover.h"
#include "plan_text.h"
#include "site_lead.h"
#include "size_model.h"
#include "slice_interactions.h"
#include "slice_shaper.h"
#include "tables.h"

namespace glyphkiln {
namespace {

// Script groups in the order of the kit's rules: Latin first, symbols last.
// A browser tries a family's faces from the last rule to the first, and
// downloads each face it tries on a cluster that holds one of the face's
// characters, until one declares the whole cluster. A mark that several
// slices declare (the stress mark U+0301 of Russian, which has no
// precomposed letters) is thus fetched with every slice after the one that
// draws it: the slices of the scripts that need such marks most come last,
// each base slice after its extension. The basic Latin slice comes after
// the extended one, which declares its letters as well (cluster_cover.h),
// and after the Vietnamese one, whose precomposed letters draw Vietnamese
// written with combining tone marks.
std::vector<PlannedSlice> script_slices(const CharGroups& groups, std::string_view skip) {
  static constexpr std::array<std::string_view, 8> kOrder{
      "latin-ext", "vietnamese", "latin", "", "greek-ext", "greek", "cyrillic-ext", "cyrillic"};
  const auto others = std::find(kOrder.begin(), kOrder.end(), "");
  std::vector<PlannedSlice> by_group(groups.labels.size());
  for (std::size_t i = 0; i < groups.chars.size(); ++i) by_group[groups.group[i]].code_points += groups.chars[i];
  for (std::size_t g = 0; g < groups.labels.size(); ++g) by_group[g].label = groups.labels[g];
  const auto rank = [&](const PlannedSlice& s) {
    auto known = std::find(kOrder.begin(), kOrder.end(), s.label);
    if (known == kOrder.end()) known = others;
    const char32_t first = s.code_points.empty() ? 0 : s.code_points.front();
    return std::tuple(s.label == kSymbols, known - kOrder.begin(), first);
  };
  std::sort(by_group.begin(), by_group.end(),
            [&](const PlannedSlice& a, const PlannedSlice& b) { return rank(a) < rank(b); });
  std::vector<PlannedSlice> slices;
  for (PlannedSlice& s : by_group) {
    if (!s.code_points.empty() && s.label != skip) slices.push_back(std::move(s));
  }
  return slices;
}

// The length of the face's own tables, at most the file's (tables may
// overlap): what the budget of shaping grows with.
std::size_t face_bytes(const subset::SourceFont& source) {
  std::size_t total = 0;
  for (const TableEntry& entry : source.directory.entries()) total += entry.length;
  return std::min(total, source.sfnt.size());
}

bool has_math(const subset::SourceFont& source) { return source.directory.has(tag("MATH")); }

// A math symbol or a letter of the mathematical alphabets.
bool is_math_character(char32_t c) {
  return u_charType(static_cast<UChar32>(c)) == U_MATH_SYMBOL || (c >= 0x1D400 && c <= 0x1D7FF);
}

Slicing choose_slicing(const subset::SourceFont& source, const MappedChars& mapped) {
  std::size_t ideographs = 0, private_use = 0, math = 0;
  for (char32_t c : mapped.chars) {
    const UScriptCode script = script_of(c);
    ideographs += script == USCRIPT_HAN || (c >= 0xAC00 && c <= 0xD7A3);
    private_use += u_charType(static_cast<UChar32>(c)) == U_PRIVATE_USE_CHAR;
    math += is_math_character(c);
  }
  // MathML takes a formula's constants and stretchy operators from the one
  // face that draws its first operator: radicals and large operators of
  // another slice come out wrong. A font made for formulas stays whole
  // (over half of STIX Math and DejaVu Math TeX Gyre is math symbols and
  // alphabets); a text font that also has a MATH table (a tenth of DejaVu
  // Sans, 6% of Linux Libertine) serves prose first, and is sliced with a
  // warning.
  if (has_math(source) && math * 3 >= mapped.chars.size()) return Slicing::None;
  // A thousand ideographs are more than any one page uses; below 300
  // characters, or mostly icons in the private use area, slices would save a
  // page little and cost it requests.
  if (ideographs > 1'000) return Slicing::Frequency;
  if (mapped.chars.size() < 300 || private_use * 2 > mapped.chars.size()) return Slicing::None;
  return Slicing::Script;
}

// Strict slicing: merges the two slices of each pair of `given_up` (of the
// first `mergeable` slices: those cut by frequency stay as cut), the later
// into the earlier, which keeps its label (or takes "latin"). Returns how
// many slices went.
std::size_t merge_given_up(std::vector<PlannedSlice>& slices, std::size_t mergeable,
                    const std::vector<GivenUpPairs>& given_up, std::vector<std::string>& notes) {
  const auto index_of = [&](const std::string& label) {
    for (std::size_t k = 0; k < mergeable; ++k)
      if (slices[k].label == label) return k;
    return SIZE_MAX;
  };
  std::vector<std::size_t> into(mergeable);
  for (std::size_t k = 0; k < mergeable; ++k) into[k] = k;
  const auto root = [&](std::size_t k) {
    while (into[k] != k) k = into[k];
    return k;
  };
  std::size_t merged = 0;
  for (const GivenUpPairs& pairs : given_up) {
    const std::size_t a = index_of(pairs.letters), b = index_of(pairs.partners);
    if (a == SIZE_MAX || b == SIZE_MAX || root(a) == root(b)) continue;
    const std::size_t keep = std::min(root(a), root(b)), gone = std::max(root(a), root(b));
    into[gone] = keep;
    // The basic Latin slice's rule follows the extended one's; merged, they
    // are the slice every Latin page loads, and keep its name.
    if (slices[gone].label == kLatin) std::swap(slices[keep].label, slices[gone].label);
    notes.push_back("'" + slices[gone].label + "' joins '" + slices[keep].label +
                    "' (strict): the font sets " + given_up_text(pairs));
    ++merged;
  }
  if (merged == 0) return 0;
  std::vector<PlannedSlice> kept;
  for (std::size_t k = 0; k < mergeable; ++k) {
    if (root(k) != k) slices[root(k)].code_points += slices[k].code_points;
  }
  for (std::size_t k = 0; k < slices.size(); ++k) {
    if (k < mergeable && root(k) != k) continue;
    std::sort(slices[k].code_points.begin(), slices[k].code_points.end());
    kept.push_back(std::move(slices[k]));
  }
  slices = std::move(kept);
  return merged;
}

// `mapped` without the characters of `slices`.
MappedChars without(const MappedChars& mapped, const std::vector<PlannedSlice>& slices) {
  std::vector<bool> taken(mapped.chars.size(), false);
  for (const PlannedSlice& slice : slices)
    for (char32_t c : slice.code_points)
      if (const auto index = mapped.index_of(c)) taken[*index] = true;
  MappedChars rest;
  for (std::size_t i = 0; i < mapped.chars.size(); ++i) {
    if (taken[i]) continue;
    rest.chars += mapped.chars[i];
    rest.glyphs.push_back(mapped.glyphs[i]);
  }
  return rest;
}

}  // namespace

std::string given_up_text(const GivenUpPairs& pairs) {
  std::string text = std::to_string(pairs.pairs) + " of " + std::to_string(pairs.tested) + " pairs of " +
                     pairs.letters + " letters and " + pairs.partners + " characters together";
  if (pairs.examples.empty()) return text;
  text += " (";
  for (std::size_t k = 0; k < pairs.examples.size(); ++k) {
    if (k > 0) text += ", ";
    text += utf8_of(pairs.examples[k]);
  }
  return text + ")";
}

Result<SlicePlan> plan_slices(const subset::SourceFont& source, const SlicePlanOptions& options) {
  const MappedChars mapped = mapped_characters(source, options.characters);
  if (mapped.chars.empty()) {
    return Failure{options.characters ? "the font maps none of the characters asked for"
                                      : "the font maps no characters"};
  }
  SlicePlan plan;
  plan.slicing = options.slicing == Slicing::Auto ? choose_slicing(source, mapped) : options.slicing;
  const SizeModel model(source);
  // The site's characters, in slices of their own, follow the rest of the
  // face in the kit's rules, so a browser tries them first.
  std::vector<PlannedSlice> lead;
  if (!options.lead_pages.empty()) {
    if (is_emoji_face(mapped))
      plan.notes.push_back("the site's characters do not lead in an emoji font, which is cut by its sequences");
    else
      lead = site_lead_slices(mapped, options.lead_pages, model, plan.notes);
  }
  const MappedChars rest = lead.empty() ? mapped : without(mapped, lead);
  if (rest.chars.empty()) {
    plan.slices = std::move(lead);
  } else if (plan.slicing == Slicing::None) {
    plan.slices.push_back({"all", rest.chars, {}, {}, 0});
    plan.slices.insert(plan.slices.end(), std::make_move_iterator(lead.begin()), std::make_move_iterator(lead.end()));
  } else if (is_emoji_face(mapped)) {
    // An emoji font has no scripts to cut by: its sequences, by use.
    plan.slices = emoji_slices(source.face.get(), mapped, model, kEmojiTargetFactor * options.target_bytes,
                               plan.notes);
  } else {
    if (has_math(source))
      plan.warnings.push_back(
          "the font has a MATH table: MathML formulas set with its slices lose radicals and "
          "large operators, which want the whole font in one file (--slicing=none)");
    const bool frequency = plan.slicing == Slicing::Frequency;
    CharGroups groups = group_by_script(rest, frequency);
    // Each stage shapes on a budget of its own, so that a font of many
    // symbols, which spends the first placing them, still has its related
    // letters, its clusters and what the cut gives up looked at.
    const std::size_t budget_bytes = face_bytes(source);
    SliceShaper shaper(source.face.get(), budget_bytes);
    std::vector<std::string> settled = settle_interactions(source.face.get(), shaper, groups);
    plan.notes.insert(plan.notes.end(), settled.begin(), settled.end());
    SliceShaper letter_shaper(source.face.get(), budget_bytes);
    merge_related_letter_groups(source.face.get(), letter_shaper, groups, plan.notes);
    plan.slices = script_slices(groups, frequency ? kCjk : std::string_view{});
    std::size_t script_count = plan.slices.size();  // those before the frequency cut
    if (const auto cjk = groups.index_of(kCjk); frequency && cjk) {
      const std::size_t target = std::max<std::size_t>(options.target_bytes, 1'000);
      std::vector<PlannedSlice> cut =
          frequency_slices(groups, *cjk, detect_han_region(source), model, target, plan.notes);
      plan.slices.insert(plan.slices.end(), std::make_move_iterator(cut.begin()),
                         std::make_move_iterator(cut.end()));
    }
    plan.slices.insert(plan.slices.end(), std::make_move_iterator(lead.begin()), std::make_move_iterator(lead.end()));
    if (shaper.spent()) plan.notes.push_back(shaper.spent_note());
    if (letter_shaper.spent()) plan.notes.push_back(letter_shaper.spent_note());
    // What the cut gives up; in strict slicing merged away, again while
    // merged slices meet new partners.
    SliceShaper pair_shaper(source.face.get(), budget_bytes);
    plan.given_up = crossing_pairs(source.face.get(), pair_shaper, mapped, plan.slices, script_count);
    for (int round = 0; options.strict && round < 4 && !plan.given_up.empty(); ++round) {
      const std::size_t gone = merge_given_up(plan.slices, script_count, plan.given_up, plan.notes);
      if (gone == 0) break;
      script_count -= gone;
      plan.given_up = crossing_pairs(source.face.get(), pair_shaper, mapped, plan.slices, script_count);
    }
    if (pair_shaper.spent()) plan.notes.push_back(pair_shaper.spent_note());
    SliceShaper cover_shaper(source.face.get(), budget_bytes);
    std::vector<std::string> shared = cover_clusters(source.face.get(), cover_shaper, mapped, plan.slices);
    plan.notes.insert(plan.notes.end(), shared.begin(), shared.end());
    if (cover_shaper.spent()) plan.notes.push_back(cover_shaper.spent_note());
  }
  for (PlannedSlice& slice : plan.slices) {
    std::sort(slice.code_points.begin(), slice.code_points.end());
    if (slice.estimated_bytes == 0) slice.estimated_bytes = estimate(model, slice.code_points, mapped);
  }
  plan.languages = cover_languages(plan.slices);
  return plan;
}

Result<std::shared_ptr<const FontSlicePlanner>> FontSlicePlanner::open(FontPtr font) {
  // The window's font is plain sfnt whatever its file, and a face of a
  // collection is a font of its own: the planner sees what the kit sees.
  auto source = subset::open_source(font->sfnt(), std::nullopt);
  if (!source) return Failure{source.reason()};
  return std::shared_ptr<const FontSlicePlanner>(
      new FontSlicePlanner(std::move(font), std::move(source).value()));
}

std::optional<Slicing> slicing_from_name(std::string_view name) {
  for (Slicing s : {Slicing::Auto, Slicing::None, Slicing::Script, Slicing::Frequency}) {
    if (name == slicing_name(s)) return s;
  }
  return std::nullopt;
}

const char* slicing_name(Slicing slicing) {
  switch (slicing) {
    case Slicing::Auto: return "auto";
    case Slicing::None: return "none";
    case Slicing::Script: return "script";
    case Slicing::Frequency: return "frequency";
  }
  return "";
}

}  // namespace glyphkiln
