/*
 * Decodes the 'cmap', 'name', 'OS/2' and 'hhea' tables from raw bytes into plain values. For
 * 'cmap', read_cmap picks an encoding record by preference, read_subtable chooses a reader by
 * format, and the readers pass their mappings in ascending order through a MapCollector. Names
 * take two steps: NameTable::read indexes the records, and record decodes a string when asked,
 * into a cache with a size limit shared by its callers. The metrics readers fail where a required
 * field is cut off, and read_os2 leaves later fields at defaults.
 */
#include "tables.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>

namespace glyphkiln {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Collects mappings from subtables whose ranges come in ascending order, as
// OpenType requires of formats 4, 12 and 13. A range that starts at or before
// the end of the previous one is clipped to what follows it, so a hostile
// table that repeats or overlaps its ranges still costs at most one step per
// code point, and the result stays sorted with each code point once.
class MapCollector {
 public:
  explicit MapCollector(std::uint32_t glyph_count) : glyph_count_(glyph_count) {}

  // Clips [first, last] to what is still ahead; false when nothing is left.
  bool clip(char32_t& first, char32_t& last) const {
    // Besides dropping values that are not code points, the cap lets the callers' `c <= last`
    // loops end: with last at 0xFFFFFFFF, c would wrap to 0 and go on.
    if (last > kMaxCodePoint) last = kMaxCodePoint;
    // With next_ at 0x50, a range 0x41 to 0x5A shrinks to 0x50 to 0x5A.
    if (next_ > first) first = next_;
    return first <= last && next_ <= kMaxCodePoint;
  }
  // Mappings must arrive in ascending code point order.
  void add(char32_t code_point, std::uint32_t glyph) {
    // Moves on even when nothing is stored, so a later range cannot remap a code point that an
    // earlier one sent to glyph 0.
    next_ = code_point + 1;
    // Glyph 0 is the missing glyph: a code point sent there is unmapped.
    if (glyph != 0 && glyph < glyph_count_) map_.push_back({code_point, glyph});
  }
  // Moves the map out, so call it once, after the last add.
  UnicodeMap take() { return std::move(map_); }

