/*
 * Turns a FontSpec into the bytes of a TrueType font, and several finished fonts into one
 * collection. build_font wraps the glyph list in an Outlines, and the glyf, loca, head, hhea, maxp
 * and hmtx builders take their boxes and counts from it, so the derived numbers agree with each
 * other. The cmap, post, name and OS/2 builders work from the spec alone. Each builder returns one
 * table's bytes; extra tables then replace or join them before build_sfnt assembles the file.
 * simple_font and unicode_cmap fill in specs for the common case.
 */
#include "font_builder.h"

#include <algorithm>
#include <array>
#include <map>

namespace glyphkiln::test {
namespace {

using glyphkiln::ByteBuffer;
using glyphkiln::TableData;
using glyphkiln::tag;
using glyphkiln::Writer;
using CodeMap = std::vector<std::pair<char32_t, std::uint16_t>>;

// --- glyf, loca and the numbers derived from the outlines --------------------

struct Box {
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  // Tells a box that has seen no point from one whose only point is the origin; both have four
  // zeros.
  bool empty = true;

  void add(int x, int y) {
    // The first point sets all four sides. Starting from the zeros instead would stretch a glyph
    // spanning 100 to 500 back to x_min 0.
    if (empty) {
      *this = {x, y, x, y, false};
      return;
    }
    x_min = std::min(x_min, x);
    y_min = std::min(y_min, y);
    x_max = std::max(x_max, x);
    y_max = std::max(y_max, y);
  }
  // Merges a component's box moved by its offset. A shift keeps the box's shape, so adding two
  // opposite corners is enough. An empty box must add nothing, or its zeros would count as a
  // point.
  void add(const Box& other, int dx, int dy) {
    if (other.empty) return;
    add(other.x_min + dx, other.y_min + dy);
    add(other.x_max + dx, other.y_max + dy);
  }
};

// What maxp counts for one glyph, components resolved.
struct GlyphCounts {
  int points = 0;
  int contours = 0;
  int depth = 0;  // 0 for a simple glyph
};

// Composites may refer to each other; a test may build a cycle on purpose, so
// resolution stops at a depth no real font reaches.
constexpr int kMaxDepth = 16;

// Resolves components to boxes and point counts, working them out anew on each call. It keeps a
// reference to the glyph list, which must outlive it and not change between the table builders.
class Outlines {
 public:
  explicit Outlines(const std::vector<GlyphSpec>& glyphs) : glyphs_(glyphs) {}

  Box box(std::uint16_t glyph, int depth = 0) const {
    Box result;
    // A component naming a glyph past the end of the list, or lying more than 16 levels down,
    // yields an empty box. That is what ends a cycle.
    if (glyph >= glyphs_.size() || depth > kMaxDepth) return result;
    const GlyphSpec& spec = glyphs_[glyph];
    // Components take precedence: a glyph that has both is treated as a composite and its own
    // contours are ignored, as they are in counts() and build_glyf_loca.
    if (!spec.components.empty()) {
      for (const Component& c : spec.components) result.add(box(c.glyph, depth + 1), c.dx, c.dy);
      return result;
    }
    for (const Contour& contour : spec.contours)
      for (const Point& p : contour) result.add(p.x, p.y);
    return result;
  }

  GlyphCounts counts(std::uint16_t glyph, int depth = 0) const {
    GlyphCounts result;
    if (glyph >= glyphs_.size() || depth > kMaxDepth) return result;
    const GlyphSpec& spec = glyphs_[glyph];
    for (const Component& c : spec.components) {
      const GlyphCounts part = counts(c.glyph, depth + 1);
      result.points += part.points;
      result.contours += part.contours;
      // One more than the deepest component: a composite of simple glyphs has depth 1, a composite
      // of that one 2. A glyph that refers to itself stops at 17, since the call at depth 17
      // returns 0 and the 17 calls above it add one each.
      result.depth = std::max(result.depth, part.depth + 1);
    }
    if (spec.components.empty()) {
      for (const Contour& contour : spec.contours) {
        result.points += static_cast<int>(contour.size());
        // A contour without points is not counted, because write_simple_glyph leaves it out too.
        result.contours += contour.empty() ? 0 : 1;
      }
    }
    return result;
  }

