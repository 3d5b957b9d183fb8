#include "cluster_cover.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "emoji_cut.h"
#include "emoji_sequences.h"
#include "harfbuzz_holders.h"
#include "plan_text.h"
#include "slice_interactions.h"

namespace glyphkiln {
namespace {

constexpr char32_t kDottedCircle = 0x25CC;
constexpr char32_t kZwnj = 0x200C, kZwj = 0x200D;
// Letters of a slice shaped beside a mark to confirm that the font attaches
// it to them: a mark attachment lookup covers a script's letters by class,
// so a few of them answer for all.
constexpr std::size_t kLettersPerSlice = 16;

// The letters FreeType's autohinter measures Latin's height zones on
// (capitals, x-height, ascenders and descenders), in code point order.
constexpr std::u32string_view kLatinZoneLetters = U"CEHLOQSTUZbcdefghijkopqrsxyz";

// The combining marks the autohinter hints as Latin: its Latin script
// covers the blocks of combining diacritics.
bool is_latin_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool is_variation_selector(char32_t c) {
  return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x180B && c <= 0x180D) ||
         c == 0x180F;
}

// The scripts Unicode says use `c`, besides Common and Inherited.
std::set<UScriptCode> script_extensions(char32_t c) {
  UScriptCode scripts[32];
  UErrorCode status = U_ZERO_ERROR;
  const int count = uscript_getScriptExtensions(static_cast<UChar32>(c), scripts, 32, &status);
  std::set<UScriptCode> named;
  for (int k = 0; U_SUCCESS(status) && k < count; ++k) {
    if (!has_no_script(scripts[k])) named.insert(scripts[k]);
  }
  return named;
}

// The letters of each slice (indices into the mapped characters) and
// their scripts.
struct SliceLetters {
  std::vector<std::size_t> letters;
  std::set<UScriptCode> scripts;
};

class Cover {
 public:
  Cover(hb_face_t* face, SliceShaper& shaper, const MappedChars& mapped, std::vector<PlannedSlice>& slices)
      : face_(face),
        shaper_(shaper),
        mapped_(mapped),
        slices_(slices),
        home_(mapped.chars.size(), SIZE_MAX),
        letters_(slices.size()),
        added_(slices.size()) {
    for (std::size_t s = 0; s < slices.size(); ++s) {
      for (char32_t c : slices[s].code_points) {
        const auto index = index_of(c);
        if (!index) continue;
        home_[*index] = s;
        if (!is_script_letter(c)) continue;
        letters_[s].letters.push_back(*index);
        letters_[s].scripts.insert(script_of(c));
      }
    }
  }

  void joiners_and_marks() {
    const std::vector<subset::SetPtr> lookups = relating_lookups(face_);
    PairTester tester(face_, shaper_, mapped_.chars);
    for (std::size_t m = 0; m < mapped_.chars.size() && !shaper_.spent(); ++m) {
      const char32_t c = mapped_.chars[m];
      if (!joins_cluster(c) || is_variation_selector(c)) continue;
      const std::size_t home = home_of(c);
      if (c == kZwnj || c == kZwj) {
        // They decide how the letters around them are formed in the scripts
        // whose letters join or take marks of their own (Arabic, the Indic
        // scripts).
        for (std::size_t s = 0; s < slices_.size(); ++s) {
          if (s != home && std::any_of(letters_[s].scripts.begin(), letters_[s].scripts.end(),
                                       [&](UScriptCode script) { return forms_letters(script); }))
            add(s, c);
        }
        continue;
      }
      const std::set<UScriptCode> named = script_extensions(c);
      for (std::size_t s = 0; s < slices_.size(); ++s) {
        if (s == home) continue;
        for (UScriptCode script : letters_[s].scripts) {
          if (named.count(script)) add(s, c);
        }
      }
      attached_by_font(tester, lookups, m, home);
    }
  }

