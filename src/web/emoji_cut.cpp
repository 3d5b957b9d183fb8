#include "emoji_cut.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_set>

#include "emoji_sequences.h"
#include "plan_text.h"

namespace glyphkiln {
namespace {

// The everyday subgroups, the commonest first: faces, hearts and hands
// before the cats and costumes that Smileys & Emotion holds too. Those up
// to the gestures are the core, whose ZWJ sequences (🤷‍♀️, ❤️‍🔥) come
// before the rest of the everyday emoji. 0: not an everyday subgroup.
int everyday_place(std::string_view subgroup) {
  static constexpr std::array<std::string_view, 24> kEveryday{
      "face-smiling",       "face-affection",       "face-tongue",        "face-hand",
      "face-neutral-skeptical", "face-sleepy",      "face-unwell",        "face-hat",
      "face-glasses",       "face-concerned",       "face-negative",      "heart",
      "emotion",            "hand-fingers-open",    "hand-fingers-partial", "hand-single-finger",
      "hand-fingers-closed", "hands",               "person-gesture",     "event",
      "sky & weather",      "face-costume",         "cat-face",           "monkey-face"};
  const auto at = std::find(kEveryday.begin(), kEveryday.end(), subgroup);
  return at == kEveryday.end() ? 0 : static_cast<int>(at - kEveryday.begin()) + 1;
}
constexpr int kLastCore = 19;  // person-gesture

// The parts of the cut, in its order (see emoji_cut.h).
enum Part : int {
  kText = 0,                    // ASCII and Latin-1 the data does not name: the space, digits
  kCorePlain = 1,
  kCoreSequences = 2,
  kEverydayPlain = 3,           // and their sequences
  kEverydayTones = 4,           // + tone 0-4: an everyday emoji with one skin tone
  kEverydayToneSequences = 9,   // + tone 0-4: and more (🤦🏽‍♀️)
  kOtherPlain = 14,
  kOtherSequences = 15,
  kOtherTones = 16,             // + tone 0-4
  kSeveralTones = 21,
  kUnnamed = 22,                // what neither the data nor a ligature of it names
};
static_assert(kEverydayTones + 5 <= kEverydayToneSequences && kEverydayToneSequences + 5 <= kOtherPlain);

// The tone of a part: which skin tone its slices declare, none (-1), or
// several (5).
int tone_of(int part) {
  if (part >= kEverydayTones && part < kEverydayTones + 5) return part - kEverydayTones;
  if (part >= kEverydayToneSequences && part < kEverydayToneSequences + 5) return part - kEverydayToneSequences;
  if (part >= kOtherTones && part < kOtherTones + 5) return part - kOtherTones;
  return part == kSeveralTones ? 5 : -1;
}

// What the font draws from one set of characters: a character alone, or
// every sequence of the font whose characters but the default ignorables are
// these (a flag, or 🏴 with each subdivision's tags). A slice that declares
// `declared` holds all of it.
struct Item {
  std::u32string declared;   // ascending, once each
  std::u32string ignorable;  // the default ignorables of its sequences, ascending
  std::vector<hb_codepoint_t> glyphs;
  std::size_t rank = SIZE_MAX;  // the data's place of it, or of its first component's emoji
  bool listed = false;          // the data lists one of its sequences
  bool ligature = false;        // the font draws it with a ligature
  int part = kUnnamed;
  int place = 0;                // among the everyday subgroups (everyday_place)
};

std::u32string sorted_once(std::u32string chars) {
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  return chars;
}

std::u32string without_ignorables(std::u32string_view chars) {
  std::u32string kept;
  for (char32_t c : chars)
    if (!is_default_ignorable(c)) kept += c;
  return kept;
}

class Items {
 public:
  Items(hb_face_t* face, const MappedChars& mapped) {
    const std::vector<EmojiEntry>& entries = emoji_entries();
    for (std::size_t k = 0; k < entries.size(); ++k)
      rank_of_.try_emplace(without_ignorables(entries[k].code_points), k);
    for (std::size_t i = 0; i < mapped.chars.size(); ++i) {
      if (!is_default_ignorable(mapped.chars[i])) add({&mapped.chars[i], 1}, mapped.glyphs[i]);
    }
    for (const FontLigature& ligature : font_ligatures(face, mapped)) add(ligature.chars, ligature.glyph);
    for (Item& item : items_) place(item, entries);
    add_lone_ignorables(mapped);
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return std::tuple(a.part, a.place, a.rank, a.declared) < std::tuple(b.part, b.place, b.rank, b.declared);
    });
  }