 private:
  const std::vector<GlyphSpec>& glyphs_;
};

void write_box(Writer& out, const Box& box) {
  out.i16(static_cast<std::int16_t>(box.x_min));
  out.i16(static_cast<std::int16_t>(box.y_min));
  out.i16(static_cast<std::int16_t>(box.x_max));
  out.i16(static_cast<std::int16_t>(box.y_max));
}

// Every point as a 16-bit delta with no short or repeated forms: the longest
// encoding, but the one whose bytes a reader of a failing test can follow.
void write_simple_glyph(Writer& out, const GlyphSpec& glyph, const Box& box) {
  // A contour is stored by the index of its last point, which a contour with no points does not
  // have, so those are dropped before the count is written.
  std::vector<const Contour*> contours;
  for (const Contour& contour : glyph.contours)
    if (!contour.empty()) contours.push_back(&contour);
  out.i16(static_cast<std::int16_t>(contours.size()));
  write_box(out, box);
  // Starts at -1 because the stored values are indexes, not counts: contours of 4 and 3 points
  // give 3 and 6.
  int last_point = -1;
  for (const Contour* contour : contours) {
    last_point += static_cast<int>(contour->size());
    out.u16(static_cast<std::uint16_t>(last_point));
  }
  out.u16(0);  // instructionLength
  for (const Contour* contour : contours)
    for (const Point& p : *contour) out.u8(p.on_curve ? 0x01 : 0x00);
  // The previous point carries over from one contour to the next; only the very first delta is
  // taken from the origin. The rectangle from (100, 0) to (500, 700) gives x deltas 100, 0, 400,
  // 0.
  int previous = 0;
  for (const Contour* contour : contours)
    for (const Point& p : *contour) {
      out.i16(static_cast<std::int16_t>(p.x - previous));
      previous = p.x;
    }
  // The y deltas start from the origin again. The same rectangle gives 0, 700, 0, -700.
  previous = 0;
  for (const Contour* contour : contours)
    for (const Point& p : *contour) {
      out.i16(static_cast<std::int16_t>(p.y - previous));
      previous = p.y;
    }
}

void write_composite_glyph(Writer& out, const GlyphSpec& glyph, const Box& box) {
  constexpr std::uint16_t kArgsAreWords = 0x0001;
  constexpr std::uint16_t kArgsAreXyValues = 0x0002;
  constexpr std::uint16_t kMoreComponents = 0x0020;
  // A negative contour count is what marks the glyph as a composite.
  out.i16(-1);
  write_box(out, box);
  for (std::size_t i = 0; i < glyph.components.size(); ++i) {
    const Component& c = glyph.components[i];
    // The flag tells a reader that another component record follows. The last record must lack it,
    // or the reader would run on into the next glyph's data.
    const bool more = i + 1 < glyph.components.size();
    out.u16(static_cast<std::uint16_t>(kArgsAreWords | kArgsAreXyValues |
                                       (more ? kMoreComponents : 0)));
    out.u16(c.glyph);
    out.i16(c.dx);
    out.i16(c.dy);
  }
}

// The two tables are built in one pass, since every loca offset is the size glyf had reached at
// that moment.
struct GlyfLoca {
  ByteBuffer glyf;
  ByteBuffer loca;
};

GlyfLoca build_glyf_loca(const std::vector<GlyphSpec>& glyphs, const Outlines& outlines) {
  Writer glyf;
  Writer loca;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Taken before the glyph is written, so it marks where the glyph starts.
    loca.u32(static_cast<std::uint32_t>(glyf.size()));
    const GlyphSpec& glyph = glyphs[i];
    const Box box = outlines.box(static_cast<std::uint16_t>(i));
    // A composite is written even when its box is empty, for instance when its components have no
    // outlines; the box is then four zeros.
    if (!glyph.components.empty()) {
      write_composite_glyph(glyf, glyph, box);
    } else if (!box.empty) {
      write_simple_glyph(glyf, glyph, box);
    }  // an empty glyph has no data: its loca entry repeats the next one
    // Keeps each glyph's start on a multiple of four. The padding counts towards the glyph's
    // length in loca.
    glyf.pad4();
  }
  // One entry more than there are glyphs: a glyph's length is the next offset minus its own, so
  // the last glyph needs an end.
  loca.u32(static_cast<std::uint32_t>(glyf.size()));
  return {glyf.take(), loca.take()};
}

// --- head, hhea, maxp, hmtx ---------------------------------------------------

Box font_box(const std::vector<GlyphSpec>& glyphs, const Outlines& outlines) {
  // Glyphs without outlines leave the box alone, and a font with no outlines at all gets four
  // zeros in head.
  Box all;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    all.add(outlines.box(static_cast<std::uint16_t>(i)), 0, 0);
  return all;
}

ByteBuffer build_head(const FontSpec& spec, const Box& box) {
  Writer out;
  out.u16(1);           // majorVersion
  out.u16(0);           // minorVersion
  out.u32(0x00010000);  // fontRevision 1.0
  out.u32(0);           // checkSumAdjustment, set by build_sfnt
  out.u32(0x5F0F3CF5);  // magicNumber
  out.u16(0x0003);      // baseline at y = 0, left sidebearing point at x = 0
  out.u16(spec.units_per_em);
  // created and modified: 2020-01-01 in seconds since 1904, a date readers
  // take without comment (zero makes fontTools warn on every open).
  for (int i = 0; i < 2; ++i) {
    // The dates are 64-bit; this is the upper half, zero because the value fits in the lower one.
    out.u32(0);
    out.u32(3660681600u);
  }
  write_box(out, box);
  out.u16(0);  // macStyle
  out.u16(8);  // lowestRecPPEM
  out.i16(2);  // fontDirectionHint
  // Has to match build_glyf_loca, which writes loca as 32-bit offsets.
  out.i16(1);  // indexToLocFormat: 32-bit offsets
  out.i16(0);  // glyphDataFormat
  return out.take();
}

// Trailing glyphs with the same advance share the last long metric, as font
// compilers write them, so tests also reach glyphs past numberOfHMetrics.
std::uint16_t number_of_h_metrics(const std::vector<GlyphSpec>& glyphs) {
  // The loop stops at 1, because a font with glyphs needs at least one long metric. Advances 500,
  // 600, 600, 600 give 2: glyph 1 holds the 600 that glyphs 2 and 3 share.
  std::size_t count = glyphs.size();
  while (count > 1 && glyphs[count - 1].advance == glyphs[count - 2].advance) --count;
  return static_cast<std::uint16_t>(count);
}

ByteBuffer build_hhea(const FontSpec& spec, const Outlines& outlines) {
  int advance_max = 0, min_lsb = 0, min_rsb = 0, max_extent = 0;
  bool any_outline = false;
  for (std::size_t i = 0; i < spec.glyphs.size(); ++i) {
    const int advance = spec.glyphs[i].advance;
    // Comes before the check for an empty box, so a space with a wide advance still counts towards
    // the maximum.
    advance_max = std::max(advance_max, advance);
    const Box box = outlines.box(static_cast<std::uint16_t>(i));
    if (box.empty) continue;
    // An advance of 600 with x_max 500 leaves 100; the result is negative when the outline reaches
    // past the advance.
    const int rsb = advance - box.x_max;
    // The first outline sets the values instead of being compared with the initial zeros;
    // otherwise a font whose smallest bearing is 50 would report 0.
    min_lsb = any_outline ? std::min(min_lsb, box.x_min) : box.x_min;
    min_rsb = any_outline ? std::min(min_rsb, rsb) : rsb;
    max_extent = any_outline ? std::max(max_extent, box.x_max) : box.x_max;
    any_outline = true;
  }
  Writer out;
  out.u32(0x00010000);
  out.i16(spec.hhea_ascent);
  out.i16(spec.hhea_descent);
  out.i16(spec.hhea_line_gap);
  out.u16(static_cast<std::uint16_t>(advance_max));
  out.i16(static_cast<std::int16_t>(min_lsb));
  out.i16(static_cast<std::int16_t>(min_rsb));
  out.i16(static_cast<std::int16_t>(max_extent));
  out.i16(1);                              // caretSlopeRise: upright
  out.i16(0);                              // caretSlopeRun
  out.i16(0);                              // caretOffset
  for (int i = 0; i < 4; ++i) out.i16(0);  // reserved
  out.i16(0);                              // metricDataFormat
  // Readers use this number to split hmtx into long metrics and bare bearings, so it must come
  // from the same function build_hmtx uses.
  out.u16(number_of_h_metrics(spec.glyphs));
  return out.take();
}

ByteBuffer build_hmtx(const std::vector<GlyphSpec>& glyphs, const Outlines& outlines) {
  const std::uint16_t long_metrics = number_of_h_metrics(glyphs);
  Writer out;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Glyphs from this count on get only a bearing. Advances 500, 600, 600 make two long metrics
    // of 4 bytes and one bearing of 2, 10 bytes in all.
    if (i < long_metrics) out.u16(glyphs[i].advance);
    // The bearing equals x_min, as the flags in head promise. A glyph without an outline gets 0.
    out.i16(static_cast<std::int16_t>(outlines.box(static_cast<std::uint16_t>(i)).x_min));
  }
  return out.take();
}