  // The dotted circle goes to each slice with letters of a script whose
  // shaper puts one under a mark that has no base, as a browser does at the
  // start of a line that breaks inside a cluster.
  void dotted_circle() {
    const auto circle = index_of(kDottedCircle);
    if (!circle) return;
    const hb_codepoint_t circle_glyph = mapped_.glyphs[*circle];
    std::map<UScriptCode, bool> inserts;
    for (std::size_t s = 0; s < slices_.size() && !shaper_.spent(); ++s) {
      for (UScriptCode script : letters_[s].scripts) {
        auto [known, fresh] = inserts.try_emplace(script, false);
        if (fresh) known->second = inserts_circle(script, circle_glyph);
        if (known->second) add(s, kDottedCircle);
      }
    }
  }

  // The basic Latin slice declares no combining marks (see add()); the
  // extended slice, which owns them, declares the basic slice's letters as
  // well, so that it draws a mark on any Latin letter (the j́ of Dutch, the
  // m̀ of Yoruba). It comes before the basic slice among the rules: the
  // browser tries the basic slice first and fetches the extended one only
  // for a cluster the basic slice cannot draw.
  void latin_bases() {
    std::size_t basic = SIZE_MAX, extended = SIZE_MAX;
    for (std::size_t s = 0; s < slices_.size(); ++s) {
      if (slices_[s].label == kLatin) basic = s;
      if (slices_[s].label == kLatinExtended) extended = s;
    }
    if (basic == SIZE_MAX || extended == SIZE_MAX) return;
    for (std::size_t letter : letters_[basic].letters) {
      if (script_of(mapped_.chars[letter]) == USCRIPT_LATIN) add(extended, mapped_.chars[letter]);
    }
  }

  std::vector<std::string> finish() {
    std::map<char32_t, std::vector<std::string>> sharers;
    for (std::size_t s = 0; s < slices_.size(); ++s) {
      PlannedSlice& slice = slices_[s];
      slice.shared.assign(added_[s].begin(), added_[s].end());
      if (std::any_of(slice.shared.begin(), slice.shared.end(), is_latin_mark) &&
          !letters_[s].scripts.count(USCRIPT_LATIN)) {
        for (char32_t c : kLatinZoneLetters) {
          if (index_of(c)) slice.hinting += c;
        }
      }
      slice.code_points += slice.shared;
      std::sort(slice.code_points.begin(), slice.code_points.end());
      slice.code_points.erase(std::unique(slice.code_points.begin(), slice.code_points.end()),
                              slice.code_points.end());
      for (char32_t c : slice.shared) sharers[c].push_back(slice.label);
    }
    std::vector<std::string> notes;
    for (const auto& [c, labels] : sharers) {
      std::string note = code_point_text(c) + " is declared by ";
      const std::size_t named = std::min<std::size_t>(labels.size(), 4);
      for (std::size_t k = 0; k < named; ++k) note += (k > 0 ? ", " : "") + labels[k];
      if (labels.size() > named) note += " and " + std::to_string(labels.size() - named) + " more slices";
      notes.push_back(note + " as well: it joins the clusters of their characters");
    }
    return notes;
  }

 private:
  std::optional<std::size_t> index_of(char32_t c) const { return mapped_.index_of(c); }
  // The slice that holds `c` as its own, SIZE_MAX for none.
  std::size_t home_of(char32_t c) const {
    const auto index = index_of(c);
    return index ? home_[*index] : SIZE_MAX;
  }
  // The basic Latin slice declares its cut and nothing else: combining
  // marks would double its layout data, and text in its languages is
  // written precomposed. A browser composes a letter and its mark where a
  // slice declares the composed letter (c and U+030C to the č of
  // latin-ext); a cluster with no such letter goes to another font.
  void add(std::size_t s, char32_t c) {
    if (home_of(c) != s && !(slices_[s].label == kLatin && !is_latin_basic(c))) added_[s].insert(c);
  }