  std::vector<Item>& items() { return items_; }
  // The glyphs of the font's sequences that the data does not list.
  std::size_t unlisted_glyphs() const {
    std::size_t glyphs = 0;
    for (const Item& item : items_)
      if (item.ligature && !item.listed) glyphs += item.glyphs.size();
    return glyphs;
  }

 private:
  // One sequence of the font (or a character alone) into the item of its
  // characters.
  void add(std::u32string_view chars, hb_codepoint_t glyph) {
    const std::u32string order = without_ignorables(chars);
    if (order.empty()) return;
    std::u32string declared = sorted_once(order);
    auto [at, fresh] = index_.try_emplace(declared, items_.size());
    if (fresh) items_.push_back({std::move(declared), {}, {}, SIZE_MAX, false, false, kUnnamed, 0});
    Item& item = items_[at->second];
    for (char32_t c : chars)
      if (is_default_ignorable(c)) item.ignorable += c;
    item.ignorable = sorted_once(std::move(item.ignorable));
    if (std::find(item.glyphs.begin(), item.glyphs.end(), glyph) == item.glyphs.end()) item.glyphs.push_back(glyph);
    item.ligature |= chars.size() > 1;
    // The data's place of the sequence wins over that of a first component
    // (the font also lists many sequences backwards, ☠ ZWJ 🏴 beside 🏴 ZWJ ☠).
    if (const auto found = rank_of_.find(order); found != rank_of_.end()) {
      item.rank = item.listed ? std::min(item.rank, found->second) : found->second;
      item.listed = true;
    } else if (const auto first = rank_of_.find(order.substr(0, 1)); first != rank_of_.end() && !item.listed) {
      // Newer than the data: with its first component's emoji.
      item.rank = std::min(item.rank, first->second);
    }
  }

  // The ignorables the font maps that no sequence of it holds (tag
  // characters beyond the subdivisions' letters), each the own of the
  // rarest slice, so that each character has a slice.
  void add_lone_ignorables(const MappedChars& mapped) {
    std::u32string held;
    for (const Item& item : items_) held += item.ignorable;
    held = sorted_once(std::move(held));
    for (std::size_t i = 0; i < mapped.chars.size(); ++i) {
      const char32_t c = mapped.chars[i];
      if (is_default_ignorable(c) && !std::binary_search(held.begin(), held.end(), c))
        items_.push_back({std::u32string(1, c), {}, {mapped.glyphs[i]}, SIZE_MAX, false, false, kUnnamed, 0});
    }
  }

  void place(Item& item, const std::vector<EmojiEntry>& entries) {
    if (item.rank == SIZE_MAX) {
      const char32_t c = item.declared.front();
      item.part = item.declared.size() == 1 && c < 0x100 ? kText : kUnnamed;
      return;
    }
    std::optional<int> tone;
    bool several_tones = false;
    for (char32_t c : item.declared) {
      if (!is_skin_tone(c)) continue;
      several_tones |= tone.has_value();
      tone = static_cast<int>(c - 0x1F3FB);
    }
    const EmojiEntry& entry = entries[item.rank];
    item.place = everyday_place(entry.subgroup);
    // A skin tone alone (the data's components) is plain; an everyday
    // emoji with a tone and more (🤦🏽‍♀️) comes after the everyday tones, so
    // that a slice of everyday tones declares no ZWJ, ♀ or ♂ and holds no
    // plain 🤦‍♀️ again, and before the other emoji, since a ZWJ sequence
    // loads every slice of ZWJ sequences tried before its own.
    const bool toned = tone && item.declared.size() > 1;
    const bool sequence = item.declared.size() > 1;
    if (several_tones) {
      item.part = kSeveralTones;
    } else if (toned) {
      const int part = item.place == 0           ? kOtherTones
                       : item.declared.size() == 2 ? kEverydayTones
                                                   : kEverydayToneSequences;
      item.part = part + *tone;
    } else if (item.place > 0 && item.place <= kLastCore) {
      item.part = sequence ? kCoreSequences : kCorePlain;
    } else if (item.place > 0) {
      item.part = kEverydayPlain;
    } else {
      item.part = sequence ? kOtherSequences : kOtherPlain;
    }
    if (item.part != kCorePlain && item.part != kEverydayPlain) item.place = 0;
  }

  std::map<std::u32string, std::size_t> rank_of_;  // by a sequence's characters but the ignorables
  std::map<std::u32string, std::size_t> index_;    // by an item's declared characters
  std::vector<Item> items_;
};

