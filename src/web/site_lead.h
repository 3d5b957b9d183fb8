#pragma once
// The site's own characters ahead of the rest of a face (--site): slices of
// just the characters a site's pages use, cut so that each page loads
// little beyond its own characters, in few files. The rest of the face is
// sliced as it would be without a site, for new text.

#include <string>
#include <vector>

#include "char_groups.h"
#include "size_model.h"
#include "slice_plan.h"

namespace glyphkiln {

// The characters of `pages` that `mapped` holds, in slices labelled
// "site-1", "site-2", ..., the one the most pages load first. Each
// character starts in a group of the characters used by exactly the same
// pages; groups are then merged while a merge saves the pages bytes, a
// request costing a page what a small file would. Ideographs, kana and
// Hangul are cut freely; the letters, digits and punctuation of other
// scripts stay with the rest of their script, which a font kerns and joins
// as one. Adds a note of the cut to `notes`.
std::vector<PlannedSlice> site_lead_slices(const MappedChars& mapped, const std::vector<std::u32string>& pages,
                                           const SizeModel& model, std::vector<std::string>& notes);

}  // namespace glyphkiln
