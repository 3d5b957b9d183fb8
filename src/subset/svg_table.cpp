#include "svg_table.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "gzip.h"

namespace glyphkiln::subset {
namespace {

constexpr std::size_t kHeaderSize = 10;  // version, offsetToSVGDocumentList, reserved
constexpr std::size_t kRecordSize = 12;  // startGlyphID, endGlyphID, svgDocOffset, svgDocLength

// A glyph document is the picture of a few glyphs. The cap keeps a small
// hostile gzip stream (deflate expands up to about 1000-fold) from making us
// set aside gigabytes.
constexpr std::size_t kMaxDocumentSize = std::size_t{32} << 20;

constexpr std::string_view kGlyphPrefix = "glyph";
// Glyph IDs are 16-bit: at most five digits.
constexpr std::size_t kMaxGlyphIdDigits = 5;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that continue an XML name: "glyph5" ends where none follows.
bool is_name_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' ||
         c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// In a CSS selector an id ends before ':' and '.', which start a
// pseudo-class or a class ("#glyph5:hover", "#glyph5.on"), though both
// continue an XML name.
bool continues_selector_id(char c) {
  return c != ':' && c != '.' && is_name_char(c);
}

// The end of the glyph ID that follows "glyph" at `at`, or npos when there
// is none: decimal, without a leading zero, at most 65,535, not followed by
// a character that continues the name (`continues`).
std::size_t glyph_id_end(std::string_view text, std::size_t at, bool (*continues)(char)) {
  const std::size_t digits = at + kGlyphPrefix.size();
  std::size_t end = digits;
  while (end < text.size() && is_digit(text[end]) && end - digits <= kMaxGlyphIdDigits) ++end;
  const std::size_t length = end - digits;
  if (length == 0 || length > kMaxGlyphIdDigits || (length > 1 && text[digits] == '0'))
    return std::string_view::npos;
  if (end < text.size() && continues(text[end])) return std::string_view::npos;
  std::uint32_t value = 0;
  for (std::size_t i = digits; i < end; ++i)
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  return value <= 0xFFFF ? end : std::string_view::npos;
}

// True when "glyphN" at at..end is the whole value of an id attribute,
// id="glyphN" or xml:id='glyphN', or of a CSS attribute selector,
// [id="glyphN"] or [id=glyphN], with spaces allowed around the '='.
bool is_id_value(std::string_view text, std::size_t at, std::size_t end) {
  if (at == 0 || end >= text.size()) return false;
  const char quote = text[at - 1];
  const bool quoted = quote == '"' || quote == '\'';
  if (quoted ? text[end] != quote : (quote != '=' || text[end] != ']')) return false;
  std::size_t i = quoted ? at - 1 : at;
  while (i > 0 && is_space(text[i - 1])) --i;
  if (i == 0 || text[i - 1] != '=') return false;
  --i;
  while (i > 0 && is_space(text[i - 1])) --i;
  if (i < 3 || text.substr(i - 2, 2) != "id") return false;
  const char before = text[i - 3];
  return is_space(before) || before == ':' || before == '[';
}

// Where the document's <style> elements hold style sheets: the ranges
// between each start tag and its end tag.
std::vector<std::pair<std::size_t, std::size_t>> style_sheets(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> sheets;
  for (std::size_t at = text.find("<style"); at != std::string_view::npos;
       at = text.find("<style", at + 1)) {
    const std::size_t after_name = at + 6;
    if (after_name < text.size() && is_name_char(text[after_name])) continue;  // <styles>
    const std::size_t open_end = text.find('>', after_name);
    if (open_end == std::string_view::npos) break;
    if (text[open_end - 1] == '/') continue;  // <style/>
    std::size_t close = text.find("</style", open_end);
    if (close == std::string_view::npos) close = text.size();
    sheets.emplace_back(open_end + 1, close);
    at = close;
  }
  return sheets;
}

bool inside(const std::vector<std::pair<std::size_t, std::size_t>>& ranges, std::size_t at) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](const auto& range) { return at >= range.first && at < range.second; });
}

