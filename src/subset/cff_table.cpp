/*
 * Counts the glyphs of a 'CFF ' or 'CFF2' table while checking that what its Top DICT points at
 * lies in the table. The two entry points read the header, find the Top DICT and check the INDEXes
 * stored next to it; read_dict then splits the DICT into entries, and check_top_dict follows their
 * offsets and takes the count from the CharStrings INDEX. An INDEX does not store its length, so
 * read_index works out its end, which is where a CFF table's next INDEX begins. The first check
 * that fails ends the work, and its reason travels up in a Failure. Glyph outlines, charsets and
 * Private DICTs are not parsed.
 */
#include "cff_table.h"

#include <optional>
#include <string>
#include <vector>

namespace glyphkiln::subset {
namespace {

// DICT operators (Technical Note #5176, Table 9; two-byte ones are 12 x).
constexpr std::uint16_t kCharset = 15;
constexpr std::uint16_t kEncoding = 16;
constexpr std::uint16_t kCharStrings = 17;
constexpr std::uint16_t kPrivate = 18;
constexpr std::uint16_t kVariationStore = 24;  // CFF2 only
constexpr std::uint16_t kEscape = 12;
// A two-byte operator is stored as 0x0C00 | second byte, so 12 36 becomes 0x0C24 and cannot equal
// a one-byte operator.
constexpr std::uint16_t kFdArray = 0x0C00 | 36;
constexpr std::uint16_t kFdSelect = 0x0C00 | 37;

// The operand stack limits: 48 in CFF, 513 in CFF2.
constexpr std::size_t kMaxCffOperands = 48;
constexpr std::size_t kMaxCff2Operands = 513;

struct Index {
  std::uint32_t count = 0;
  std::size_t end = 0;  // the offset just after the INDEX
  Bytes first;          // the first item's data; empty when there is none
};

// An INDEX at `offset` (Technical Note #5176, section 5): count (16-bit in
// CFF, 32-bit in CFF2), offSize, count + 1 offsets counted from the byte
// before the data, and the data.
Result<Index> read_index(Bytes table, std::size_t offset, bool cff2, const std::string& name) {
  Reader reader(table);
  Index index;
  std::uint16_t short_count = 0;
  std::uint8_t offset_size = 0;
  if (!reader.seek(offset) || !(cff2 ? reader.read(index.count) : reader.read(short_count)))
    return Failure{"the " + name + " INDEX lies outside the table"};
  if (!cff2) index.count = short_count;
  // An empty INDEX is its count alone, with no offset size or offsets, so it ends right here.
  if (index.count == 0) {
    index.end = reader.offset();
    return index;
  }
  if (!reader.read(offset_size) || offset_size < 1 || offset_size > 4)
    return Failure{"the " + name + " INDEX has a bad offset size"};
  // Checked before the vector is allocated, so a false count cannot ask for far more memory than
  // the table's own size warrants. Dividing the remaining bytes avoids a product that could
  // overflow.
  if (std::size_t{index.count} + 1 > reader.remaining() / offset_size)
    return Failure{"the " + name + " INDEX is truncated"};
  std::vector<std::uint32_t> offsets(std::size_t{index.count} + 1);
  for (std::uint32_t& item : offsets) {
    std::uint8_t byte = 0;
    // Offsets are big-endian: with an offset size of 2, the bytes 01 2C give 1 << 8 | 0x2C = 300.
    for (int i = 0; i < offset_size && reader.read(byte); ++i) item = item << 8 | byte;
  }
  // Offsets count from 1, hence the step back. For an INDEX at 4 with a 16-bit count of 1 and
  // one-byte offsets 1 and 5, the reader stands at 9 and data_base is 8: the item fills bytes 9 to
  // 12 and end is 13.
  const std::size_t data_base = reader.offset() - 1;
  if (offsets.front() != 1) return Failure{"the " + name + " INDEX's first offset is not 1"};
  // Starting at 1, never falling and, by the next check, ending inside the table, the offsets
  // bound every item; the subtraction and subspan below rely on it. Equal neighbours are an empty
  // item.
  for (std::size_t i = 1; i < offsets.size(); ++i)
    if (offsets[i] < offsets[i - 1]) return Failure{"the " + name + " INDEX's offsets go back"};
  if (offsets.back() > table.size() - data_base)
    return Failure{"the " + name + " INDEX's data runs past the table"};
  index.end = data_base + offsets.back();
  index.first = table.subspan(data_base + offsets[0], offsets[1] - offsets[0]);
  return index;
}

// A DICT operand: an integer, or a real number, whose value no check here
// needs (no operator checked takes one).
struct Operand {
  bool integer = false;
  std::int32_t value = 0;
};

struct DictEntry {
  std::uint16_t op = 0;
  std::vector<Operand> operands;
};

// Skips a real number's packed half-bytes up to the terminator 0xF, which may sit in either half:
// 0A 5F ends at its second byte. False when the data ends first.
bool read_real(Reader& reader) {
  for (std::uint8_t byte = 0; reader.read(byte);)
    if ((byte & 0x0F) == 0x0F || (byte & 0xF0) == 0xF0) return true;
  return false;
}

// One operand starting with `b0` (Technical Note #5176, Table 3); false when
// `b0` is reserved or the operand is truncated.
bool read_operand(Reader& reader, std::uint8_t b0, Operand& operand) {
  std::uint8_t b1 = 0;
  std::uint16_t v16 = 0;
  std::uint32_t v32 = 0;
  operand.integer = true;
  // One byte covers -107 to 107; 139 is zero. In the branches below, a failed read makes the
  // condition false, and as no later branch takes the same b0, control falls to the final return
  // false.
  if (b0 >= 32 && b0 <= 246) {
    operand.value = b0 - 139;
  } else if (b0 >= 247 && b0 <= 250 && reader.read(b1)) {
    // 247 0 gives 108 and 250 255 gives 3 * 256 + 255 + 108 = 1131; the next branch mirrors this
    // for -108 to -1131.
    operand.value = (b0 - 247) * 256 + b1 + 108;
  } else if (b0 >= 251 && b0 <= 254 && reader.read(b1)) {
    operand.value = -(b0 - 251) * 256 - b1 - 108;
  } else if (b0 == 28 && reader.read(v16)) {
    // The cast restores the sign: FF FE is -2, not 65534.
    operand.value = static_cast<std::int16_t>(v16);
  } else if (b0 == 29 && reader.read(v32)) {
    operand.value = static_cast<std::int32_t>(v32);
  } else if (b0 == 30 && read_real(reader)) {
    operand.integer = false;
  } else {
    return false;
  }
  return true;
}

// Operands come before their operator, so they gather in `entry` until an operator byte closes it.
// Entries keep the DICT's order, and repeated operators stay separate.
Result<std::vector<DictEntry>> read_dict(Bytes dict, bool cff2) {
  Reader reader(dict);
  std::vector<DictEntry> entries;
  DictEntry entry;
  // Bytes up to this one are operators. A higher byte goes to read_operand, which refuses the
  // reserved ones, such as 22 in CFF.
  const std::uint8_t last_operator = cff2 ? kVariationStore : 21;
  for (std::uint8_t b0 = 0; reader.read(b0);) {
    if (b0 <= last_operator) {
      std::uint8_t b1 = 0;
      if (b0 == kEscape && !reader.read(b1)) return Failure{"the Top DICT ends inside an operator"};
      entry.op = b0 == kEscape ? static_cast<std::uint16_t>(0x0C00 | b1) : b0;
      entries.push_back(std::move(entry));
      // A moved-from entry has no guaranteed contents, so the next one starts from a fresh value.
      entry = DictEntry{};
      continue;
    }
    // Tested before the push: a 48th CFF operand is accepted, a 49th fails.
    if (entry.operands.size() == (cff2 ? kMaxCff2Operands : kMaxCffOperands))
      return Failure{"the Top DICT has more operands than the stack holds"};
    Operand operand;
    if (!read_operand(reader, b0, operand))
      return Failure{"the Top DICT holds a reserved or truncated operand"};
    entry.operands.push_back(operand);
  }
  if (!entry.operands.empty()) return Failure{"the Top DICT ends with operands for no operator"};
  return entries;
}

// An offset operand that must point inside the table.
Result<std::size_t> offset_operand(const DictEntry& entry, Bytes table, std::size_t which = 0) {
  // `which` picks the operand. An offset equal to the table's size fails too, as at least one byte
  // must lie there.
  if (entry.operands.size() <= which || !entry.operands[which].integer ||
      entry.operands[which].value < 0 ||
      static_cast<std::size_t>(entry.operands[which].value) >= table.size())
    return Failure{"the Top DICT gives an offset outside the table"};
  return static_cast<std::size_t>(entry.operands[which].value);
}

// Checks what each Top DICT entry points at; gives the CharStrings count.
Result<std::uint32_t> check_top_dict(const std::vector<DictEntry>& entries, Bytes table,
                                     bool cff2) {
  // Stays empty until CharStrings is met, which tells a DICT without that entry from one whose
  // INDEX holds zero glyphs.
  std::optional<std::uint32_t> glyphs;
  for (const DictEntry& entry : entries) {
    // Below these values, charset and Encoding name predefined tables.
    const bool predefined = (entry.op == kCharset || entry.op == kEncoding) &&
                            entry.operands.size() == 1 && entry.operands[0].integer &&
                            entry.operands[0].value <= (entry.op == kCharset ? 2 : 1);
    if (predefined) continue;
    if (entry.op == kCharset || entry.op == kEncoding || entry.op == kFdSelect ||
        entry.op == kVariationStore) {
      // Only the starting offset is checked for these; their contents are not read.
      if (Result<std::size_t> at = offset_operand(entry, table); !at) return Failure{at.reason()};
    } else if (entry.op == kPrivate) {
      // Private takes two operands: the DICT's size, then its offset.
      Result<std::size_t> at = offset_operand(entry, table, 1);
      if (!at) return Failure{at.reason()};
      const Operand& size = entry.operands[0];
      // offset_operand has proved that two operands exist and that *at is below the table's size,
      // so the subtraction cannot wrap. In a table of 1000 bytes with the DICT at 900, a size of
      // 100 passes and 101 fails.
      if (!size.integer || size.value < 0 ||
          static_cast<std::size_t>(size.value) > table.size() - *at)
        return Failure{"the Top DICT's Private DICT lies outside the table"};
    } else if (entry.op == kFdArray || entry.op == kCharStrings) {
      const bool charstrings = entry.op == kCharStrings;
      Result<std::size_t> at = offset_operand(entry, table);
      if (!at) return Failure{at.reason()};
      Result<Index> index = read_index(table, *at, cff2, charstrings ? "CharStrings" : "Font DICT");
      if (!index) return Failure{index.reason()};
      // CharStrings holds one item per glyph, so its count is the glyph count; the Font DICT INDEX
      // is read just for its bounds.
      if (charstrings) glyphs = index->count;
    }
  }
  if (!glyphs) return Failure{"the Top DICT names no CharStrings"};
  return *glyphs;
}

}  // namespace

Result<std::uint32_t> cff_glyph_count(Bytes cff) {
  Reader reader(cff);
  std::uint8_t major = 0, minor = 0, header_size = 0, offset_size = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(header_size) ||
      !reader.read(offset_size))
    return Failure{"the 'CFF ' table is too short for its header"};
  if (major != 1 || header_size < 4) return Failure{"the 'CFF ' table has an unknown header"};
  // The header gives its own size, so the first INDEX is found through it rather than at a fixed
  // 4. The four INDEXes follow one another, and each must be read to find the next.
  Result<Index> names = read_index(cff, header_size, false, "Name");
  if (!names) return Failure{names.reason()};
  Result<Index> top = read_index(cff, names->end, false, "Top DICT");
  if (!top) return Failure{top.reason()};
  // A count of one also ensures that top->first below is the font's whole Top DICT.
  if (names->count != 1 || top->count != 1)
    return Failure{"the 'CFF ' table does not hold exactly one font"};
  Result<Index> strings = read_index(cff, top->end, false, "String");
  if (!strings) return Failure{strings.reason()};
  if (Result<Index> subrs = read_index(cff, strings->end, false, "Global Subr"); !subrs)
    return Failure{subrs.reason()};
  Result<std::vector<DictEntry>> entries = read_dict(top->first, false);
  if (!entries) return Failure{entries.reason()};
  return check_top_dict(*entries, cff, false);
}

Result<std::uint32_t> cff2_glyph_count(Bytes cff2) {
  Reader reader(cff2);
  std::uint8_t major = 0, minor = 0, header_size = 0;
  std::uint16_t top_length = 0;
  if (!reader.read(major) || !reader.read(minor) || !reader.read(header_size) ||
      !reader.read(top_length))
    return Failure{"the 'CFF2' table is too short for its header"};
  if (major != 2 || header_size < 5) return Failure{"the 'CFF2' table has an unknown header"};
  // CFF2 keeps its Top DICT as bare bytes after the header, with the length in the header, and the
  // Global Subr INDEX follows directly.
  const std::optional<Bytes> top = slice(cff2, header_size, top_length);
  if (!top) return Failure{"the 'CFF2' table's Top DICT lies outside it"};
  if (Result<Index> subrs = read_index(cff2, header_size + top_length, true, "Global Subr"); !subrs)
    return Failure{subrs.reason()};
  Result<std::vector<DictEntry>> entries = read_dict(*top, true);
  if (!entries) return Failure{entries.reason()};
  return check_top_dict(*entries, cff2, true);
}

}  // namespace glyphkiln::subset
