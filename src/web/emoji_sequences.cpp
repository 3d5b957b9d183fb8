/*
 * Turns a font's GSUB ligatures back into the character sequences that produce them, and serves
 * the emoji data and the character tests that go with it. font_ligatures has HarfBuzz collect the
 * lookups in use, then the table is walked by hand from lookup list to subtable to ligature set,
 * with glyph ids throughout; only at the end are the glyphs replaced by the characters mapped to
 * them. Damaged table data ends the level being read, and what was gathered before it is kept. The
 * emoji list is built once from generated arrays and shared by later callers.
 */
#include "emoji_sequences.h"

#include <hb-ot.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <unordered_map>

#include "byte_io.h"
#include "emoji_order_data.h"  // generated in the build folder
#include "harfbuzz_holders.h"

namespace glyphkiln {
namespace {

namespace data = emoji_order_data;

bool has(char32_t c, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0; }

// --- GSUB ligatures -------------------------------------------------------------

// The glyphs a Coverage table lists, in coverage index order (OpenType
// common table formats: format 1, a glyph array; format 2, ranges).
std::vector<std::uint16_t> coverage_glyphs(Bytes table, std::size_t offset) {
  std::vector<std::uint16_t> glyphs;
  Reader reader(table);
  std::uint16_t format = 0, count = 0;
  // Both formats open with these two fields, so one read serves them: `count` is a number of
  // glyphs in format 1 and of ranges in format 2.
  if (!reader.seek(offset) || !reader.read(format) || !reader.read(count)) return glyphs;
  for (std::uint16_t k = 0; k < count; ++k) {
    std::uint16_t first = 0, last = 0, start_index = 0;
    if (format == 1) {
      if (!reader.read(first)) break;
      glyphs.push_back(first);
    } else if (format == 2) {
      if (!reader.read(first) || !reader.read(last) || !reader.read(start_index) || last < first) break;
      // Ranges are in order and their indices follow on; a range that
      // claims more glyphs than the font can have is damage.
      if (glyphs.size() + std::size_t{last} - first > 0xFFFF) break;
      // The counter is wider than a glyph id because `last` may be 0xFFFF: a 16-bit counter would
      // wrap to 0 and never pass it.
      for (std::uint32_t g = first; g <= last; ++g) glyphs.push_back(static_cast<std::uint16_t>(g));
    } else {
      break;
    }
  }
  return glyphs;
}

// The ligatures of one LigatureSubstFormat1 subtable at `offset`, each as
// its glyphs (the first, then the components) and the ligature glyph.
void read_ligature_subtable(Bytes table, std::size_t offset,
                            std::vector<std::pair<std::vector<std::uint16_t>, std::uint16_t>>& out) {
  Reader reader(table);
  std::uint16_t format = 0, coverage = 0, set_count = 0;
  if (!reader.seek(offset) || !reader.read(format) || format != 1 || !reader.read(coverage) ||
      !reader.read(set_count))
    return;
  const std::vector<std::uint16_t> firsts = coverage_glyphs(table, offset + coverage);
  // Set number s belongs to the glyph at coverage index s, so the shorter of the two lists ends
  // the loop.
  for (std::uint16_t s = 0; s < set_count && s < firsts.size(); ++s) {
    std::uint16_t set_offset = 0, count = 0;
    // Each level has its own reader, so that following an offset does not lose the place in the
    // offset array above it.
    Reader set(table);
    if (!reader.read(set_offset) || !set.seek(offset + set_offset) || !set.read(count)) return;
    for (std::uint16_t l = 0; l < count; ++l) {
      std::uint16_t lig_offset = 0, glyph = 0, components = 0;
      Reader lig(table);
      if (!set.read(lig_offset) || !lig.seek(offset + set_offset + lig_offset) || !lig.read(glyph) ||
          !lig.read(components) || components == 0)
        break;
      std::vector<std::uint16_t> glyphs{firsts[s]};
      // The component count includes the first glyph, which comes from the coverage table: a count
      // of 3 means two more glyphs to read here.
      for (std::uint16_t k = 1; k < components; ++k) {
        std::uint16_t component = 0;
        if (!lig.read(component)) break;
        glyphs.push_back(component);
      }
      // A ligature cut short by the end of the table is dropped, since its shorter sequence would
      // be a wrong one.
      if (glyphs.size() == components) out.emplace_back(std::move(glyphs), glyph);
    }
  }
}

// Every ligature subtable of the GSUB lookups in `lookups`: lookup type 4,
// or an extension (type 7) of type 4.
std::vector<std::pair<std::vector<std::uint16_t>, std::uint16_t>> read_ligatures(Bytes gsub,
                                                                               const hb_set_t* lookups) {
  std::vector<std::pair<std::vector<std::uint16_t>, std::uint16_t>> ligatures;
  Reader reader(gsub);
  std::uint16_t list_offset = 0, count = 0;
  // The lookup list's offset sits at byte 8 of the GSUB header, after two version numbers and the
  // script and feature list offsets, 2 bytes each.
  if (!reader.seek(8) || !reader.read(list_offset) || !reader.seek(list_offset) || !reader.read(count))
    return ligatures;
  for (hb_codepoint_t index = HB_SET_VALUE_INVALID; hb_set_next(lookups, &index);) {
    // The set is walked in ascending order, so no later index can be in range either.
    if (index >= count) break;
    std::uint16_t offset = 0, type = 0, flags = 0, subtables = 0;
    Reader lookup(gsub);
    // The offsets follow the 2-byte count: lookup 3 has its own at list_offset + 2 + 6.
    if (!reader.seek(list_offset + 2u + 2u * index) || !reader.read(offset) ||
        !lookup.seek(std::size_t{list_offset} + offset) || !lookup.read(type) || !lookup.read(flags) ||
        !lookup.read(subtables))
      continue;
    const std::size_t start = std::size_t{list_offset} + offset;
    for (std::uint16_t k = 0; k < subtables; ++k) {
      std::uint16_t sub = 0;
      if (!lookup.read(sub)) break;
      std::size_t at = start + sub;
      if (type == 7) {  // ExtensionSubstFormat1: format, extension type, 32-bit offset
        Reader extension(gsub);
        std::uint16_t format = 0, inner = 0;
        std::uint32_t far = 0;
        // `far` counts from the extension subtable itself. It is compared with the bytes left
        // after `at`, so that no sum can overflow before the check.
        if (!extension.seek(at) || !extension.read(format) || !extension.read(inner) || !extension.read(far) ||
            inner != 4 || far > gsub.size() - at)
          continue;
        at += far;
      } else if (type != 4) {
        // The type belongs to the whole lookup, so its other subtables are of no use either; an
        // extension's inner type is tested for each subtable instead.
        break;
      }
      read_ligature_subtable(gsub, at, ligatures);
    }
  }
  return ligatures;
}

}  // namespace

const std::vector<EmojiEntry>& emoji_entries() {
  static const std::vector<EmojiEntry> entries = [] {
    std::vector<EmojiEntry> made;
    made.reserve(std::size(data::kSequences));
    const std::u32string_view all(data::kCodePoints, std::size(data::kCodePoints));
    std::size_t at = 0;
    for (const data::Sequence& sequence : data::kSequences) {
      // The sequences lie end to end in one array, in the order of kSequences, each closed by a 0:
      // with A B 0 C 0 the first is [0, 2) and the next starts at 3.
      const std::size_t end = all.find(char32_t{0}, at);
      const data::Subgroup& subgroup = data::kSubgroups[sequence.subgroup];
      made.push_back({all.substr(at, end - at), data::kGroups[subgroup.group], subgroup.name,
                      static_cast<EmojiKind>(sequence.kind), sequence.version});
      at = end + 1;
    }
    return made;
  }();
  return entries;
}

const char* emoji_data_version() { return data::kVersion; }

bool is_default_ignorable(char32_t c) { return has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT); }