 private:
  std::uint32_t glyph_count_;
  char32_t next_ = 0;
  UnicodeMap map_;
};

std::optional<UnicodeMap> read_format0(Reader reader, std::uint32_t glyph_count) {
  MapCollector map(glyph_count);
  if (!reader.skip(6)) return std::nullopt;  // format, length, language
  // Format 0 has one glyph byte for each of 256 codes; a shorter array rejects the subtable.
  for (char32_t code_point = 0; code_point < 256; ++code_point) {
    std::uint8_t glyph = 0;
    if (!reader.read(glyph)) return std::nullopt;
    map.add(code_point, glyph);
  }
  return map.take();
}

std::optional<UnicodeMap> read_format4(Bytes subtable, std::uint32_t glyph_count) {
  Reader reader(subtable);
  std::uint16_t seg_count_x2 = 0;
  if (!reader.skip(6) || !reader.read(seg_count_x2) || !reader.skip(6)) return std::nullopt;
  const std::size_t seg_count = seg_count_x2 / 2u;
  // Four parallel arrays of 16-bit values follow. With 2 segments, ends lie at 14, starts at 20,
  // deltas at 24 and range offsets at 28, and the arrays finish at 32.
  const std::size_t ends = reader.offset();
  const std::size_t starts = ends + 2 * seg_count + 2;  // after reservedPad
  const std::size_t deltas = starts + 2 * seg_count;
  const std::size_t range_offsets = deltas + 2 * seg_count;
  // Covers all four arrays at once, which is what permits the loop below to dereference u16_at
  // without a test.
  if (!slice(subtable, ends, range_offsets + 2 * seg_count - ends)) return std::nullopt;

  auto u16_at = [&](std::size_t offset) -> std::optional<std::uint16_t> {
    Reader at(subtable);
    std::uint16_t value = 0;
    if (!at.seek(offset) || !at.read(value)) return std::nullopt;
    return value;
  };
  MapCollector map(glyph_count);
  for (std::size_t i = 0; i < seg_count; ++i) {
    char32_t first = *u16_at(starts + 2 * i);
    char32_t last = *u16_at(ends + 2 * i);
    const std::uint16_t delta = *u16_at(deltas + 2 * i);
    const std::uint16_t range_offset = *u16_at(range_offsets + 2 * i);
    if (!map.clip(first, last)) continue;
    for (char32_t c = first; c <= last; ++c) {
      std::uint32_t glyph = 0;
      if (range_offset == 0) {
        // Deltas work modulo 65536, so a large one acts as a negative: 65 + 65500 = 65565, which
        // becomes glyph 29.
        glyph = (c + delta) & 0xFFFFu;
      } else {
        // The offset is counted from the idRangeOffset entry itself.
        const std::size_t at =
            range_offsets + 2 * i + range_offset + 2 * (c - *u16_at(starts + 2 * i));
        // The index is counted from the segment's stored start and not from `first`, which clip
        // may have raised. In the layout above, segment 0 with a range offset of 4 finds its
        // fourth code at 28 + 4 + 2 * 3 = 38.
        const auto stored = u16_at(at);
        if (!stored) break;  // the rest of this segment lies outside the table
        // A stored 0 means missing and must stay 0; adding the delta would turn it into some other
        // glyph.
        glyph = *stored == 0 ? 0 : (*stored + delta) & 0xFFFFu;
      }
      map.add(c, glyph);
    }
  }
  return map.take();
}

std::optional<UnicodeMap> read_format6(Reader reader, std::uint32_t glyph_count) {
  std::uint16_t first_code = 0;
  std::uint16_t count = 0;
  if (!reader.skip(6) || !reader.read(first_code) || !reader.read(count)) return std::nullopt;
  MapCollector map(glyph_count);
  for (char32_t i = 0; i < count; ++i) {
    std::uint16_t glyph = 0;
    if (!reader.read(glyph)) return std::nullopt;
    // Codes past 0xFFFF are read but not mapped: from 65530 with a count of 10, the first 6 are
    // kept.
    if (first_code + i <= 0xFFFF) map.add(first_code + i, glyph);
  }
  return map.take();
}

// Format 12 maps each range to consecutive glyphs; format 13 maps a whole
// range to one glyph.
std::optional<UnicodeMap> read_format12_or_13(Reader reader, std::uint16_t format,
                                              std::uint32_t glyph_count) {
  std::uint32_t group_count = 0;
  if (!reader.skip(12) || !reader.read(group_count)) return std::nullopt;
  // Each group is 12 bytes. Dividing avoids overflow from a large count, and the test means the
  // reads in the loop cannot run short.
  if (group_count > reader.remaining() / 12) return std::nullopt;
  MapCollector map(glyph_count);
  for (std::uint32_t i = 0; i < group_count; ++i) {
    std::uint32_t first = 0, last = 0, start_glyph = 0;
    (void)(reader.read(first) && reader.read(last) && reader.read(start_glyph));
    // clip works on copies because the glyph is counted from the unclipped start: a group from 100
    // with start glyph 50, clipped to begin at 110, still gives 110 glyph 60.
    char32_t from = first, to = last;
    if (!map.clip(from, to)) continue;
    for (char32_t c = from; c <= to; ++c) {
      // Added in 64 bits so that a start glyph near the 32-bit limit does not wrap round to a
      // small, valid one. Results over 0xFFFF are passed on as 0, which add treats as unmapped.
      const std::uint64_t glyph =
          format == 12 ? std::uint64_t{start_glyph} + (c - first) : start_glyph;
      map.add(c, glyph > 0xFFFF ? 0 : static_cast<std::uint32_t>(glyph));
    }
  }
  return map.take();
}

std::optional<UnicodeMap> read_subtable(Bytes subtable, std::uint32_t glyph_count) {
  Reader reader(subtable);
  std::uint16_t format = 0;
  if (!reader.read(format)) return std::nullopt;
  // The readers skip the header from its first byte, format included.
  reader.seek(0);
  switch (format) {
    case 0:
      return read_format0(reader, glyph_count);
    case 4:
      return read_format4(subtable, glyph_count);
    case 6:
      return read_format6(reader, glyph_count);
    case 12:
    case 13:
      return read_format12_or_13(reader, format, glyph_count);
    default:
      // Not an error for the font: read_cmap goes on to the next candidate.
      return std::nullopt;
  }
}

struct EncodingRecord {
  std::uint16_t platform_id = 0;
  std::uint16_t encoding_id = 0;
  std::uint32_t offset = 0;
};

}  // namespace