// One slice as the cut makes it: the characters it declares (by index
// into the mapped characters), the glyphs its closure holds, their bytes.
struct CutSlice {
  std::vector<std::uint8_t> declared;
  std::unordered_set<hb_codepoint_t> glyphs;
  double bytes = 0;
};

// The greedy cut: items in order into the current slice while its closure
// (every item whose characters it declares) stays within the target. An item
// whose own closure is over the target (🏴 and its hundred subdivisions)
// goes to the slice, open or closed, where it adds least.
class Cutter {
 public:
  Cutter(const std::vector<Item>& items, const MappedChars& mapped, const SizeModel& model, double target)
      : items_(items), mapped_(mapped), model_(model), target_(target), by_char_(mapped.chars.size()),
        covered_(items.size(), 0), missing_(items.size(), 0) {
    for (std::size_t i = 0; i < items.size(); ++i)
      for (char32_t c : items[i].declared)
        if (const auto index = mapped.index_of(c)) by_char_[*index].push_back(i);
    open();
  }

  std::vector<CutSlice> cut() {
    int tone = -2;  // of the current slice's part
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (covered_[i] || missing_[i] == 0) continue;
      const int item_tone = tone_of(items_[i].part);
      if (!members_.empty() && item_tone != tone) close();
      tone = item_tone;
      const double alone = model_.overhead() + added_bytes(fresh_, i);
      if (alone > target_ && place_unsplittable(i, alone)) continue;
      declare_item(current_, i, true);
      if (current_.bytes > target_ && !members_.empty()) {
        // Undone by making the slice again without it: slices are small.
        CutSlice without = std::move(current_);
        current_ = {};
        current_.declared.assign(mapped_.chars.size(), 0);
        current_.bytes = model_.overhead();
        reset_missing();
        for (std::size_t member : members_) declare_item(current_, member, true);
        close();
        declare_item(current_, i, true);
      }
      members_.push_back(i);
    }
    if (!members_.empty()) close();
    return std::move(slices_);
  }

 private:
  void reset_missing() {
    for (std::size_t i = 0; i < items_.size(); ++i)
      missing_[i] = static_cast<std::uint32_t>(items_[i].declared.size());
  }

  void open() {
    reset_missing();
    current_ = {};
    current_.declared.assign(mapped_.chars.size(), 0);
    current_.bytes = model_.overhead();
    fresh_ = current_;
    members_.clear();
  }

  // What item `i` would add to `slice`: the glyphs of every item its
  // characters complete there.
  double added_bytes(const CutSlice& slice, std::size_t i) const {
    std::vector<std::size_t> fresh_chars;
    for (char32_t c : items_[i].declared)
      if (const auto index = mapped_.index_of(c); index && !slice.declared[*index]) fresh_chars.push_back(*index);
    std::unordered_set<hb_codepoint_t> glyphs;
    double bytes = 0;
    for (std::size_t index : fresh_chars) {
      for (std::size_t r : by_char_[index]) {
        const bool complete = std::all_of(items_[r].declared.begin(), items_[r].declared.end(), [&](char32_t c) {
          const auto at = mapped_.index_of(c);
          return at && (slice.declared[*at] ||
                        std::find(fresh_chars.begin(), fresh_chars.end(), *at) != fresh_chars.end());
        });
        if (!complete) continue;
        for (hb_codepoint_t glyph : items_[r].glyphs)
          if (!slice.glyphs.count(glyph) && glyphs.insert(glyph).second) bytes += model_.of_glyph(glyph);
      }
    }
    return bytes;
  }

  // Declares item `i`'s characters in `slice`; `counting`: the slice is the
  // open one, whose closure the missing counts follow.
  void declare_item(CutSlice& slice, std::size_t i, bool counting) {
    for (char32_t c : items_[i].declared) {
      const auto index = mapped_.index_of(c);
      if (!index || slice.declared[*index]) continue;
      slice.declared[*index] = 1;
      if (!counting) continue;
      for (std::size_t r : by_char_[*index]) {
        if (--missing_[r] != 0) continue;
        for (hb_codepoint_t glyph : items_[r].glyphs)
          if (slice.glyphs.insert(glyph).second) slice.bytes += model_.of_glyph(glyph);
      }
    }
  }

  // Puts an item too large for any slice into the closed slice where it adds
  // least, when that is less than a slice of its own; false when it is not.
  bool place_unsplittable(std::size_t i, double alone) {
    std::size_t best = SIZE_MAX;
    double least = alone - model_.overhead();
    for (std::size_t s = 0; s < slices_.size(); ++s) {
      const double added = added_bytes(slices_[s], i);
      if (added < least) {
        least = added;
        best = s;
      }
    }
    if (best == SIZE_MAX) return false;
    CutSlice& slice = slices_[best];
    const double added = added_bytes(slice, i);
    declare_item(slice, i, false);
    for (std::size_t r = 0; r < items_.size(); ++r) {
      const bool complete = std::all_of(items_[r].declared.begin(), items_[r].declared.end(), [&](char32_t c) {
        const auto at = mapped_.index_of(c);
        return at && slice.declared[*at];
      });
      if (!complete) continue;
      covered_[r] = 1;
      slice.glyphs.insert(items_[r].glyphs.begin(), items_[r].glyphs.end());
    }
    slice.bytes += added;
    return true;
  }

  void close() {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (missing_[i] == 0) covered_[i] = 1;
    slices_.push_back(std::move(current_));
    open();
  }

  const std::vector<Item>& items_;
  const MappedChars& mapped_;
  const SizeModel& model_;
  double target_;
  std::vector<std::vector<std::size_t>> by_char_;  // the items of each mapped character
  std::vector<std::uint8_t> covered_;              // held by a slice closed before
  std::vector<std::uint32_t> missing_;             // characters of each item the open slice lacks
  CutSlice current_, fresh_;
  std::vector<std::size_t> members_;  // items put in the open slice on their own account
  std::vector<CutSlice> slices_;
};