bool is_emoji_part(char32_t c) {
  return has(c, UCHAR_EMOJI) || has(c, UCHAR_EMOJI_COMPONENT) || has(c, UCHAR_REGIONAL_INDICATOR);
}

// emoji_cut.cpp subtracts 0x1F3FB to number the tones 0 to 4, so this range must stay these five
// characters.
bool is_skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }

bool is_emoji_face(const MappedChars& mapped) {
  std::size_t beyond_ascii = 0, emoji = 0, presented = 0;
  for (char32_t c : mapped.chars) {
    // The ASCII digits, # and * are emoji components by Unicode's properties, and would count in
    // favour of an ordinary text font.
    if (c < 0x80) continue;
    ++beyond_ascii;
    emoji += has(c, UCHAR_EMOJI_PRESENTATION) || has(c, UCHAR_EMOJI_COMPONENT) ||
             has(c, UCHAR_EXTENDED_PICTOGRAPHIC);
    presented += has(c, UCHAR_EMOJI_PRESENTATION);
  }
  // Both tests must hold: 300 emoji among 20,000 other characters fail the share, and a small
  // symbol font fails the 200. Exactly half is not enough.
  return presented >= 200 && emoji * 2 > beyond_ascii;
}

std::vector<FontLigature> font_ligatures(hb_face_t* face, const MappedChars& mapped) {
  const subset::BlobPtr blob = subset::reference_table(face, HB_OT_TAG_GSUB);
  unsigned length = 0;
  const char* bytes = hb_blob_get_data(blob.get(), &length);
  if (length == 0) return {};
  const subset::SetPtr lookups = subset::make_set();
  // The null lists ask for every script, language and feature.
  hb_ot_layout_collect_lookups(face, HB_OT_TAG_GSUB, nullptr, nullptr, nullptr, lookups.get());
  // The character of each mapped glyph (the lowest, where several share one).
  std::unordered_map<hb_codepoint_t, char32_t> char_of;
  // Walking down from the end lets the lowest index write last and win.
  for (std::size_t i = mapped.chars.size(); i-- > 0;) char_of[mapped.glyphs[i]] = mapped.chars[i];
  std::vector<FontLigature> ligatures;
  for (auto& [glyphs, glyph] :
       read_ligatures(Bytes(reinterpret_cast<const std::uint8_t*>(bytes), length), lookups.get())) {
    FontLigature ligature{{}, glyph};
    for (std::uint16_t g : glyphs) {
      const auto found = char_of.find(g);
      // Stopping here leaves `chars` shorter than `glyphs`, which the size test below takes as the
      // sign to drop the ligature.
      if (found == char_of.end()) break;
      ligature.chars += found->second;
    }
    // A component no character maps is another lookup's output: text
    // reaches such a ligature only through that lookup, which the subset's
    // closure follows; the plan need not.
    if (ligature.chars.size() == glyphs.size()) ligatures.push_back(std::move(ligature));
  }
  return ligatures;
}

}  // namespace glyphkiln