Result<UnicodeMap> read_cmap(Bytes cmap, std::uint32_t glyph_count) {
  Reader reader(cmap);
  std::uint16_t version = 0, count = 0;
  // Encoding records take 8 bytes each; once they are known to fit, the reads below need no test.
  if (!reader.read(version) || !reader.read(count) || std::size_t{count} * 8 > reader.remaining())
    return Failure{"the 'cmap' table is truncated"};
  std::vector<EncodingRecord> records(count);
  for (EncodingRecord& record : records)
    (void)(reader.read(record.platform_id) && reader.read(record.encoding_id) &&
           reader.read(record.offset));

  // Full-repertoire tables first, then BMP ones; (3,0) symbol is never used.
  constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 8> kPreference{
      {{3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}};
  // Preference is the outer loop, so it outweighs the order of the records in the file.
  for (const auto& [platform, encoding] : kPreference) {
    for (const EncodingRecord& record : records) {
      if (record.platform_id != platform || record.encoding_id != encoding) continue;
      // Runs to the end of 'cmap', since the subtable's own length field is not consulted. The min
      // keeps the subtraction from wrapping when the offset lies past the end.
      const auto subtable = slice(cmap, record.offset,
                                  cmap.size() - std::min<std::size_t>(record.offset, cmap.size()));
      if (!subtable) continue;
      // A subtable that can be read ends the search even if its map is empty.
      if (auto map = read_subtable(*subtable, glyph_count)) return std::move(*map);
    }
  }
  // Finding no usable Unicode subtable is a success with an empty map; just a truncated record
  // list fails.
  return UnicodeMap{};
}

// True when there is a (3,0) record and no Unicode one. A single Unicode record settles the answer
// as false wherever it stands, and so does truncation, so true has to wait for the end of the
// list.
bool symbol_encoded(Bytes cmap) {
  Reader reader(cmap);
  std::uint16_t version = 0, count = 0;
  if (!reader.read(version) || !reader.read(count)) return false;
  bool symbol = false;
  for (std::uint16_t i = 0; i < count; ++i) {
    EncodingRecord record;
    if (!reader.read(record.platform_id) || !reader.read(record.encoding_id) ||
        !reader.read(record.offset))
      return false;
    const bool windows = record.platform_id == 3;
    if (record.platform_id == 0 ||
        (windows && (record.encoding_id == 1 || record.encoding_id == 10)))
      return false;
    symbol = symbol || (windows && record.encoding_id == 0);
  }
  return symbol;
}

// Gives one unit for every two bytes, rounded up, whatever the input: 5 bytes make 3 units.
// NameTable::record counts on this when it works out a string's cost beforehand.
std::u16string decode_utf16be(Bytes bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2 + 1);
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  };
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    // A surrogate pair is copied whole. A high surrogate without its partner is replaced alone,
    // and the unit after it is then judged by itself.
    if (high && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      text.push_back(u);
      text.push_back(unit(++i));
    } else {
      text.push_back(high || low ? u'\uFFFD' : u);
    }
  }
  if (bytes.size() % 2 != 0) text.push_back(u'\uFFFD');
  return text;
}

// Kept behind a pointer because a std::mutex cannot be moved, while a NameTable can.
struct NameTable::Decoded {
  // A string is its place, its length and whether it is UTF-16.
  using Key = std::tuple<std::size_t, std::uint16_t, bool>;
  std::mutex mutex;
  std::map<Key, std::u16string> texts;
  // The summed cost of `texts`, which record holds to at most twice the table's size.
  std::size_t bytes = 0;
};

NameTable::NameTable() : decoded_(std::make_unique<Decoded>()) {}
// A moved-from table has lost its decoded_, so record and decoded_bytes must not be called on it.
NameTable::NameTable(NameTable&&) noexcept = default;
NameTable& NameTable::operator=(NameTable&&) noexcept = default;
NameTable::~NameTable() = default;

Result<NameTable> NameTable::read(Bytes name) {
  Reader reader(name);
  std::uint16_t format = 0, count = 0, storage_offset = 0;
  if (!reader.read(format) || !reader.read(count) || !reader.read(storage_offset) ||
      std::size_t{count} * 12 > reader.remaining())
    return Failure{"the 'name' table is truncated"};
  NameTable table;
  table.table_ = name;
  table.entries_.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    NameEntry entry;
    std::uint16_t offset = 0;
    (void)(reader.read(entry.platform_id) && reader.read(entry.encoding_id) &&
           reader.read(entry.language_id) && reader.read(entry.name_id) &&
           reader.read(entry.length) && reader.read(offset));
    // Added as size_t, because two 16-bit offsets can pass 65535: 65000 + 1000 is 66000.
    entry.offset = std::size_t{storage_offset} + offset;
    // A string outside the table loses just its own record, so there may be fewer entries than the
    // count says. The entries kept meet the bounds that record's subspan needs.
    if (lies_within(name.size(), entry.offset, entry.length)) table.entries_.push_back(entry);
  }
  return table;
}

