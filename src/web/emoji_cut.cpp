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

// The everyday subgroups beyond Smileys & Emotion (see emoji_cut.h).
bool is_everyday(std::string_view group, std::string_view subgroup) {
  static constexpr std::array<std::string_view, 8> kEveryday{
      "hand-fingers-open", "hand-fingers-partial", "hand-single-finger", "hand-fingers-closed",
      "hands",             "person-gesture",       "event",              "sky & weather"};
  return group == "Smileys & Emotion" ||
         std::find(kEveryday.begin(), kEveryday.end(), subgroup) != kEveryday.end();
}

// The parts of the cut, in its order (see emoji_cut.h).
enum Part : int {
  kText = 0,                    // ASCII and Latin-1 the data does not name: the space, digits
  kEverydayPlain = 1,
  kEverydaySequences = 2,
  kEverydayTones = 3,           // + tone 0-4
  kOtherPlain = 8,
  kOtherSequences = 9,
  kOtherTones = 10,             // + tone 0-4
  kSeveralTones = 15,
  kUnnamed = 16,                // what neither the data nor a ligature of it names
};

// The tone of a part: which skin tone its slices declare, none (-1), or
// several (5).
int tone_of(int part) {
  if (part >= kEverydayTones && part < kEverydayTones + 5) return part - kEverydayTones;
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
  int part = kUnnamed;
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
    std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
      return std::tuple(a.part, a.rank, !a.listed, a.declared) < std::tuple(b.part, b.rank, !b.listed, b.declared);
    });
  }

  std::vector<Item>& items() { return items_; }
  std::size_t unlisted_sequences() const { return unlisted_; }

 private:
  // One sequence of the font (or a character alone) into the item of its
  // characters.
  void add(std::u32string_view chars, hb_codepoint_t glyph) {
    const std::u32string order = without_ignorables(chars);
    if (order.empty()) return;
    std::u32string declared = sorted_once(order);
    auto [at, fresh] = index_.try_emplace(declared, items_.size());
    if (fresh) items_.push_back({std::move(declared), {}, {}, SIZE_MAX, false, kUnnamed});
    Item& item = items_[at->second];
    for (char32_t c : chars)
      if (is_default_ignorable(c)) item.ignorable += c;
    item.ignorable = sorted_once(std::move(item.ignorable));
    if (std::find(item.glyphs.begin(), item.glyphs.end(), glyph) == item.glyphs.end()) item.glyphs.push_back(glyph);
    if (const auto found = rank_of_.find(order); found != rank_of_.end()) {
      item.rank = std::min(item.rank, found->second);
      item.listed = true;
    } else if (chars.size() > 1) {
      ++unlisted_;
      // Newer than the data: with its first component's emoji.
      if (const auto first = rank_of_.find(order.substr(0, 1)); first != rank_of_.end() && !item.listed)
        item.rank = std::min(item.rank, first->second);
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
    const bool everyday = is_everyday(entry.group, entry.subgroup);
    // A skin tone alone (the data's components) is plain.
    const bool toned = tone && item.declared.size() > 1;
    if (several_tones) {
      item.part = kSeveralTones;
    } else if (toned) {
      item.part = (everyday ? kEverydayTones : kOtherTones) + *tone;
    } else {
      const bool sequence = item.declared.size() > 1;
      item.part = everyday ? (sequence ? kEverydaySequences : kEverydayPlain)
                           : (sequence ? kOtherSequences : kOtherPlain);
    }
  }

  std::map<std::u32string, std::size_t> rank_of_;  // by a sequence's characters but the ignorables
  std::map<std::u32string, std::size_t> index_;    // by an item's declared characters
  std::vector<Item> items_;
  std::size_t unlisted_ = 0;
};

// One slice as the cut makes it: the characters it declares, and the items
// its declared characters hold whole.
struct CutSlice {
  std::u32string declared;
  std::vector<std::size_t> held;
  double bytes = 0;
};

