#pragma once
// The frequency cut: the characters of CJK text in slices by how often
// pages use them, so that a page of prose loads a few slices of everyday
// characters and never the rare ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "char_groups.h"
#include "han_frequency.h"
#include "size_model.h"
#include "slice_plan.h"

namespace glyphkiln {

// The CJK group (kCjk, at `cjk` among the labels) in slices: the core
// (punctuation, spaces, digits; and kana for Japanese) at the head of the
// region's main sequence (ideographs, or Hangul for Korean), cut by
// frequency into slices of about `target` estimated bytes; the other
// sequence cut likewise; kana, Bopomofo and the CJK symbols in slices of
// their own. Adds the order it followed to `notes`.
std::vector<PlannedSlice> frequency_slices(const CharGroups& groups, std::uint16_t cjk, HanRegion region,
                                           const SizeModel& model, std::size_t target,
                                           std::vector<std::string>& notes);

}  // namespace glyphkiln