NameRecord NameTable::record(const NameEntry& entry) const {
  NameRecord record{entry.platform_id, entry.encoding_id, entry.language_id, entry.name_id, {}};
  const bool utf16 = entry.platform_id == 0 || entry.platform_id == 3;
  // Held to the end, so that looking up, checking the limit and storing act as one step for
  // threads sharing the table.
  const std::lock_guard lock(decoded_->mutex);
  const Decoded::Key key{entry.offset, entry.length, utf16};
  if (const auto kept = decoded_->texts.find(key); kept != decoded_->texts.end()) {
    record.text = kept->second;
    return record;
  }
  // What the string decodes to, in bytes, known before it is decoded.
  const std::size_t cost = utf16 ? (entry.length + 1u) / 2 * 2 : 2u * entry.length;
  // UTF-16 rounds up to whole units, so 5 bytes cost 6; other strings widen each byte, so 5 cost
  // 10. Strings that do not overlap fit within twice the table's size, but records sharing bytes
  // at different places or lengths could add up to far more. Over the limit, the record comes back
  // with empty text. The subtraction cannot wrap, because this same test keeps `bytes` within the
  // limit.
  if (cost > 2 * table_.size() - decoded_->bytes) return record;
  const Bytes bytes = table_.subspan(entry.offset, entry.length);
  std::u16string text = utf16 ? decode_utf16be(bytes) : std::u16string(bytes.begin(), bytes.end());
  decoded_->bytes += cost;
  record.text = decoded_->texts.emplace(key, std::move(text)).first->second;
  return record;
}

std::size_t NameTable::decoded_bytes() const {
  const std::lock_guard lock(decoded_->mutex);
  return decoded_->bytes;
}

// Chooses by the entries alone and decodes just the winner, so the rejected records use up none of
// the decoding limit.
std::optional<NameRecord> preferred_name(const NameTable& names, std::uint16_t name_id) {
  constexpr std::uint16_t kUnicode = 0, kMac = 1, kWindows = 3, kUsEnglish = 0x409;
  // Lower is better; no rank means unreadable as text here.
  const auto rank = [](const NameEntry& entry) -> std::optional<int> {
    if (entry.platform_id == kWindows && (entry.encoding_id == 1 || entry.encoding_id == 10))
      return entry.language_id == kUsEnglish ? 0 : 1;
    if (entry.platform_id == kUnicode) return 2;
    if (entry.platform_id == kMac && entry.encoding_id == 0 && entry.language_id == 0) return 3;
    return std::nullopt;
  };
  const NameEntry* best = nullptr;
  // One worse than the worst rank, so any ranked record beats it.
  int best_rank = 4;
  // A string of one byte or more decodes to one unit or more: the length
  // alone tells a record with text.
  for (const NameEntry& entry : names.entries()) {
    if (entry.name_id != name_id || entry.length == 0) continue;
    const std::optional<int> ranked = rank(entry);
    // Strictly less, so the first of equally ranked records wins.
    if (ranked && *ranked < best_rank) {
      best = &entry;
      best_rank = *ranked;
    }
  }
  if (best == nullptr) return std::nullopt;
  return names.record(*best);
}

Result<Os2Metrics> read_os2(Bytes os2) {
  Reader reader(os2);
  Os2Metrics metrics;
  if (!reader.skip(4) || !reader.read(metrics.weight_class))
    return Failure{"the 'OS/2' table is truncated"};
  // Just the weight is required. Seeks are absolute, so each later group is tried separately, and
  // a short table leaves zeros or an unset group.
  if (!reader.read(metrics.width_class)) metrics.width_class = 0;
  if (!reader.seek(62) || !reader.read(metrics.fs_selection)) metrics.fs_selection = 0;
  // Read into a local first, so a table that ends between the two values leaves metrics.typo unset
  // and not half filled.
  Os2Metrics::Typo typo;
  if (reader.seek(68) && reader.read(typo.ascender) && reader.read(typo.descender))
    metrics.typo = typo;
  Os2Metrics::Win win;
  if (reader.seek(74) && reader.read(win.ascent) && reader.read(win.descent)) metrics.win = win;
  return metrics;
}

Result<HheaMetrics> read_hhea(Bytes hhea) {
  Reader reader(hhea);
  HheaMetrics metrics;
  // All these fields are required. The last one sits at offset 34, after fields that are not read.
  if (!reader.skip(4) || !reader.read(metrics.ascent) || !reader.read(metrics.descent) ||
      !reader.read(metrics.line_gap) || !reader.seek(34) ||
      !reader.read(metrics.number_of_h_metrics))
    return Failure{"the 'hhea' table is truncated"};
  return metrics;
}

}  // namespace glyphkiln
