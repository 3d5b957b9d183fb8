/*
 * Reads a face's line-layout figures and its classification straight from raw table bytes that
 * HarfBuzz hands out. Both functions wrap each table in a small object that holds the blob and
 * answers zero for a read past its end, so a missing or short table needs no separate branch. The
 * line figures come from 'hhea' or the OS/2 typo fields and are then compared with the line
 * Windows would lay out.
 */
#include "font_line_metrics.h"

#include <algorithm>
#include <cstddef>

namespace glyphkiln {
namespace {

// A table's bytes for as long as the object lives.
class Table {
 public:
  // The blob reference taken here is the object's own and is given back in the destructor; a copy
  // would give it back twice, hence the deleted copies.
  Table(hb_face_t* face, hb_tag_t tag) : blob_(hb_face_reference_table(face, tag)) {
    data_ = reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob_, &length_));
  }
  ~Table() { hb_blob_destroy(blob_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  bool has(std::size_t offset, std::size_t size) const { return data_ && offset + size <= length_; }
  int u16(std::size_t offset) const {
    return has(offset, 2) ? (data_[offset] << 8) | data_[offset + 1] : 0;
  }
  // Two's complement by hand: 0xFF38 is 65336, which becomes -200.
  int s16(std::size_t offset) const {
    const int value = u16(offset);
    return value >= 0x8000 ? value - 0x10000 : value;
  }
  int u8(std::size_t offset) const { return has(offset, 1) ? data_[offset] : 0; }

 private:
  hb_blob_t* blob_;
  const unsigned char* data_ = nullptr;
  unsigned int length_ = 0;
};

// Offsets in OpenType's 'hhea' and 'OS/2' tables.
constexpr std::size_t kHheaAscender = 4, kHheaDescender = 6, kHheaLineGap = 8;
constexpr std::size_t kOs2FamilyClass = 30, kOs2Panose = 32, kOs2FsSelection = 62;
constexpr std::size_t kOs2TypoAscender = 68, kOs2TypoDescender = 70, kOs2TypoLineGap = 72;
constexpr std::size_t kOs2WinAscent = 74, kOs2WinDescent = 76;
constexpr int kUseTypoMetrics = 1 << 7;

}  // namespace

LineMetrics line_metrics(hb_face_t* face) {
  LineMetrics metrics;
  metrics.units_per_em = static_cast<int>(hb_face_get_upem(face));
  const Table hhea(face, HB_TAG('h', 'h', 'e', 'a'));
  const Table os2(face, HB_TAG('O', 'S', '/', '2'));
  // usWinDescent is the last OS/2 field used here, so a table that reaches its end holds the typo
  // and win fields before it too.
  const bool has_typo = os2.has(kOs2WinDescent, 2);
  const bool use_typo = has_typo && (os2.u16(kOs2FsSelection) & kUseTypoMetrics);
  // A missing 'hhea' reads as zeros and so counts as empty as well.
  const bool hhea_empty = hhea.s16(kHheaAscender) == 0 && hhea.s16(kHheaDescender) == 0;
  if (use_typo || (hhea_empty && has_typo)) {
    metrics.ascent = os2.s16(kOs2TypoAscender);
    // The tables store a descender below the baseline as negative: -200 becomes a descent of 200.
    metrics.descent = -os2.s16(kOs2TypoDescender);
    metrics.line_gap = os2.s16(kOs2TypoLineGap);
  } else {
    metrics.ascent = hhea.s16(kHheaAscender);
    metrics.descent = -hhea.s16(kHheaDescender);
    metrics.line_gap = hhea.s16(kHheaLineGap);
  }
  // A negative line gap is read as none.
  if (metrics.line_gap < 0) metrics.line_gap = 0;
  if (has_typo && !use_typo) {
    // Windows's line is usWinAscent + usWinDescent, with 'hhea''s gap only
    // where it makes the line taller than that.
    const int win_ascent = os2.u16(kOs2WinAscent), win_descent = os2.u16(kOs2WinDescent);
    const int line = metrics.ascent + metrics.descent + metrics.line_gap;
    // This comes to the larger of the two lines. With 900 + 200 + gap 100 against win 950 + 250,
    // both lines are 1200, yet the ascents differ, so the baseline moves and the flag is set.
    const int windows_line = win_ascent + win_descent + std::max(0, line - win_ascent - win_descent);
    metrics.windows_differs = win_ascent != metrics.ascent || windows_line != line;
  }
  return metrics;
}

FaceClass face_class(hb_face_t* face) {
  FaceClass result;
  const Table post(face, HB_TAG('p', 'o', 's', 't'));
  // isFixedPitch is a uint32 at offset 12; any non-zero value says so.
  result.fixed_pitch = post.u16(12) != 0 || post.u16(14) != 0;
  const Table os2(face, HB_TAG('O', 'S', '/', '2'));
  // A table too short for the field keeps the default of 400, where a plain read would give 0.
  if (os2.has(4, 2)) result.weight_class = os2.u16(4);
  result.italic = (os2.u16(kOs2FsSelection) & ((1 << 0) | (1 << 9))) != 0;
  result.family_class = os2.u8(kOs2FamilyClass);
  result.panose_family = os2.u8(kOs2Panose);
  result.panose_serif = os2.u8(kOs2Panose + 1);
  result.panose_proportion = os2.u8(kOs2Panose + 3);
  return result;
}

}  // namespace glyphkiln
