#pragma once
// The emoji of a face: Unicode's emoji data (order, groups, how each
// sequence is built; read from Debian's unicode-data at build time, see
// make_emoji_order.py) and the sequences the font itself draws as one glyph,
// read from its ligature lookups. A colour emoji font draws sequences newer
// than the data (Noto Color Emoji 2.042 reaches some 230 glyphs through
// ligatures that no sequence of Unicode 15.0's emoji-test.txt makes, and
// lists some 1,250 sequences backwards as well), so the font's own lookups
// say what goes together, and the data says how commonly it is used.

#include <hb.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "char_groups.h"

namespace glyphkiln {

// How Unicode's emoji data says a sequence is built.
enum class EmojiKind : std::uint8_t { Basic, Keycap, Flag, Tag, Modifier, Zwj, Component };

// One fully-qualified emoji (or component) of emoji-test.txt.
struct EmojiEntry {
  std::u32string_view code_points;
  std::string_view group, subgroup;  // "People & Body", "person-gesture"
  EmojiKind kind = EmojiKind::Basic;
  std::uint16_t version = 0;  // the emoji version that brought it, in tenths (E0.6: 6)
};

// In the data's order (CLDR's, that of keyboards). Made once and kept.
const std::vector<EmojiEntry>& emoji_entries();
// The Unicode version of the data ("15.0").
const char* emoji_data_version();

// Characters that need not be declared for a face to draw a cluster (ZWJ,
// variation selectors, tags): Unicode's Default_Ignorable_Code_Point.
bool is_default_ignorable(char32_t c);
// Whether `c` can be part of an emoji sequence: an emoji (Unicode's Emoji
// property: pictographs, the digits, # and * of keycaps), an emoji
// component (skin tones, hair styles, U+20E3, tags, ZWJ, variation
// selectors) or a regional indicator.
bool is_emoji_part(char32_t c);
// Whether `c` is a skin-tone modifier (U+1F3FB-1F3FF); its index 0-4 in `tone`.
bool is_skin_tone(char32_t c);

// Whether a face is an emoji font: of what it maps beyond ASCII, at least
// 200 characters and more than half are emoji with an emoji presentation of
// their own (Emoji_Presentation) or emoji components.
bool is_emoji_face(const MappedChars& mapped);

// A ligature of the face's GSUB reached from its characters: the
// characters whose glyphs it joins, in order (default ignorables included,
// as the font lists them), and its glyph.
struct FontLigature {
  std::u32string chars;
  hb_codepoint_t glyph = 0;
};
// Every ligature (GSUB lookup type 4, also through extension lookups) of the
// lookups the face's features use whose components are all glyphs the cmap
// maps. Bounded by the face's own size: the table is read, not shaped.
std::vector<FontLigature> font_ligatures(hb_face_t* face, const MappedChars& mapped);

}  // namespace glyphkiln