// The cut's slices as planned slices, commonest first: each character the
// own of the first that declares it, each slice mapping the ignorables of
// what it holds.
std::vector<PlannedSlice> planned(const std::vector<CutSlice>& cut, const std::vector<Item>& items,
                                  const MappedChars& mapped, const SizeModel& model) {
  std::vector<PlannedSlice> slices;
  std::unordered_set<char32_t> owned;
  for (std::size_t k = 0; k < cut.size(); ++k) {
    PlannedSlice slice;
    slice.label = std::string(kEmojiPrefix) + std::to_string(k + 1);
    for (std::size_t index = 0; index < mapped.chars.size(); ++index)
      if (cut[k].declared[index]) slice.code_points += mapped.chars[index];
    // What it holds whole (every item of its characters) declares its
    // ignorables too: Chromium's glyph lookup gives no glyph for a
    // character outside the face's range, and without its ZWJ or tag
    // glyphs no ligature forms.
    std::u32string ignorables;
    for (const Item& item : items) {
      if (std::includes(slice.code_points.begin(), slice.code_points.end(), item.declared.begin(),
                        item.declared.end()))
        ignorables += item.ignorable;
    }
    for (char32_t c : ignorables)
      if (mapped.index_of(c)) slice.code_points += c;
    slice.code_points = sorted_once(std::move(slice.code_points));
    for (char32_t c : slice.code_points)
      if (!owned.insert(c).second) slice.shared += c;
    slice.estimated_bytes = estimate(model, slice.code_points, mapped);
    slices.push_back(std::move(slice));
  }
  return slices;
}

std::string kilobytes(double bytes) { return std::to_string(static_cast<long long>(bytes / 1000 + 0.5)) + " kB"; }

}  // namespace

bool is_emoji_slice(const PlannedSlice& slice) { return slice.label.rfind(kEmojiPrefix, 0) == 0; }

std::vector<PlannedSlice> emoji_slices(hb_face_t* face, const MappedChars& mapped, const SizeModel& model,
                                       std::size_t target, std::vector<std::string>& notes) {
  Items items(face, mapped);
  Cutter cutter(items.items(), mapped, model, static_cast<double>(target));
  const std::vector<CutSlice> cut = cutter.cut();
  std::vector<PlannedSlice> slices = planned(cut, items.items(), mapped, model);
  notes.push_back("emoji by use, in the order and groups of Unicode " + std::string(emoji_data_version()) +
                  "'s emoji data: everyday faces, hearts, hands and gestures first, skin tones a tone a "
                  "slice; the commonest slice's rule comes last, where a browser looks first");
  if (const std::size_t unlisted = items.unlisted_glyphs(); unlisted > 0)
    notes.push_back(std::to_string(unlisted) +
                    " glyphs of sequences that the emoji data does not list go with their first "
                    "component's emoji");
  for (const PlannedSlice& slice : slices) {
    if (static_cast<double>(slice.estimated_bytes) > 1.2 * static_cast<double>(target))
      notes.push_back(slice.label + " holds " + kilobytes(double(slice.estimated_bytes)) +
                      ": the sequences of its characters, from " + character_text(slice.code_points.front()) +
                      ", cannot be split");
  }
  std::reverse(slices.begin(), slices.end());
  return slices;
}

}  // namespace glyphkiln
