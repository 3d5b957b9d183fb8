#pragma once
// Which slices of a kit a browser uses for a page's text, as Chromium does
// (tests/tst_kit_browser.cpp holds the pages that show it).
//
// Chromium sets text cluster by cluster and tries a family's faces from the
// last rule to the first. The first face whose unicode-range declares every
// character of a cluster (or of its composed form, which the shaper makes
// from a base and its marks where the face declares it) draws the whole
// cluster; when none does, the cluster goes to another font whole. Each
// face tried on the way whose range holds a character of the cluster is
// downloaded, even when it draws nothing. Characters that are default
// ignorable (joiners, variation selectors) need not be declared for a face
// to draw a cluster, but a face that declares one is downloaded all the
// same when it is tried. (Drawn, not drawn right: Chromium's glyph lookup
// gives no glyph for a character outside the face's range, so a ligature
// that has a ZWJ among its components needs the ZWJ declared; a variation
// sequence of 'cmap' format 14 is looked up from its base and does not.)
//
// The kit's figures of what a page loads, its tests and its preload hints
// all ask here.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace glyphkiln {

// The extended grapheme clusters of `text`, in order.
std::vector<std::u32string> text_clusters(std::u32string_view text);

// `declared`: each slice's code points, ascending, in the order of the
// kit's rules.
// The slice that draws `cluster`, if one declares it whole.
std::optional<std::size_t> serving_slice(std::span<const std::u32string_view> declared,
                                         std::u32string_view cluster);

struct PageSlices {
  std::vector<bool> loaded;  // by slice: downloaded for the page
  // The clusters of the page that no slice declares whole, which the
  // browser draws with another font.
  std::vector<std::u32string> unserved;
};
PageSlices page_slices(std::span<const std::u32string_view> declared, std::u32string_view text);

// A text's distinct clusters and the composed form of each, to ask
// page_slices of one text for many kits (language_cover.h) without
// splitting and composing it again each time.
struct PageClusters {
  std::vector<std::u32string> clusters;  // distinct, ascending
  std::vector<std::u32string> composed;  // of each
};
PageClusters page_clusters(std::u32string_view text);
PageSlices page_slices(std::span<const std::u32string_view> declared, const PageClusters& text);

}  // namespace glyphkiln