  // The slices whose letters the font's lookups put beside mark `m`,
  // confirmed by shaping a few of each slice's letters before it.
  void attached_by_font(PairTester& tester, const std::vector<subset::SetPtr>& lookups, std::size_t m,
                        std::size_t home) {
    std::vector<const hb_set_t*> holding;
    for (const subset::SetPtr& lookup : lookups) {
      if (hb_set_has(lookup.get(), mapped_.glyphs[m])) holding.push_back(lookup.get());
    }
    if (holding.empty()) return;
    std::vector<std::size_t> partners, owner;
    for (std::size_t s = 0; s < slices_.size(); ++s) {
      if (s == home || added_[s].count(mapped_.chars[m])) continue;
      std::vector<std::size_t> candidates;
      for (std::size_t letter : letters_[s].letters) {
        const hb_codepoint_t glyph = mapped_.glyphs[letter];
        if (std::any_of(holding.begin(), holding.end(), [&](const hb_set_t* l) { return hb_set_has(l, glyph); }))
          candidates.push_back(letter);
      }
      shaper_.charge(letters_[s].letters.size() * holding.size());
      // A font may anchor marks on its lower-case letters only.
      for (std::size_t letter : spread_sample(candidates, kLettersPerSlice)) {
        partners.push_back(letter);
        owner.push_back(s);
      }
    }
    if (partners.empty() || shaper_.spent()) return;
    for (std::size_t found : tester.interacting(m, partners)) {
      const auto at = std::find(partners.begin(), partners.end(), found);
      add(owner[static_cast<std::size_t>(at - partners.begin())], mapped_.chars[m]);
    }
  }

  // What each script of the face has: a mark of its own (the first), and
  // letters that join. One pass over the face's characters.
  struct ScriptFacts {
    std::optional<char32_t> first_mark;
    bool joins = false;
  };
  const ScriptFacts& facts_of(UScriptCode script) {
    if (!facts_ready_) {
      for (char32_t c : mapped_.chars) {
        const UScriptCode own = script_of(c);
        if (has_no_script(own)) continue;
        ScriptFacts& facts = facts_[own];
        if (is_mark(c) && !facts.first_mark) facts.first_mark = c;
        const auto joining = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE);
        facts.joins |= joining == U_JT_DUAL_JOINING || joining == U_JT_RIGHT_JOINING ||
                       joining == U_JT_LEFT_JOINING;
      }
      shaper_.charge(mapped_.chars.size());
      facts_ready_ = true;
    }
    return facts_[script];
  }

  bool forms_letters(UScriptCode script) {
    const ScriptFacts& facts = facts_of(script);
    return facts.joins || facts.first_mark.has_value();
  }

  bool inserts_circle(UScriptCode script, hb_codepoint_t circle_glyph) {
    const std::optional<char32_t> mark = facts_of(script).first_mark;
    if (!mark) return false;
    const std::vector<Placed> placed = shaper_.shape({&*mark, 1});
    return std::any_of(placed.begin(), placed.end(), [&](const Placed& p) { return p.glyph == circle_glyph; });
  }

  hb_face_t* face_;
  SliceShaper& shaper_;
  const MappedChars& mapped_;
  std::vector<PlannedSlice>& slices_;
  std::vector<std::size_t> home_;  // by index into the mapped characters
  std::vector<SliceLetters> letters_;
  std::vector<std::set<char32_t>> added_;
  std::map<UScriptCode, ScriptFacts> facts_;
  bool facts_ready_ = false;
};

}  // namespace

bool joins_cluster(char32_t c) {
  if (is_variation_selector(c) || c == kZwnj || c == kZwj) return true;
  return is_mark(c) && has_no_script(script_of(c));
}

bool may_share(std::string_view label, char32_t c) {
  if (joins_cluster(c) || c == kDottedCircle) return true;
  // An emoji slice declares the components of the sequences it holds.
  if (label.rfind(kEmojiPrefix, 0) == 0 && is_emoji_part(c)) return true;
  return label == kLatinExtended && is_latin_basic(c) && script_of(c) == USCRIPT_LATIN;
}

std::vector<std::string> cover_clusters(hb_face_t* face, SliceShaper& shaper, const MappedChars& mapped,
                                        std::vector<PlannedSlice>& slices) {
  Cover cover(face, shaper, mapped, slices);
  cover.dotted_circle();
  cover.joiners_and_marks();
  cover.latin_bases();
  return cover.finish();
}

}  // namespace glyphkiln