// A prefix that occurs nowhere in `text`, for the glyphs a subset drops.
std::string dropped_prefix(std::string_view text) {
  std::string prefix = "dropped-glyph";
  for (int n = 0; text.find(prefix) != std::string_view::npos; ++n)
    prefix = "dropped" + std::to_string(n) + "-glyph";
  return prefix;
}

Result<ByteBuffer> renumbered_document(Bytes document, const GlyphMap& map) {
  const bool compressed = is_gzip(document);
  ByteBuffer inflated;
  if (compressed) {
    Result<ByteBuffer> text = gunzip(document, kMaxDocumentSize);
    if (!text) return Failure{text.reason()};
    inflated = std::move(text).value();
  }
  const Bytes text = compressed ? Bytes(inflated) : document;
  const std::string_view view(reinterpret_cast<const char*>(text.data()), text.size());
  const std::string renumbered = renumber_glyph_ids(view, map);
  // Unchanged documents keep their bytes, compressed or not.
  if (renumbered == view) return ByteBuffer(document.begin(), document.end());
  const Bytes out(reinterpret_cast<const std::uint8_t*>(renumbered.data()), renumbered.size());
  if (compressed) return gzip(out);
  return ByteBuffer(out.begin(), out.end());
}

Result<ByteBuffer> write_svg(const std::vector<SvgRecord>& records,
                             const std::vector<ByteBuffer>& documents) {
  // Document offsets count from the start of the document list.
  std::vector<std::uint32_t> offsets;
  std::size_t offset = 2 + kRecordSize * records.size();
  for (const ByteBuffer& document : documents) {
    if (offset + document.size() > std::numeric_limits<std::uint32_t>::max())
      return Failure{"its documents would not fit its 32-bit offsets"};
    offsets.push_back(static_cast<std::uint32_t>(offset));
    offset += document.size();
  }
  Writer out;
  out.u16(0);
  out.u32(kHeaderSize);
  out.u32(0);
  out.u16(static_cast<std::uint16_t>(records.size()));
  for (const SvgRecord& record : records) {
    out.u16(record.first);
    out.u16(record.last);
    out.u32(offsets[record.document]);
    out.u32(static_cast<std::uint32_t>(documents[record.document].size()));
  }
  for (const ByteBuffer& document : documents) out.bytes(document);
  return out.take();
}

// The source records by glyph ID, refused when two cover the same glyph:
// which document would a renderer take?
Result<std::vector<SvgRecord>> sorted_records(std::vector<SvgRecord> records) {
  std::sort(records.begin(), records.end(),
            [](const SvgRecord& a, const SvgRecord& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < records.size(); ++i)
    if (records[i].first <= records[i - 1].last)
      return Failure{"it has two documents for glyph " + std::to_string(records[i].first)};
  return records;
}

}  // namespace

Result<SvgTable> read_svg(Bytes svg) {
  Reader reader(svg);
  std::uint16_t version = 0, count = 0;
  std::uint32_t list_offset = 0;
  if (!reader.read(version) || !reader.read(list_offset))
    return Failure{"it is too short for its header"};
  if (version != 0) return Failure{"it has an unknown version"};
  if (list_offset > svg.size()) return Failure{"its document list lies outside it"};
  const Bytes list = svg.subspan(list_offset);
  Reader records(list);
  if (!records.read(count)) return Failure{"its document list lies outside it"};
  if (count > records.remaining() / kRecordSize)
    return Failure{"it claims more documents than it can hold"};

  SvgTable table;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> seen;  // offset, length
  for (std::uint16_t i = 0; i < count; ++i) {
    SvgRecord record;
    std::uint32_t offset = 0, length = 0;
    (void)(records.read(record.first) && records.read(record.last) && records.read(offset) &&
           records.read(length));
    const std::string which = "its document for glyph " + std::to_string(record.first);
    if (record.first > record.last) return Failure{which + " ends before it starts"};
    const std::optional<Bytes> document = slice(list, offset, length);
    if (!document) return Failure{which + " lies outside it"};
    if (length == 0) return Failure{which + " is empty"};
    const auto [place, added] = seen.try_emplace({offset, length}, table.documents.size());
    if (added) table.documents.push_back(*document);
    record.document = place->second;
    table.records.push_back(record);
  }
  return table;
}

