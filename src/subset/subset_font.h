#pragma once
// The font work of glyphkiln-subset: reduce a font file held in memory to the
// glyphs of some characters, check the result and give it back in the
// file's own container.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "container.h"
#include "harfbuzz_subset.h"
#include "result.h"
#include "sfnt.h"

namespace glyphkiln::subset {

// The source as plain bytes: a view of the file itself when it is plain
// (the usual case, and a CJK collection is 20 MB that need not be copied),
// else its decoded tables, held in `decoded`. For a face of a collection
// `sfnt` is the whole collection, and `directory` and `face` are the face's;
// its subset is written as a plain font of its own.
struct SourceFont {
  Container container = Container::Sfnt;  // the subset's
  ByteBuffer decoded;
  Bytes sfnt;
  SfntDirectory directory;
  FacePtr face;  // over `sfnt`
  std::uint32_t glyph_count = 0;
};

// `face` picks a face of a collection, which needs one; a single font is
// face 0. Refuses what is not a font at all (HarfBuzz would quietly make an
// empty font of it). `file` must outlive the result.
Result<std::unique_ptr<SourceFont>> open_source(Bytes file, std::optional<std::uint32_t> face);

struct SubsetFont {
  ByteBuffer file;  // in the source's container
  // What the subset lacks that its user may not expect, one sentence each:
  // none of the characters is in the font, a table was left out and why.
  std::vector<std::string> warnings;
  // The variations could not be kept valid, so the subset is the font's
  // default instance: a style sheet must describe it as that instance.
  bool default_instance = false;
};

// The subset of the glyphs of `characters` and of the space and no-break
// space, with glyph names, the .notdef outline, every layout feature, every
// 'name' record, and the 'kern' pairs and 'SVG ' documents of its glyphs.
// Unchecked: see verify_subset.
Result<SubsetFont> make_subset(const SourceFont& source, const std::u32string& characters);

// A slice of a web font: make_subset without what no browser reads. The
// legacy 'kern' table goes where 'GPOS' kerns the font (a shaper then reads
// only 'GPOS'), 'name' keeps the records of IDs 0-6, 13-14 and 16-17 (and
// those 'fvar' and 'STAT' name) in every language, and 'post' holds no
// glyph names. The saving is a few kilobytes, paid by every slice a page
// loads.
Result<SubsetFont> make_web_subset(const SourceFont& source, const std::u32string& characters);

// What a subset must pass before it is written: it opens, is in the
// source's container, holds the tables a font needs where the source had
// them, maps every character of `characters` that the source maps (as
// HarfBuzz reads both fonts' cmap), and passes the checks of
// subset_checks.h.
Status verify_subset(const SourceFont& source, Bytes subset_file, const std::u32string& characters);

// make_subset, or a stand-in for it (tests hand the checks damaged fonts).
using SubsetMaker =
    std::function<Result<SubsetFont>(const SourceFont& source, const std::u32string& characters)>;

// `file` is a plain, WOFF or WOFF2 font, or a collection, bare or in WOFF2,
// with `face` the face to take. The subset made of it, verified.
Result<SubsetFont> subset_font_file(Bytes file, const std::u32string& characters,
                                    std::optional<std::uint32_t> face = std::nullopt,
                                    const SubsetMaker& make = make_subset);

}  // namespace glyphkiln::subset
