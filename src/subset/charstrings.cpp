#include "charstrings.h"

#include <string>

namespace glyphkiln::subset {
namespace {

// Top DICT and Private DICT operators (Technical Note #5176, Tables 9, 23).
constexpr std::uint8_t kCharStringsOp = 17;
constexpr std::uint8_t kPrivateOp = 18;
constexpr std::uint8_t kSubrsOp = 19;
constexpr std::uint8_t kEscapeOp = 12;
constexpr std::uint8_t kFdArraySecond = 36;  // 12 36: a CID-keyed font
constexpr std::uint8_t kLongIntOperand = 29;

// Type 2 operators (Technical Note #5177).
constexpr std::uint8_t kHStem = 1, kVStem = 3, kCallSubr = 10, kReturn = 11, kEndChar = 14,
                       kHStemHm = 18, kHintMask = 19, kCntrMask = 20, kVStemHm = 23,
                       kShortInt = 28, kCallGSubr = 29;
// Subroutines nest at most 10 deep (Technical Note #5177, Appendix B). The
// bytes walked are capped, as calls can repeat a subroutine many times at
// each level: per CharString far above the longest glyph seen (30 KB of
// CharString and its subroutines, in a colour flag font), and per table,
// beyond which the walk gives up rather than take minutes on a hostile one.
constexpr int kMaxNesting = 10;
constexpr std::size_t kMaxWalkedBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxTableWalkedBytes = std::size_t{256} << 20;

using Items = std::vector<Bytes>;

// An INDEX of CFF (16-bit count); its items, and where it ends.
Result<Items> read_items(Bytes table, std::size_t offset, std::size_t* end = nullptr) {
  Reader reader(table);
  std::uint16_t count = 0;
  std::uint8_t offset_size = 0;
  if (!reader.seek(offset) || !reader.read(count)) return Failure{"an INDEX lies outside it"};
  Items items;
  if (count == 0) {
    if (end) *end = reader.offset();
    return items;
  }
  if (!reader.read(offset_size) || offset_size < 1 || offset_size > 4 ||
      std::size_t{count} + 1 > reader.remaining() / offset_size)
    return Failure{"an INDEX is damaged"};
  std::vector<std::uint32_t> offsets(std::size_t{count} + 1);
  for (std::uint32_t& item : offsets) {
    std::uint8_t byte = 0;
    for (int i = 0; i < offset_size && reader.read(byte); ++i) item = item << 8 | byte;
  }
  const std::size_t base = reader.offset() - 1;
  for (std::size_t i = 0; i + 1 < offsets.size(); ++i) {
    const std::optional<Bytes> item = offsets[i] <= offsets[i + 1]
                                          ? slice(table, base + offsets[i], offsets[i + 1] - offsets[i])
                                          : std::nullopt;
    if (!item) return Failure{"an INDEX is damaged"};
    items.push_back(*item);
  }
  if (end) *end = base + offsets.back();
  return items;
}

// A DICT operand's integer value, or nothing for a real number.
std::optional<std::int32_t> dict_operand(Reader& reader, std::uint8_t b0) {
  std::uint8_t b1 = 0;
  std::uint16_t v16 = 0;
  std::uint32_t v32 = 0;
  if (b0 >= 32 && b0 <= 246) return b0 - 139;
  if (b0 >= 247 && b0 <= 250 && reader.read(b1)) return (b0 - 247) * 256 + b1 + 108;
  if (b0 >= 251 && b0 <= 254 && reader.read(b1)) return -(b0 - 251) * 256 - b1 - 108;
  if (b0 == 28 && reader.read(v16)) return static_cast<std::int16_t>(v16);
  if (b0 == 29 && reader.read(v32)) return static_cast<std::int32_t>(v32);
  if (b0 == 30)
    for (std::uint8_t byte = 0; reader.read(byte);)
      if ((byte & 0x0F) == 0x0F || (byte & 0xF0) == 0xF0) break;
  return std::nullopt;
}

struct DictOperator {
  std::vector<std::int32_t> operands;
  std::size_t first_operand_at = 0;  // in the DICT
  std::size_t first_operand_size = 0;
};

// The operands of `op` in a DICT, with where the first one lies; `cid`
// learns whether the DICT has a Font DICT array, wherever it lies.
std::optional<DictOperator> find_operator(Bytes dict, std::uint8_t op, bool* cid = nullptr) {
  Reader reader(dict);
  DictOperator current;
  std::optional<DictOperator> found;
  for (std::uint8_t b0 = 0; reader.read(b0);) {
    if (b0 <= 21) {
      std::uint8_t b1 = 0;
      if (b0 == kEscapeOp && reader.read(b1) && b1 == kFdArraySecond && cid) *cid = true;
      if (b0 == op && !found) found = current;
      current = DictOperator{};
      continue;
    }
    const std::size_t at = reader.offset() - 1;
    const std::optional<std::int32_t> value = dict_operand(reader, b0);
    if (current.operands.empty()) {
      current.first_operand_at = at;
      current.first_operand_size = reader.offset() - at;
    }
    current.operands.push_back(value.value_or(0));
  }
  return found;
}

struct Cff {
  Items global_subrs, local_subrs, charstrings;
  std::size_t top_dict_at = 0;  // in the table
  DictOperator charstrings_entry;
};

Result<Cff> read_cff(Bytes table) {
  if (table.size() < 4) return Failure{"it is truncated"};
  std::size_t names_end = 0, top_end = 0, strings_end = 0;
  if (!read_items(table, table[2], &names_end)) return Failure{"its Name INDEX is damaged"};
  Result<Items> top = read_items(table, names_end, &top_end);
  if (!top || top->size() != 1) return Failure{"its Top DICT INDEX is damaged"};
  if (!read_items(table, top_end, &strings_end)) return Failure{"its String INDEX is damaged"};
  Cff cff;
  Result<Items> global = read_items(table, strings_end);
  if (!global) return Failure{global.reason()};
  cff.global_subrs = std::move(global).value();
  const Bytes dict = top->front();
  cff.top_dict_at = static_cast<std::size_t>(dict.data() - table.data());
  bool cid = false;
  const std::optional<DictOperator> charstrings = find_operator(dict, kCharStringsOp, &cid);
  if (cid) return Failure{"it is CID-keyed"};
  if (!charstrings || charstrings->operands.size() != 1 || charstrings->operands[0] < 0)
    return Failure{"its Top DICT names no CharStrings"};
  cff.charstrings_entry = *charstrings;
  Result<Items> glyphs = read_items(table, static_cast<std::size_t>(charstrings->operands[0]));
  if (!glyphs) return Failure{glyphs.reason()};
  cff.charstrings = std::move(glyphs).value();
  const std::optional<DictOperator> priv = find_operator(dict, kPrivateOp);
  if (!priv || priv->operands.size() != 2) return cff;
  const std::optional<Bytes> private_dict =
      slice(table, static_cast<std::size_t>(priv->operands[1]), static_cast<std::size_t>(priv->operands[0]));
  if (!private_dict) return Failure{"its Private DICT lies outside it"};
  if (const std::optional<DictOperator> subrs = find_operator(*private_dict, kSubrsOp);
      subrs && subrs->operands.size() == 1) {
    Result<Items> local = read_items(
        table, static_cast<std::size_t>(priv->operands[1]) + static_cast<std::size_t>(subrs->operands[0]));
    if (!local) return Failure{local.reason()};
    cff.local_subrs = std::move(local).value();
  }
  return cff;
}

std::int32_t bias(std::size_t count) {
  return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

// Walks a CharString through its subroutines; when `out` is set, writes it
// there with every call replaced by the subroutine's body.
class Walker {
 public:
  // `budget`, when given, counts down the bytes a whole table may walk.
  Walker(const Cff& cff, ByteBuffer* out, std::size_t* budget = nullptr)
      : cff_(cff), out_(out), budget_(budget) {}

  // True once 'endchar' is reached; false with failed() when the
  // CharString or a subroutine ends early or is damaged, false alone when a
  // subroutine returns to its caller.
  bool walk(Bytes charstring, int depth = 0) {
    Reader reader(charstring);
    for (std::uint8_t b0 = 0; reader.read(b0);) {
      if (++walked_ > kMaxWalkedBytes) return fail();
      if (budget_ != nullptr && (*budget_ == 0 || --*budget_ == 0)) return fail();
      const std::size_t start = reader.offset() - 1;
      if (b0 == kShortInt || b0 >= 32) {
        if (!operand(reader, b0)) return fail();
      } else if (b0 == kCallSubr || b0 == kCallGSubr) {
        if (!call(b0 == kCallSubr ? cff_.local_subrs : cff_.global_subrs, depth)) return false;
        if (ended_) return true;
        continue;
      } else if (b0 == kReturn) {
        return depth > 0 ? false : fail();
      } else if (!op(reader, b0)) {
        return fail();
      }
      emit(charstring.subspan(start, reader.offset() - start));
      if (b0 == kEndChar) return ended_ = true;
    }
    return fail();  // every CharString and subroutine ends in 'endchar' or 'return'
  }
  bool failed() const { return failed_; }

 private:
  struct Value {
    std::int32_t value = 0;
    std::size_t written_at = 0;  // where its bytes start in `out_`
  };

  // The call and its index operand are replaced by the subroutine's body.
  bool call(const Items& subrs, int depth) {
    if (stack_.empty() || depth >= kMaxNesting) return fail();
    const std::int64_t index = std::int64_t{stack_.back().value} + bias(subrs.size());
    if (out_) out_->resize(stack_.back().written_at);
    stack_.pop_back();
    if (index < 0 || static_cast<std::size_t>(index) >= subrs.size()) return fail();
    walk(subrs[static_cast<std::size_t>(index)], depth + 1);
    return !failed_;
  }

  bool operand(Reader& reader, std::uint8_t b0) {
    std::uint8_t b1 = 0;
    std::uint16_t v16 = 0;
    std::uint32_t v32 = 0;
    Value value{0, out_ ? out_->size() : 0};
    if (b0 == kShortInt) {
      if (!reader.read(v16)) return false;
      value.value = static_cast<std::int16_t>(v16);
    } else if (b0 <= 246) {
      value.value = b0 - 139;
    } else if (b0 <= 254) {
      if (!reader.read(b1)) return false;
      value.value = b0 <= 250 ? (b0 - 247) * 256 + b1 + 108 : -(b0 - 251) * 256 - b1 - 108;
    } else {
      if (!reader.read(v32)) return false;
      value.value = static_cast<std::int32_t>(v32) / 65536;  // 16.16 fixed
    }
    stack_.push_back(value);
    return true;
  }

  // Any other operator: stem hints are counted for the hint masks that
  // follow them (their bytes are part of the operator).
  bool op(Reader& reader, std::uint8_t b0) {
    std::uint8_t b1 = 0;
    if (b0 == kEscapeOp && !reader.read(b1)) return false;
    if (b0 == kHStem || b0 == kVStem || b0 == kHStemHm || b0 == kVStemHm ||
        b0 == kHintMask || b0 == kCntrMask)
      stems_ += stack_.size() / 2;
    if ((b0 == kHintMask || b0 == kCntrMask) && !reader.skip((stems_ + 7) / 8)) return false;
    stack_.clear();
    return true;
  }

  void emit(Bytes bytes) {
    if (out_) out_->insert(out_->end(), bytes.begin(), bytes.end());
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  const Cff& cff_;
  ByteBuffer* out_;
  std::size_t* budget_;
  std::vector<Value> stack_;
  std::size_t stems_ = 0;
  std::size_t walked_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

// An INDEX of CFF with 32-bit offsets.
void write_index(Writer& out, const std::vector<Bytes>& items) {
  out.u16(static_cast<std::uint16_t>(items.size()));
  if (items.empty()) return;
  out.u8(4);
  std::uint32_t offset = 1;
  out.u32(offset);
  for (const Bytes& item : items) out.u32(offset += static_cast<std::uint32_t>(item.size()));
  for (const Bytes& item : items) out.bytes(item);
}

}  // namespace

std::optional<std::vector<std::uint32_t>> glyphs_cut_short(Bytes cff) {
  Result<Cff> read = read_cff(cff);
  if (!read) return std::nullopt;
  std::vector<std::uint32_t> cut;
  std::size_t budget = kMaxTableWalkedBytes;
  for (std::size_t glyph = 0; glyph < read->charstrings.size(); ++glyph) {
    Walker walker(*read, nullptr, &budget);
    if (!walker.walk(read->charstrings[glyph])) cut.push_back(static_cast<std::uint32_t>(glyph));
    if (budget == 0) return std::nullopt;
  }
  return cut;
}

Result<ByteBuffer> restore_charstrings(Bytes subset_cff, Bytes source_cff, const GlyphMap& map,
                                       const std::vector<std::uint32_t>& glyphs) {
  Result<Cff> subset = read_cff(subset_cff);
  if (!subset) return Failure{"the subset's 'CFF ' table cannot be read: " + subset.reason()};
  Result<Cff> source = read_cff(source_cff);
  if (!source) return Failure{"the 'CFF ' table cannot be read: " + source.reason()};
  // The CharStrings INDEX goes, whole, after the table's other parts: only
  // its offset in the Top DICT changes, which must then be a 32-bit operand.
  const DictOperator& entry = subset->charstrings_entry;
  if (entry.first_operand_size != 5 || subset_cff[subset->top_dict_at + entry.first_operand_at] != kLongIntOperand)
    return Failure{"the subset's 'CFF ' table gives its CharStrings offset in a short form"};
  std::vector<ByteBuffer> flattened;
  std::vector<Bytes> items = subset->charstrings;
  flattened.reserve(glyphs.size());
  for (std::uint32_t glyph : glyphs) {
    const std::optional<std::uint32_t> old = map.old_id(glyph);
    if (!old || *old >= source->charstrings.size() || glyph >= items.size())
      return Failure{"the subset's 'CFF ' table has no CharString for glyph " + std::to_string(glyph)};
    ByteBuffer& out = flattened.emplace_back();
    Walker walker(*source, &out);
    if (!walker.walk(source->charstrings[*old]))
      return Failure{"the source's CharString of glyph " + std::to_string(*old) + " is damaged"};
    items[glyph] = out;
  }
  Writer out;
  out.bytes(subset_cff);
  const std::size_t at = out.size();
  write_index(out, items);
  ByteBuffer table = out.take();
  const std::size_t operand = subset->top_dict_at + entry.first_operand_at + 1;
  for (int i = 0; i < 4; ++i)
    table[operand + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at >> (24 - 8 * i));
  return table;
}

}  // namespace glyphkiln::subset