Result<RebuiltTable> subset_svg(Bytes svg, const GlyphMap& map) {
  Result<SvgTable> table = read_svg(svg);
  if (!table) return Failure{table.reason()};
  Result<std::vector<SvgRecord>> records = sorted_records(table->records);
  if (!records) return Failure{records.reason()};

  // The kept glyphs of a source range have consecutive new IDs, and sorted,
  // separate source ranges give sorted, separate new ones (GlyphMap).
  std::vector<SvgRecord> kept;
  std::vector<ByteBuffer> documents;
  std::vector<std::optional<std::size_t>> new_document(table->documents.size());
  for (const SvgRecord& record : *records) {
    const std::optional<GlyphMap::Range> range = map.new_range(record.first, record.last);
    if (!range) continue;
    std::optional<std::size_t>& index = new_document[record.document];
    if (!index) {
      Result<ByteBuffer> document = renumbered_document(table->documents[record.document], map);
      if (!document)
        return Failure{"its document for glyph " + std::to_string(record.first) +
                       " is unreadable: " + document.reason()};
      index = documents.size();
      documents.push_back(std::move(document).value());
    }
    kept.push_back({range->first, range->last, *index});
  }
  RebuiltTable rebuilt;
  if (kept.empty()) return rebuilt;
  Result<ByteBuffer> written = write_svg(kept, documents);
  if (!written) return Failure{written.reason()};
  rebuilt.data = std::move(written).value();
  return rebuilt;
}

std::string renumber_glyph_ids(std::string_view document, const GlyphMap& map) {
  std::string out;
  std::optional<std::string> prefix;
  std::size_t copied = 0;
  const auto sheets = style_sheets(document);
  for (std::size_t at = document.find(kGlyphPrefix); at != std::string_view::npos;
       at = document.find(kGlyphPrefix, at + 1)) {
    const bool reference = at > 0 && document[at - 1] == '#';
    const bool selector = reference && inside(sheets, at);
    const std::size_t end =
        glyph_id_end(document, at, selector ? continues_selector_id : is_name_char);
    if (end == std::string_view::npos) continue;
    if (!reference && !is_id_value(document, at, end)) continue;
    if (out.empty()) out.reserve(document.size() + document.size() / 8);
    out.append(document.substr(copied, at - copied));
    const std::string_view digits =
        document.substr(at + kGlyphPrefix.size(), end - at - kGlyphPrefix.size());
    std::uint32_t old_id = 0;
    for (char c : digits) old_id = old_id * 10 + static_cast<std::uint32_t>(c - '0');
    if (const std::optional<std::uint16_t> new_id = map.new_id(old_id)) {
      out.append(kGlyphPrefix);
      out.append(std::to_string(*new_id));
    } else {
      if (!prefix) prefix = dropped_prefix(document);
      out.append(*prefix);
      out.append(digits);
    }
    copied = end;
  }
  out.append(document.substr(copied));
  return out;
}

Status check_svg(Bytes svg, std::uint32_t glyph_count) {
  Result<SvgTable> table = read_svg(svg);
  if (!table) return Failure{table.reason()};
  if (table->records.empty()) return Failure{"it has no documents"};
  for (std::size_t i = 0; i < table->records.size(); ++i) {
    const SvgRecord& record = table->records[i];
    if (record.last >= glyph_count)
      return Failure{"it has a document for a glyph the font does not have"};
    if (i > 0 && record.first <= table->records[i - 1].last)
      return Failure{"its documents are out of order or overlap"};
  }
  return Done{};
}

}  // namespace glyphkiln::subset
