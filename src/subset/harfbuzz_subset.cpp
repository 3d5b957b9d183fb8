// The plan functions (hb_subset_plan_create_or_fail, its glyph maps and
// hb_subset_plan_execute_or_fail) are exported by HarfBuzz 6.0's subset
// library but declared only for builds that ask for its experimental API.
#define HB_EXPERIMENTAL_API
#include "harfbuzz_subset.h"

#include <hb-ot.h>
#include <hb-subset.h>

#include <algorithm>
#include <array>

namespace glyphkiln::subset {
namespace {

struct InputFree {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using InputPtr = std::unique_ptr<hb_subset_input_t, InputFree>;

// Tables that hold neither glyph IDs nor anything per glyph, passed through
// whole: 'name' with every record (HarfBuzz keeps name IDs 0-6 in English
// only by default, which loses licences, typographic names and every other
// language), FontForge's 'FFTM' timestamps and 'meta' metadata (HarfBuzz
// drops both as unknown).
constexpr std::array<std::uint32_t, 3> kPassedThrough = {tag("name"), tag("FFTM"), tag("meta")};

// The tables HarfBuzz 6.0 rewrites for the subset (hb-subset.cc,
// _subset_table). Its subset input says which tables it drops and which it
// passes through by default, but not this list.
constexpr std::array<std::uint32_t, 30> kHarfBuzzSubsets = {
    tag("glyf"), tag("loca"), tag("hdmx"), tag("name"), tag("head"), tag("hhea"),
    tag("hmtx"), tag("vhea"), tag("vmtx"), tag("maxp"), tag("sbix"), tag("cmap"),
    tag("OS/2"), tag("post"), tag("COLR"), tag("CPAL"), tag("CBLC"), tag("CBDT"),
    tag("MATH"), tag("CFF "), tag("CFF2"), tag("VORG"), tag("GDEF"), tag("GSUB"),
    tag("GPOS"), tag("gvar"), tag("HVAR"), tag("VVAR"), tag("fvar"), tag("STAT")};

template <typename List>
bool listed(const List& list, std::uint32_t value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// HarfBuzz's default drop and pass-through sets, read once from a fresh
// subset input so that they follow the library the program runs with.
struct DefaultSets {
  std::vector<std::uint32_t> dropped;
  std::vector<std::uint32_t> passed;
};

std::vector<std::uint32_t> members(const hb_set_t* set) {
  std::vector<std::uint32_t> out;
  for (hb_codepoint_t value = HB_SET_VALUE_INVALID; hb_set_next(set, &value);)
    out.push_back(value);
  return out;
}

const DefaultSets& default_sets() {
  static const DefaultSets sets = [] {
    DefaultSets read;
    InputPtr input(hb_subset_input_create_or_fail());
    if (!input) return read;
    read.dropped = members(hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG));
    read.passed = members(hb_subset_input_set(input.get(), HB_SUBSET_SETS_NO_SUBSET_TABLE_TAG));
    return read;
  }();
  return sets;
}

void pin_every_axis(hb_subset_input_t* input, hb_face_t* face) {
  unsigned count = hb_ot_var_get_axis_count(face);
  std::vector<hb_ot_var_axis_info_t> axes(count);
  hb_ot_var_get_axis_infos(face, 0, &count, axes.data());
  for (const hb_ot_var_axis_info_t& axis : axes)
    hb_subset_input_pin_axis_to_default(input, face, axis.tag);
}

// The 'name' records browsers read, in every language: the family,
// style, full and PostScript names and the version (IDs 0-6), the licence
// and its address (13-14), the typographic family and style (16-17).
// HarfBuzz keeps those a variable font's 'fvar' and 'STAT' name as well.
void keep_browser_names(hb_subset_input_t* input) {
  hb_set_t* ids = hb_subset_input_set(input, HB_SUBSET_SETS_NAME_ID);
  hb_set_clear(ids);
  hb_set_add_range(ids, 0, 6);
  for (hb_codepoint_t id : {13u, 14u, 16u, 17u}) hb_set_add(ids, id);
  hb_set_t* languages = hb_subset_input_set(input, HB_SUBSET_SETS_NAME_LANG_ID);
  hb_set_clear(languages);
  hb_set_invert(languages);
}

Result<InputPtr> make_input(hb_face_t* face, const SubsetRequest& request) {
  InputPtr input(hb_subset_input_create_or_fail());
  if (!input) return Failure{"there is not enough memory to start subsetting"};
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t code_point : request.characters) hb_set_add(unicodes, code_point);
  hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
  for (std::uint32_t glyph : request.glyphs) hb_set_add(glyphs, glyph);
  // HarfBuzz drops TrueType glyph names and empties the .notdef outline by
  // default; subsets for a page need neither loss, slices of a web font kit
  // the names no browser reads.
  hb_subset_input_set_flags(input.get(), request.browser_names_only
                                             ? HB_SUBSET_FLAGS_NOTDEF_OUTLINE
                                             : HB_SUBSET_FLAGS_GLYPH_NAMES | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  // By default only a list of common features survives, so a font loses its
  // stylistic sets, fractions and the like. The inverse of the empty set is
  // every tag; scripts already default to all, set here so it stays so.
  for (hb_subset_sets_t kind :
       {HB_SUBSET_SETS_LAYOUT_FEATURE_TAG, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG}) {
    hb_set_t* tags = hb_subset_input_set(input.get(), kind);
    hb_set_clear(tags);
    hb_set_invert(tags);
  }
  hb_set_t* passed = hb_subset_input_set(input.get(), HB_SUBSET_SETS_NO_SUBSET_TABLE_TAG);
  hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (std::uint32_t table_tag : kPassedThrough) {
    if (!(request.browser_names_only && table_tag == tag("name"))) hb_set_add(passed, table_tag);
  }
  if (request.browser_names_only) keep_browser_names(input.get());
  // The drop list wins over the pass-through list.
  for (std::uint32_t table_tag : request.passed_through_tables) {
    hb_set_del(dropped, table_tag);
    hb_set_add(passed, table_tag);
  }
  for (std::uint32_t table_tag : request.left_out_tables) hb_set_add(dropped, table_tag);
  if (request.default_instance) pin_every_axis(input.get(), face);
  return input;
}

}  // namespace

void PlanFree::operator()(hb_subset_plan_t* plan) const {
  hb_subset_plan_destroy(plan);
}

FacePtr make_face(Bytes plain, std::uint32_t index) {
  BlobPtr blob(hb_blob_create(reinterpret_cast<const char*>(plain.data()),
                              static_cast<unsigned>(plain.size()), HB_MEMORY_MODE_READONLY, nullptr,
                              nullptr));
  return FacePtr(hb_face_create(blob.get(), index));
}

BlobPtr make_blob(ByteBuffer data) {
  auto owned = std::make_unique<ByteBuffer>(std::move(data));
  const auto* bytes = reinterpret_cast<const char*>(owned->data());
  const auto length = static_cast<unsigned>(owned->size());
  return BlobPtr(hb_blob_create(bytes, length, HB_MEMORY_MODE_READONLY, owned.release(),
                                [](void* buffer) { delete static_cast<ByteBuffer*>(buffer); }));
}

Result<SubsetPlan> SubsetPlan::create(hb_face_t* source, const SubsetRequest& request) {
  Result<InputPtr> input = make_input(source, request);
  if (!input) return Failure{input.reason()};
  SubsetPlan plan;
  plan.plan_.reset(hb_subset_plan_create_or_fail(source, input->get()));
  if (!plan.plan_) return Failure{"there is not enough memory to plan the subset"};
  return plan;
}

std::uint32_t SubsetPlan::glyph_count() const {
  return hb_map_get_population(hb_subset_plan_new_to_old_glyph_mapping(plan_.get()));
}

bool SubsetPlan::keeps_character(char32_t code_point) const {
  return hb_map_has(hb_subset_plan_unicode_to_old_glyph_mapping(plan_.get()), code_point) != 0;
}

std::optional<std::uint32_t> SubsetPlan::new_glyph(char32_t code_point) const {
  const hb_codepoint_t old_glyph =
      hb_map_get(hb_subset_plan_unicode_to_old_glyph_mapping(plan_.get()), code_point);
  if (old_glyph == HB_MAP_VALUE_INVALID) return std::nullopt;
  const hb_codepoint_t glyph =
      hb_map_get(hb_subset_plan_old_to_new_glyph_mapping(plan_.get()), old_glyph);
  if (glyph == HB_MAP_VALUE_INVALID) return std::nullopt;
  return glyph;
}

Result<GlyphMap> SubsetPlan::glyph_map(std::uint32_t source_glyph_count) const {
  const hb_map_t* new_to_old = hb_subset_plan_new_to_old_glyph_mapping(plan_.get());
  std::vector<std::uint32_t> kept(hb_map_get_population(new_to_old));
  for (std::uint32_t id = 0; id < kept.size(); ++id) {
    kept[id] = hb_map_get(new_to_old, id);
    if (kept[id] == HB_MAP_VALUE_INVALID) return Failure{"HarfBuzz left a gap in the glyph IDs"};
  }
  return GlyphMap::from_kept(std::move(kept), source_glyph_count);
}

FacePtr SubsetPlan::execute() const {
  return FacePtr(hb_subset_plan_execute_or_fail(plan_.get()));
}

HarfBuzzTreatment harfbuzz_treatment(std::uint32_t table_tag) {
  const DefaultSets& sets = default_sets();
  if (listed(kPassedThrough, table_tag)) return HarfBuzzTreatment::Kept;
  if (listed(sets.dropped, table_tag)) return HarfBuzzTreatment::Dropped;
  if (listed(kHarfBuzzSubsets, table_tag) || listed(sets.passed, table_tag))
    return HarfBuzzTreatment::Kept;
  return HarfBuzzTreatment::Unknown;
}

bool harfbuzz_keeps(std::uint32_t table_tag) {
  return harfbuzz_treatment(table_tag) == HarfBuzzTreatment::Kept;
}

}  // namespace glyphkiln::subset