ByteBuffer build_maxp(const std::vector<GlyphSpec>& glyphs, const Outlines& outlines) {
  int max_points = 0, max_contours = 0, max_composite_points = 0, max_composite_contours = 0;
  int max_components = 0, max_depth = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const GlyphCounts counts = outlines.counts(static_cast<std::uint16_t>(i));
    // Simple and composite glyphs feed separate maxima: a composite's resolved points must not
    // raise the limits for simple glyphs.
    if (glyphs[i].components.empty()) {
      max_points = std::max(max_points, counts.points);
      max_contours = std::max(max_contours, counts.contours);
    } else {
      max_composite_points = std::max(max_composite_points, counts.points);
      max_composite_contours = std::max(max_composite_contours, counts.contours);
      // Only the components the glyph names itself, while its points and contours are counted
      // through every level.
      max_components = std::max(max_components, static_cast<int>(glyphs[i].components.size()));
      max_depth = std::max(max_depth, counts.depth);
    }
  }
  auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
  Writer out;
  out.u32(0x00010000);
  out.u16(u16(static_cast<int>(glyphs.size())));
  out.u16(u16(max_points));
  out.u16(u16(max_contours));
  out.u16(u16(max_composite_points));
  out.u16(u16(max_composite_contours));
  out.u16(2);  // maxZones: the twilight zone is used by no glyph here, but 2 is the norm
  for (int i = 0; i < 6; ++i) out.u16(0);  // twilight points .. maxSizeOfInstructions
  out.u16(u16(max_components));
  out.u16(u16(max_depth));
  return out.take();
}

