#pragma once
// Emoji fonts in slices by use, so that a page of everyday emoji loads a
// few slices of a colour font of 10 MB.
//
// What goes together. Chromium sets an emoji sequence (a ZWJ sequence, a
// skin tone, a flag, a keycap) as one cluster and draws it with the first
// face, from the last rule back, whose unicode-range declares every
// character of it but the default ignorables (ZWJ, variation selectors,
// tags), and downloads every face it tries on the way whose range holds any
// of them (page_slices.h). A slice that declares all of a sequence's
// characters therefore draws it when it is the last rule that does, and its
// file must then hold the sequence's ligature: the subset keeps one exactly
// when the file maps every component. And the face must declare the
// ignorables among them too: Chromium's HarfBuzz callbacks give no glyph
// for a character outside the face's range, and a sequence whose ZWJ has
// no glyph is drawn in pieces (a page of 300 emoji differed from the whole
// font in 108,296 pixels while the slices mapped ZWJ undeclared). So a
// slice declares the shared components (skin tones, ♀ ♂, 👩 and the 💻 of
// 👩‍💻, ZWJ, tags) of every sequence it holds (PlannedSlice::shared). What
// a slice holds is then not a choice but a closure: every sequence of the
// font made of the characters it declares. The cut measures each slice by
// that closure.
//
// By use. The emoji data has no counts; its groups do the work: faces,
// hearts and the other emotions, hands, people's gestures, celebrations and
// the sky (🔥 ✨) are the everyday emoji (they hold most of the commonest
// hundred in Unicode's published frequency figures), and a plain emoji is
// used far more than its skin-tone and gender variants. So the cut takes, in
// the data's own order within each part:
//   1. the everyday emoji, plain, then their ZWJ sequences (🤷‍♀️, ❤️‍🔥);
//   2. the everyday emoji with one skin tone, one tone at a time, then
//      their sequences with one (🤦🏽‍♀️), one tone at a time;
//   3. every other emoji, plain, then the other sequences and flags;
//   4. the other sequences with one skin tone, one tone at a time;
//   5. those with several tones (🧑🏻‍🤝‍🧑🏿), and what no data names.
// A slice with one skin tone of many emoji serves a page whose writer uses
// that tone; slices of one emoji in all five tones would all declare the
// same modifier, and a page would load each of them. Sequences newer than
// the data go with their first component's emoji.
//
// The rule order. The commonest slice comes last, where Chromium looks
// first: a later rule that declares a component of an earlier slice's
// cluster is downloaded for it, and the common slices are the ones a page
// loads anyway. Each character is the own of the commonest slice that
// declares it (the last of them in rule order, so a page of plain emoji
// loads that one only). A ZWJ sequence loads every slice holding ZWJ
// sequences that Chromium tries before its own: cheap for the everyday
// ones, whose slice comes early, dear for a rare profession.

#include <hb.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "char_groups.h"
#include "size_model.h"
#include "slice_plan.h"

namespace glyphkiln {

// An emoji's colour bitmap is some 3 KB of PNG that WOFF2 barely
// compresses: a slice is seven of the frequency cut's targets (245 KB by
// default, some 90 emoji), so a page of a few emoji costs a few requests.
inline constexpr std::size_t kEmojiTargetFactor = 7;

// The labels of the emoji cut's slices: "emoji-1" (the commonest) and on.
inline constexpr std::string_view kEmojiPrefix = "emoji-";
bool is_emoji_slice(const PlannedSlice& slice);

// The slices of an emoji face (is_emoji_face) in the order of the kit's
// rules, the rarest first. Each of about `target` estimated bytes at most,
// but a sequence whose characters cannot be split (Noto Color Emoji's 🏴
// and its hundred tag sequences of subdivisions) makes a slice of its own
// whatever its size. Adds what it did to `notes`.
std::vector<PlannedSlice> emoji_slices(hb_face_t* face, const MappedChars& mapped, const SizeModel& model,
                                       std::size_t target, std::vector<std::string>& notes);

}  // namespace glyphkiln