// The greedy cut: items in order into the current slice while its closure
// (every item whose characters it declares) stays within the target.
class Cutter {
 public:
  Cutter(std::vector<Item>& items, const MappedChars& mapped, const SizeModel& model, double target)
      : items_(items), mapped_(mapped), model_(model), target_(target), by_char_(mapped.chars.size()),
        covered_(items.size(), 0), missing_(items.size(), 0), declared_(mapped.chars.size(), 0) {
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
      Undo undo;
      for (char32_t c : items_[i].declared) declare(c, undo);
      if (bytes_ > target_ && !members_.empty()) {
        rollback(undo);
        close();
        Undo fresh;
        for (char32_t c : items_[i].declared) declare(c, fresh);
      }
      members_.push_back(i);
    }
    if (!members_.empty()) close();
    return std::move(slices_);
  }

 private:
  struct Undo {
    std::vector<std::size_t> chars;  // declared, by index into the mapped characters
    std::vector<hb_codepoint_t> glyphs;
    double bytes = 0;
  };

  void open() {
    for (std::size_t i = 0; i < items_.size(); ++i) missing_[i] = static_cast<std::uint32_t>(items_[i].declared.size());
    std::fill(declared_.begin(), declared_.end(), 0);
    glyphs_.clear();
    members_.clear();
    bytes_ = model_.overhead();
  }

  void declare(char32_t c, Undo& undo) {
    const auto index = mapped_.index_of(c);
    if (!index || declared_[*index]) return;
    declared_[*index] = 1;
    undo.chars.push_back(*index);
    for (std::size_t item : by_char_[*index]) {
      if (--missing_[item] != 0) continue;
      for (hb_codepoint_t glyph : items_[item].glyphs) {
        if (!glyphs_.insert(glyph).second) continue;
        undo.glyphs.push_back(glyph);
        const double bytes = model_.of_glyph(glyph);
        bytes_ += bytes;
        undo.bytes += bytes;
      }
    }
  }

  void rollback(const Undo& undo) {
    for (std::size_t index : undo.chars) {
      declared_[index] = 0;
      for (std::size_t item : by_char_[index]) ++missing_[item];
    }
    for (hb_codepoint_t glyph : undo.glyphs) glyphs_.erase(glyph);
    bytes_ -= undo.bytes;
  }

  void close() {
    CutSlice slice;
    for (std::size_t k = 0; k < mapped_.chars.size(); ++k)
      if (declared_[k]) slice.declared += mapped_.chars[k];
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (missing_[i] != 0) continue;
      slice.held.push_back(i);
      covered_[i] = 1;
    }
    slice.bytes = bytes_;
    slices_.push_back(std::move(slice));
    open();
  }

  std::vector<Item>& items_;
  const MappedChars& mapped_;
  const SizeModel& model_;
  double target_;
  std::vector<std::vector<std::size_t>> by_char_;  // the items of each mapped character
  std::vector<std::uint8_t> covered_;              // held by a slice closed before
  std::vector<std::uint32_t> missing_;             // characters of each item the slice lacks
  std::vector<std::uint8_t> declared_;             // by the current slice
  std::unordered_set<hb_codepoint_t> glyphs_;
  std::vector<std::size_t> members_;  // items put in the current slice on their own account
  double bytes_ = 0;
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
    slice.code_points = cut[k].declared;
    for (char32_t c : slice.code_points)
      if (!owned.insert(c).second) slice.shared += c;
    for (std::size_t i : cut[k].held) slice.hinting += items[i].ignorable;
    slice.hinting = sorted_once(std::move(slice.hinting));
    std::u32string mapped_chars;
    for (char32_t c : slice.hinting)
      if (mapped.index_of(c)) mapped_chars += c;
    slice.hinting = std::move(mapped_chars);
    slice.estimated_bytes = estimate(model, slice.code_points + slice.hinting, mapped);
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
  if (items.unlisted_sequences() > 0)
    notes.push_back(std::to_string(items.unlisted_sequences()) +
                    " sequences of the font that the emoji data does not list go with their first "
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