// --- cmap -----------------------------------------------------------------------

// The map sorted by code point, each code point once (the first entry wins),
// keeping only what `keep` accepts.
template <typename Keep>
CodeMap normalized(const CodeMap& map, Keep keep) {
  // The filter runs before duplicates are removed, so a rejected entry does not hide a later one
  // for the same code point. In format 0, 65 to glyph 300 followed by 65 to glyph 5 leaves glyph
  // 5.
  CodeMap result;
  for (const auto& entry : map)
    if (keep(entry.first, entry.second)) result.push_back(entry);
  // The sort has to be stable: entries for one code point keep their given order, and std::unique
  // then keeps the first of them.
  std::stable_sort(result.begin(), result.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  result.erase(std::unique(result.begin(), result.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               result.end());
  return result;
}

ByteBuffer build_format0(const CodeMap& source) {
  // Codes without an entry stay 0, the missing glyph.
  std::array<std::uint8_t, 256> glyphs{};
  for (const auto& [code, glyph] :
       normalized(source, [](char32_t c, std::uint16_t g) { return c < 256 && g < 256; }))
    glyphs[code] = static_cast<std::uint8_t>(glyph);
  Writer out;
  out.u16(0);
  out.u16(6 + 256);
  out.u16(0);  // language
  out.bytes(glyphs);
  return out.take();
}

// A run of code points with both ends included, and one glyph for each code point in order.
struct Segment {
  std::uint16_t first = 0;
  std::uint16_t last = 0;
  std::vector<std::uint16_t> glyphs;
  bool consecutive_glyphs = true;
};

// Runs of consecutive code points. A run whose glyphs also follow each other
// is written with idDelta; any other run goes through glyphIdArray, so a map
// with gaps between glyph IDs exercises both ways a reader must support.
std::vector<Segment> format4_segments(const CodeMap& map) {
  std::vector<Segment> segments;
  for (const auto& [code, glyph] : map) {
    if (!segments.empty() && segments.back().last + 1u == code) {
      Segment& run = segments.back();
      // Compared before the new glyph is appended, as it looks at the last one so far. Once false
      // it stays false: glyphs 5, 6, 9 for codes 65 to 67 make one segment that needs the glyph
      // array.
      run.consecutive_glyphs = run.consecutive_glyphs && run.glyphs.back() + 1u == glyph;
      run.last = static_cast<std::uint16_t>(code);
      run.glyphs.push_back(glyph);
    } else {
      segments.push_back(
          {static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(code), {glyph}, true});
    }
  }
  // The closing segment every format 4 table ends with.
  segments.push_back({0xFFFF, 0xFFFF, {0}, true});
  return segments;
}

// searchRange, entrySelector and rangeShift for `count` items of `size` bytes.
std::array<std::uint16_t, 3> binary_search_header(std::size_t count, std::size_t size) {
  // Finds the largest power of two not above the count. Five segments of 2 bytes give power 4, so
  // searchRange 8, entrySelector 2 and rangeShift 2. The count must be at least 1, which the
  // closing segment ensures for format 4.
  std::size_t power = 1;
  std::uint16_t log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  return {static_cast<std::uint16_t>(power * size), log2,
          static_cast<std::uint16_t>((count - power) * size)};
}

ByteBuffer build_format4(const CodeMap& source) {
  // U+FFFF is left to the closing segment.
  const std::vector<Segment> segments =
      format4_segments(normalized(source, [](char32_t c, std::uint16_t) { return c < 0xFFFF; }));
  const std::size_t count = segments.size();
  // Both start as zeros, and each segment fills in one of them: an idRangeOffset of 0 tells a
  // reader to use idDelta alone, and a delta of 0 leaves the glyph array's IDs as they are.
  std::vector<std::uint16_t> deltas(count), range_offsets(count), glyph_array;
  for (std::size_t i = 0; i < count; ++i) {
    const Segment& s = segments[i];
    if (i + 1 == count) {
      deltas[i] = 1;  // 0xFFFF + 1 wraps to glyph 0
    } else if (s.consecutive_glyphs) {
      // Arithmetic is modulo 65536, for the reader as well: code 65 to glyph 3 stores 65474, and
      // 65 + 65474 wraps to 3.
      deltas[i] = static_cast<std::uint16_t>(s.glyphs.front() - s.first);
    } else {
      // Counted in bytes from this idRangeOffset entry to the segment's glyphs.
      range_offsets[i] = static_cast<std::uint16_t>(2 * (count - i) + 2 * glyph_array.size());
      // Appended only after the offset is taken, since the offset points at the segment's first
      // glyph. For segment 1 of 3 with an empty array it is 2 * (3 - 1) = 4: past its own entry
      // and the closing segment's.
      glyph_array.insert(glyph_array.end(), s.glyphs.begin(), s.glyphs.end());
    }
  }
  const auto [search_range, entry_selector, range_shift] = binary_search_header(count, 2);
  Writer out;
  out.u16(4);
  // 16 fixed bytes including the pad, four 2-byte values for each segment, then the glyph array.
  out.u16(static_cast<std::uint16_t>(16 + 8 * count + 2 * glyph_array.size()));
  out.u16(0);  // language
  out.u16(static_cast<std::uint16_t>(2 * count));
  out.u16(search_range);
  out.u16(entry_selector);
  out.u16(range_shift);
  for (const Segment& s : segments) out.u16(s.last);
  out.u16(0);  // reservedPad
  for (const Segment& s : segments) out.u16(s.first);
  // The offsets must follow the deltas and the glyph array must follow the offsets directly,
  // because idRangeOffset is a distance across these bytes.
  for (std::uint16_t delta : deltas) out.u16(delta);
  for (std::uint16_t offset : range_offsets) out.u16(offset);
  for (std::uint16_t glyph : glyph_array) out.u16(glyph);
  return out.take();
}

ByteBuffer build_format6(const CodeMap& source) {
  const CodeMap map = normalized(source, [](char32_t c, std::uint16_t) { return c <= 0xFFFF; });
  const char32_t first = map.empty() ? 0 : map.front().first;
  // Covers every code from the first to the last, mapped or not: codes 65 and 70 make 6 entries,
  // and the four between them hold glyph 0.
  const std::size_t count = map.empty() ? 0 : map.back().first - first + 1;
  std::vector<std::uint16_t> glyphs(count);
  for (const auto& [code, glyph] : map) glyphs[code - first] = glyph;
  Writer out;
  out.u16(6);
  out.u16(static_cast<std::uint16_t>(10 + 2 * count));
  out.u16(0);  // language
  out.u16(static_cast<std::uint16_t>(first));
  out.u16(static_cast<std::uint16_t>(count));
  for (std::uint16_t glyph : glyphs) out.u16(glyph);
  return out.take();
}

// Format 12 groups runs whose glyphs follow each other; format 13 runs that
// share one glyph.
ByteBuffer build_format12_or_13(const CmapSubtableSpec& spec) {
  const bool many_to_one = spec.format == 13;
  std::vector<CmapGroup> groups;
  for (const auto& [code, glyph] :
       normalized(spec.map, [](char32_t, std::uint16_t) { return true; })) {
    if (!groups.empty()) {
      CmapGroup& run = groups.back();
      // The glyph that would extend the run. In format 12, a run from 65 to 67 that starts at
      // glyph 10 expects glyph 13 for code 68; in format 13 it expects the run's own glyph again.
      const std::uint32_t next_glyph =
          many_to_one ? run.glyph : run.glyph + (run.last - run.first) + 1;
      if (run.last + 1 == code && next_glyph == glyph) {
        run.last = code;
        continue;
      }
    }
    groups.push_back({code, code, glyph});
  }
  // Added as given, neither sorted nor merged with the groups above, but included in the length
  // and the group count.
  groups.insert(groups.end(), spec.extra_groups.begin(), spec.extra_groups.end());
  Writer out;
  out.u16(spec.format);
  out.u16(0);  // reserved
  out.u32(static_cast<std::uint32_t>(16 + 12 * groups.size()));
  out.u32(0);  // language
  out.u32(static_cast<std::uint32_t>(groups.size()));
  for (const CmapGroup& group : groups) {
    out.u32(group.first);
    out.u32(group.last);
    out.u32(group.glyph);
  }
  return out.take();
}

ByteBuffer build_cmap_subtable(const CmapSubtableSpec& spec) {
  // Raw bytes win over the format and the map, and go in unchanged.
  if (spec.raw) return *spec.raw;
  switch (spec.format) {
    case 0:
      return build_format0(spec.map);
    case 4:
      return build_format4(spec.map);
    case 6:
      return build_format6(spec.map);
    case 12:
    case 13:
      return build_format12_or_13(spec);
    default:
      // A format with no builder gets no bytes, yet build_cmap still writes its encoding record.
      return {};
  }
}

// Takes the list by value because it sorts it. Subtables with the same platform and encoding keep
// their given order.
ByteBuffer build_cmap(std::vector<CmapSubtableSpec> subtables) {
  // Encoding records must be sorted by platform and encoding.
  std::stable_sort(subtables.begin(), subtables.end(), [](const auto& a, const auto& b) {
    return std::pair(a.platform, a.encoding) < std::pair(b.platform, b.encoding);
  });
  Writer out;
  out.u16(0);  // version
  out.u16(static_cast<std::uint16_t>(subtables.size()));
  std::vector<ByteBuffer> data;
  // Offsets count from the start of the cmap table, past the 4-byte header and 8 bytes for each
  // record: with two subtables the first begins at 20.
  std::size_t offset = 4 + 8 * subtables.size();
  for (const CmapSubtableSpec& spec : subtables) {
    data.push_back(build_cmap_subtable(spec));
    out.u16(spec.platform);
    out.u16(spec.encoding);
    out.u32(static_cast<std::uint32_t>(offset));
    offset += data.back().size();
  }
  // Same order as the records and no padding between subtables, or the offsets already written
  // would be wrong.
  for (const ByteBuffer& bytes : data) out.bytes(bytes);
  return out.take();
}

// --- post, name, OS/2 -------------------------------------------------------

ByteBuffer build_post(const FontSpec& spec) {
  Writer out;
  // Any version other than 3 is written as version 2, with glyph names.
  out.u32(spec.post_version == 3 ? 0x00030000 : 0x00020000);
  out.u32(0);                              // italicAngle
  out.i16(-100);                           // underlinePosition
  out.i16(50);                             // underlineThickness
  for (int i = 0; i < 5; ++i) out.u32(0);  // isFixedPitch, memory hints
  // Version 3 stores no names, so the table ends after its 32-byte header.
  if (spec.post_version == 3) return out.take();

  // Index 0 of the standard Macintosh set is ".notdef"; every other name is
  // stored as a Pascal string (index 258 onwards), each distinct name once.
  constexpr std::uint16_t kFirstCustomIndex = 258;
  std::map<std::string, std::uint16_t> indexes;
  std::vector<std::string> strings;
  out.u16(static_cast<std::uint16_t>(spec.glyphs.size()));
  for (const GlyphSpec& glyph : spec.glyphs) {
    if (glyph.name == ".notdef") {
      out.u16(0);
      continue;
    }
    // The index is worked out from the strings stored so far: the first new name gets 258, the
    // next 259. If the name is already known, the map keeps the earlier index and this one is
    // discarded.
    auto [it, added] = indexes.try_emplace(
        glyph.name, static_cast<std::uint16_t>(kFirstCustomIndex + strings.size()));
    // Stored only when new, so that a string's place in the list stays equal to its index minus
    // 258.
    if (added) strings.push_back(glyph.name);
    out.u16(it->second);
  }
  for (const std::string& name : strings) {
    // The length is a single byte, so a longer name is cut to 255 bytes.
    const std::size_t length = std::min<std::size_t>(name.size(), 255);
    out.u8(static_cast<std::uint8_t>(length));
    out.bytes(glyphkiln::Bytes(reinterpret_cast<const std::uint8_t*>(name.data()), length));
  }
  return out.take();
}

// Test strings are valid UTF-8 by construction; invalid UTF-16 comes in
// through NameSpec::raw instead.
ByteBuffer utf8_to_utf16be(const std::string& text) {
  Writer out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes, read off the lead byte.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // Masks the length marker off the lead byte, leaving 5, 4 or 3 bits. For C3 A9 that is 3, and
    // the loop below makes it (3 << 6) | 0x29 = 0xE9.
    char32_t code = extra == 0 ? lead : lead & (0x3Fu >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size(); ++k)
      code =
          (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
    i += static_cast<std::size_t>(extra) + 1;
    if (code > 0xFFFF) {
      // Code points above U+FFFF become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits
      // give D83D and whose lower ten give DE00.
      code -= 0x10000;
      out.u16(static_cast<std::uint16_t>(0xD800 + (code >> 10)));
      out.u16(static_cast<std::uint16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.u16(static_cast<std::uint16_t>(code));
    }
  }
  return out.take();
}

ByteBuffer name_bytes(const NameSpec& spec) {
  if (spec.raw) return *spec.raw;
  // Unicode and Windows names are stored as UTF-16BE. For other platforms the string's bytes are
  // copied as they are, so ASCII text needs no conversion.
  if (spec.platform == 0 || spec.platform == 3) return utf8_to_utf16be(spec.utf8);
  return ByteBuffer(spec.utf8.begin(), spec.utf8.end());
}

ByteBuffer build_name(const std::vector<NameSpec>& names) {
  Writer out;
  Writer storage;
  out.u16(0);  // format
  out.u16(static_cast<std::uint16_t>(names.size()));
  // Where the strings begin, after the 6-byte header and 12 bytes for each record: 54 for four
  // names.
  out.u16(static_cast<std::uint16_t>(6 + 12 * names.size()));
  for (const NameSpec& spec : names) {
    const ByteBuffer bytes = name_bytes(spec);
    out.u16(spec.platform);
    out.u16(spec.encoding);
    out.u16(spec.language);
    out.u16(spec.name_id);
    out.u16(static_cast<std::uint16_t>(bytes.size()));
    // An offset within the string storage, so it must be read before this name's bytes are added.
    out.u16(static_cast<std::uint16_t>(storage.size()));
    storage.bytes(bytes);
  }
  out.bytes(storage.buffer());
  return out.take();
}

struct CharRange {
  // Starts with first above last, so that any code point narrows it and an untouched range can be
  // recognised.
  std::uint16_t first = 0xFFFF;
  std::uint16_t last = 0;
};

CharRange char_range(const std::vector<CmapSubtableSpec>& cmap) {
  CharRange range;
  for (const CmapSubtableSpec& subtable : cmap)
    for (const auto& [code, glyph] : subtable.map) {
      // The OS/2 fields have 16 bits: anything beyond U+FFFF counts as 0xFFFF.
      const auto clamped = static_cast<std::uint16_t>(std::min<char32_t>(code, 0xFFFF));
      range.first = std::min(range.first, clamped);
      range.last = std::max(range.last, clamped);
    }
  // No subtable had a mapping. Raw bytes and extra groups are not looked at, so a cmap made only
  // of those ends here too.
  if (range.first > range.last) range = {0, 0};
  return range;
}

std::int16_t average_advance(const std::vector<GlyphSpec>& glyphs) {
  int sum = 0, count = 0;
  for (const GlyphSpec& glyph : glyphs)
    if (glyph.advance != 0) {
      // Glyphs with no advance, such as combining marks, are left out of the sum and the count.
      // Advances 500, 600, 600 average 566, rounded down.
      sum += glyph.advance;
      ++count;
    }
  return static_cast<std::int16_t>(count == 0 ? 0 : sum / count);
}

ByteBuffer build_os2(const FontSpec& spec, const Os2Spec& os2) {
  Writer out;
  out.u16(os2.version);
  out.i16(average_advance(spec.glyphs));
  out.u16(os2.weight);
  out.u16(5);  // usWidthClass: medium
  out.u16(0);  // fsType: installable
  const std::int16_t upem = static_cast<std::int16_t>(spec.units_per_em);
  // Sub- and superscript sizes and offsets, strikeout size and position.
  for (int value : {upem * 65 / 100, upem * 60 / 100, 0, upem * 7 / 100, upem * 65 / 100,
                    upem * 60 / 100, 0, upem * 35 / 100, upem * 5 / 100, upem * 26 / 100})
    out.i16(static_cast<std::int16_t>(value));
  out.i16(0);                                                  // sFamilyClass
  for (int i = 0; i < 10; ++i) out.u8(0);                      // panose
  for (int i = 0; i < 4; ++i) out.u32(0);                      // ulUnicodeRange1-4
  out.bytes(std::array<std::uint8_t, 4>{'N', 'O', 'N', 'E'});  // achVendID
  out.u16(0x0040);                                             // fsSelection: REGULAR
  const CharRange range = char_range(spec.cmap);
  out.u16(range.first);
  out.u16(range.last);
  out.i16(os2.typo_ascender);
  out.i16(os2.typo_descender);
  out.i16(static_cast<std::int16_t>(spec.hhea_line_gap));  // sTypoLineGap
  out.u16(os2.win_ascent);
  out.u16(os2.win_descent);
  // Each version only appends fields: the table has 78 bytes in version 0, 86 from version 1, 96
  // from version 2 and 100 from version 5.
  if (os2.version >= 1) {
    out.u32(1);  // ulCodePageRange1: Latin 1
    out.u32(0);
  }
  if (os2.version >= 2) {
    out.i16(static_cast<std::int16_t>(upem / 2));       // sxHeight
    out.i16(static_cast<std::int16_t>(upem * 7 / 10));  // sCapHeight
    out.u16(0);                                         // usDefaultChar
    out.u16(0x20);                                      // usBreakChar
    out.u16(0);                                         // usMaxContext
  }
  if (os2.version >= 5) {
    out.u16(0);       // usLowerOpticalPointSize
    out.u16(0xFFFF);  // usUpperOpticalPointSize
  }
  ByteBuffer table = out.take();
  // Changes the size but not the version field, so the two can disagree: a length of 68 ends the
  // table just before sTypoAscender.
  if (os2.length) table.resize(*os2.length);
  return table;
}

}  // namespace

glyphkiln::ByteBuffer build_font(const FontSpec& spec) {
  const Outlines outlines(spec.glyphs);
  GlyfLoca glyf_loca = build_glyf_loca(spec.glyphs, outlines);
  std::vector<TableData> tables;
  tables.push_back({tag("head"), build_head(spec, font_box(spec.glyphs, outlines))});
  if (spec.with_hhea) tables.push_back({tag("hhea"), build_hhea(spec, outlines)});
  tables.push_back({tag("maxp"), build_maxp(spec.glyphs, outlines)});
  tables.push_back({tag("hmtx"), build_hmtx(spec.glyphs, outlines)});
  tables.push_back({tag("loca"), std::move(glyf_loca.loca)});
  tables.push_back({tag("glyf"), std::move(glyf_loca.glyf)});
  tables.push_back({tag("cmap"), build_cmap(spec.cmap)});
  tables.push_back({tag("post"), build_post(spec)});
  if (spec.with_name) tables.push_back({tag("name"), build_name(spec.names)});
  if (spec.os2) tables.push_back({tag("OS/2"), build_os2(spec, *spec.os2)});

  for (const TableData& extra : spec.extra_tables) {
    // A table with the same tag is replaced in place, and nothing derived from the old one is
    // recalculated. The search includes extras added earlier, so of two extras with one tag the
    // last wins.
    auto same = std::find_if(tables.begin(), tables.end(),
                             [&](const TableData& table) { return table.tag == extra.tag; });
    if (same != tables.end()) {
      same->data = extra.data;
    } else {
      tables.push_back(extra);
    }
  }
  return glyphkiln::build_sfnt(glyphkiln::kTrueTypeFlavor, std::move(tables));
}

glyphkiln::ByteBuffer build_collection(const std::vector<glyphkiln::ByteBuffer>& fonts,
                                       std::uint16_t major_version) {
  std::vector<SfntDirectory> directories;
  // The header has 12 bytes, an offset for each font and, from version 2, three signature fields.
  // Two fonts in version 1 put the first directory at 20.
  std::size_t offset = 12 + 4 * fonts.size() + (major_version >= 2 ? 12 : 0);
  std::vector<std::uint32_t> directory_offsets;
  for (const ByteBuffer& font : fonts) {
    // Each input must be a font that parses; there is no error path here.
    directories.push_back(SfntDirectory::parse(font).value());
    directory_offsets.push_back(static_cast<std::uint32_t>(offset));
    // Once the loop ends, this is the position of the first table, just after the last directory.
    offset += kSfntHeaderSize + kSfntEntrySize * directories.back().entries().size();
  }
  // Each distinct table once, after every directory, in order of first use.
  std::map<std::pair<std::uint32_t, ByteBuffer>, std::uint32_t> placed;
  Writer tables;
  std::vector<std::vector<std::uint32_t>> table_offsets(fonts.size());
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    for (const TableEntry& entry : directories[i].entries()) {
      const Bytes data = *directories[i].table(fonts[i], entry.tag);
      // The key is the tag with the full content, so fonts share a table only when both match. The
      // offset counts from the start of the collection and is used only if the table is new.
      auto [at, added] = placed.try_emplace({entry.tag, ByteBuffer(data.begin(), data.end())},
                                            static_cast<std::uint32_t>(offset + tables.size()));
      if (added) {
        tables.bytes(data);
        tables.pad4();
      }
      table_offsets[i].push_back(at->second);
    }
  }
  Writer out;
  out.u32(kCollectionTag);
  out.u16(major_version);
  out.u16(0);
  out.u32(static_cast<std::uint32_t>(fonts.size()));
  for (std::uint32_t directory_offset : directory_offsets) out.u32(directory_offset);
  if (major_version >= 2)
    for (int i = 0; i < 3; ++i) out.u32(0);  // no signature
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    write_sfnt_header(out, directories[i].flavor(), directories[i].entries().size());
    for (std::size_t t = 0; t < directories[i].entries().size(); ++t) {
      const TableEntry& entry = directories[i].entries()[t];
      out.u32(entry.tag);
      // Checksum and length carry over because the table's bytes were copied unchanged; only the
      // offset differs from the single font.
      out.u32(entry.checksum);
      out.u32(table_offsets[i][t]);
      out.u32(entry.length);
    }
  }
  out.bytes(tables.buffer());
  return out.take();
}

