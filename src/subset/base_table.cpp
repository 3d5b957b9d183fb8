#include "base_table.h"

#include <unordered_set>

namespace glyphkiln::subset {
namespace {

constexpr std::uint16_t kGlyphPointFormat = 2;

// Walks the table from its axes down to every BaseCoord (OpenType 'BASE').
// Offsets are relative to the structure that holds them; each structure is
// visited once, so a table whose offsets all point at one place costs no
// more than its size.
class BaseWalk {
 public:
  explicit BaseWalk(Bytes base) : base_(base) {}

  Result<bool> names_glyphs() {
    Reader header(base_);
    std::uint16_t major = 0, minor = 0, horizontal = 0, vertical = 0;
    if (!header.read(major) || !header.read(minor) || !header.read(horizontal) ||
        !header.read(vertical))
      return Failure{"it is too short for its header"};
    if (major != 1) return Failure{"it has an unknown version"};
    if ((horizontal != 0 && !axis(horizontal)) || (vertical != 0 && !axis(vertical)))
      return Failure{"it has an offset outside it"};
    return names_glyphs_;
  }

 private:
  // Offset16 at `at`, relative to `from`: the absolute offset, or 0 for none.
  bool offset_at(std::size_t at, std::size_t from, std::size_t& out) const {
    Reader reader(base_);
    std::uint16_t offset = 0;
    if (!reader.seek(at) || !reader.read(offset)) return false;
    out = offset == 0 ? 0 : from + offset;
    return out <= base_.size();
  }
  bool u16_at(std::size_t at, std::uint16_t& out) const {
    Reader reader(base_);
    return reader.seek(at) && reader.read(out);
  }
  enum Kind : std::size_t { kScript, kValues, kMinMax, kCoord };
  bool first_visit(std::size_t at, Kind kind) { return visited_.insert(at << 2 | kind).second; }

  // Axis: baseTagList, baseScriptList.
  bool axis(std::size_t at) {
    std::size_t scripts = 0;
    return offset_at(at + 2, at, scripts) && (scripts == 0 || script_list(scripts));
  }
  // BaseScriptList: count, then records of a tag and an offset.
  bool script_list(std::size_t at) {
    std::uint16_t count = 0;
    if (!u16_at(at, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t script = 0;
      if (!offset_at(at + 2 + 6 * i + 4, at, script)) return false;
      if (script != 0 && first_visit(script, kScript) && !base_script(script)) return false;
    }
    return true;
  }
  // BaseScript: baseValues, defaultMinMax, count, records of a tag and a MinMax.
  bool base_script(std::size_t at) {
    std::size_t values = 0, min_max_table = 0;
    std::uint16_t count = 0;
    if (!offset_at(at, at, values) || !offset_at(at + 2, at, min_max_table) ||
        !u16_at(at + 4, count))
      return false;
    if (values != 0 && first_visit(values, kValues) && !base_values(values)) return false;
    if (min_max_table != 0 && first_visit(min_max_table, kMinMax) && !min_max(min_max_table))
      return false;
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t language = 0;
      if (!offset_at(at + 6 + 6 * i + 4, at, language)) return false;
      if (language != 0 && first_visit(language, kMinMax) && !min_max(language)) return false;
    }
    return true;
  }
  // BaseValues: defaultBaselineIndex, count, BaseCoord offsets.
  bool base_values(std::size_t at) {
    std::uint16_t count = 0;
    if (!u16_at(at + 2, count)) return false;
    for (std::size_t i = 0; i < count; ++i)
      if (!coord_at(at + 4 + 2 * i, at)) return false;
    return true;
  }
  // MinMax: minCoord, maxCoord, count, records of a tag, minCoord, maxCoord.
  bool min_max(std::size_t at) {
    std::uint16_t count = 0;
    if (!coord_at(at, at) || !coord_at(at + 2, at) || !u16_at(at + 4, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t record = at + 6 + 8 * i;
      if (!coord_at(record + 4, at) || !coord_at(record + 6, at)) return false;
    }
    return true;
  }
  bool coord_at(std::size_t at, std::size_t from) {
    std::size_t coord = 0;
    std::uint16_t format = 0;
    if (!offset_at(at, from, coord)) return false;
    if (coord == 0 || !first_visit(coord, kCoord)) return true;
    if (!u16_at(coord, format)) return false;
    names_glyphs_ = names_glyphs_ || format == kGlyphPointFormat;
    return true;
  }

  Bytes base_;
  std::unordered_set<std::size_t> visited_;  // offset and kind of each structure seen
  bool names_glyphs_ = false;
};

}  // namespace

Result<bool> base_names_glyphs(Bytes base) {
  return BaseWalk(base).names_glyphs();
}

}  // namespace glyphkiln::subset
