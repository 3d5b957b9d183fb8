#pragma once
// HarfBuzz's subsetter, through its plan API: the plan tells which glyphs it
// keeps and their new IDs before it writes the subset, and the subset comes
// back as a face to which we add the tables we subset ourselves.

#include <hb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"
#include "glyph_map.h"
#include "harfbuzz_holders.h"
#include "result.h"

// Declared in <hb-subset.h>, which only harfbuzz_subset.cpp includes: the
// plan functions need a definition that must come before its first inclusion.
struct hb_subset_plan_t;

namespace glyphkiln::subset {

struct PlanFree {
  void operator()(hb_subset_plan_t* plan) const;
};
using PlanPtr = std::unique_ptr<hb_subset_plan_t, PlanFree>;

// A face over `plain`, which must outlive it: the sfnt itself, or face
// `index` of a collection.
FacePtr make_face(Bytes plain, std::uint32_t index = 0);

// A blob that owns `data`.
BlobPtr make_blob(ByteBuffer data);

struct SubsetRequest {
  std::u32string characters;                   // kept with their glyphs
  std::vector<std::uint32_t> glyphs;           // kept besides those of the characters
  std::vector<std::uint32_t> left_out_tables;  // dropped besides HarfBuzz's own list
  // Taken off HarfBuzz's drop list and passed through whole: the caller has
  // made sure they hold no glyph ID and nothing per glyph.
  std::vector<std::uint32_t> passed_through_tables;
  // Every variation axis pinned at its default: the default instance, as a
  // font without variations.
  bool default_instance = false;
  // Only the 'name' records and 'post' data browsers read (see
  // make_web_subset); otherwise every record and the glyph names stay.
  bool browser_names_only = false;
};

class SubsetPlan {
 public:
  // Fails only when HarfBuzz has no memory for the plan.
  static Result<SubsetPlan> create(hb_face_t* source, const SubsetRequest& request);

  // Glyphs the subset holds, .notdef included.
  std::uint32_t glyph_count() const;
  // Whether the subset maps `code_point` (through the cmap subtable HarfBuzz
  // reads, which may be a symbol one).
  bool keeps_character(char32_t code_point) const;
  // The subset's glyph for `code_point`, when it keeps the character.
  std::optional<std::uint32_t> new_glyph(char32_t code_point) const;
  Result<GlyphMap> glyph_map(std::uint32_t source_glyph_count) const;

  // The subset as a face built of tables, to which more can be added with
  // hb_face_builder_add_table; null when HarfBuzz fails to subset a table.
  FacePtr execute() const;

 private:
  PlanPtr plan_;
};

// What HarfBuzz does by default, with the settings SubsetPlan uses, with a
// table of the source: subsets it or passes it through whole (Kept), drops
// it as one it cannot subset (Dropped, its default drop list), or drops it
// as one it does not know (Unknown).
enum class HarfBuzzTreatment { Kept, Dropped, Unknown };
HarfBuzzTreatment harfbuzz_treatment(std::uint32_t table_tag);
bool harfbuzz_keeps(std::uint32_t table_tag);

}  // namespace glyphkiln::subset