Contour rectangle(std::int16_t x_min, std::int16_t y_min, std::int16_t x_max, std::int16_t y_max) {
  // Goes up the left side first, which is clockwise with y pointing up, the usual direction of a
  // filled TrueType contour.
  return {{x_min, y_min}, {x_min, y_max}, {x_max, y_max}, {x_max, y_min}};
}

std::vector<CmapSubtableSpec> unicode_cmap(std::vector<std::pair<char32_t, std::uint16_t>> map) {
  // Copied out before the full map is moved into the second subtable. Format 4 holds 16-bit codes
  // only, so the rest appears in format 12 alone.
  CodeMap bmp;
  for (const auto& entry : map)
    if (entry.first <= 0xFFFF) bmp.push_back(entry);
  return {CmapSubtableSpec{3, 1, 4, std::move(bmp), {}, std::nullopt},
          CmapSubtableSpec{3, 10, 12, std::move(map), {}, std::nullopt}};
}

FontSpec simple_font(std::vector<std::pair<char32_t, std::string>> mapped_glyphs) {
  FontSpec spec;
  // Must come first: glyph 0 is the one shown for characters the font lacks.
  spec.glyphs.push_back({".notdef", 500, {rectangle(50, 0, 450, 700)}, {}});
  CodeMap map;
  for (auto& [code, name] : mapped_glyphs) {
    // The list's size before the glyph is added is that glyph's ID, so the first mapped character
    // gets 1. A repeated code point still adds a glyph, but the cmap keeps the first.
    map.emplace_back(code, static_cast<std::uint16_t>(spec.glyphs.size()));
    spec.glyphs.push_back({std::move(name), 600, {rectangle(100, 0, 500, 700)}, {}});
  }
  spec.cmap = unicode_cmap(std::move(map));
  spec.names = {{3, 1, 0x409, 1, "Builder Test", std::nullopt},
                {3, 1, 0x409, 2, "Regular", std::nullopt},
                {3, 1, 0x409, 4, "Builder Test Regular", std::nullopt},
                {3, 1, 0x409, 6, "BuilderTest-Regular", std::nullopt}};
  return spec;
}

}  // namespace glyphkiln::test
