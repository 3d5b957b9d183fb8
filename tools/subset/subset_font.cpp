#include "subset_font.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "container.h"
#include "font.h"
#include "sfnt.h"
#include "tables.h"

namespace glyphkiln::subset {
namespace {

struct BlobFree {
  void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct FaceFree {
  void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct InputFree {
  void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using BlobPtr = std::unique_ptr<hb_blob_t, BlobFree>;
using FacePtr = std::unique_ptr<hb_face_t, FaceFree>;
using InputPtr = std::unique_ptr<hb_subset_input_t, InputFree>;

FacePtr make_face(Bytes sfnt) {
  // The blob borrows `sfnt`, which outlives every use of the face.
  BlobPtr blob(hb_blob_create(reinterpret_cast<const char*>(sfnt.data()),
                              static_cast<unsigned>(sfnt.size()), HB_MEMORY_MODE_READONLY, nullptr,
                              nullptr));
  return FacePtr(hb_face_create(blob.get(), 0));
}

Result<InputPtr> make_input(const std::u32string& characters) {
  InputPtr input(hb_subset_input_create_or_fail());
  if (!input) return Failure{"there is not enough memory to start subsetting"};
  hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
  for (char32_t code_point : characters) hb_set_add(unicodes, code_point);
  // HarfBuzz drops TrueType glyph names and empties the .notdef outline by
  // default; web fonts reduced for a page need neither loss.
  hb_subset_input_set_flags(input.get(),
                            HB_SUBSET_FLAGS_GLYPH_NAMES | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  // By default only a list of common features survives, so a font loses its
  // stylistic sets, fractions and the like. The inverse of the empty set is
  // every tag; scripts already default to all, set here so it stays so.
  for (hb_subset_sets_t kind :
       {HB_SUBSET_SETS_LAYOUT_FEATURE_TAG, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG}) {
    hb_set_t* tags = hb_subset_input_set(input.get(), kind);
    hb_set_clear(tags);
    hb_set_invert(tags);
  }
  return input;
}

// A cmap with a (3,1) format 4 subtable that maps nothing: only the
// closing 0xFFFF segment every format 4 subtable ends with.
ByteBuffer empty_cmap() {
  Writer cmap;
  cmap.u16(0);       // version
  cmap.u16(1);       // one encoding record
  cmap.u16(3);       // Windows
  cmap.u16(1);       // Unicode BMP
  cmap.u32(12);      // subtable offset
  cmap.u16(4);       // format
  cmap.u16(24);      // length
  cmap.u16(0);       // language
  cmap.u16(2);       // segCountX2
  cmap.u16(2);       // searchRange
  cmap.u16(0);       // entrySelector
  cmap.u16(0);       // rangeShift
  cmap.u16(0xFFFF);  // endCode
  cmap.u16(0);       // reservedPad
  cmap.u16(0xFFFF);  // startCode
  cmap.u16(1);       // idDelta
  cmap.u16(0);       // idRangeOffset
  return cmap.take();
}

// With no character kept, HarfBuzz writes a cmap without subtables, which
// OTS (and so every browser) refuses; the font then cannot even be loaded to
// show its .notdef. Such a cmap is replaced by one that maps nothing.
Result<ByteBuffer> ensure_cmap_subtable(ByteBuffer sfnt) {
  Result<SfntDirectory> directory = SfntDirectory::parse(sfnt);
  if (!directory) return Failure{"HarfBuzz produced a damaged font: " + directory.reason()};
  const std::optional<Bytes> cmap = directory->table(sfnt, tag("cmap"));
  std::uint16_t version = 0, subtables = 0;
  Reader reader(cmap.value_or(Bytes{}));
  if (!cmap || !reader.read(version) || !reader.read(subtables) || subtables > 0) return sfnt;

  std::vector<TableData> tables;
  for (const TableEntry& entry : directory->entries()) {
    const Bytes data = directory->table(sfnt, entry.tag).value();
    tables.push_back({entry.tag, entry.tag == tag("cmap") ? empty_cmap()
                                                          : ByteBuffer(data.begin(), data.end())});
  }
  return build_sfnt(directory->flavor(), std::move(tables));
}

Result<ByteBuffer> subset_face(hb_face_t* face, const std::u32string& characters) {
  Result<InputPtr> input = make_input(characters);
  if (!input) return Failure{input.reason()};
  FacePtr result(hb_subset_or_fail(face, input->get()));
  if (!result) return Failure{"HarfBuzz could not subset the font"};
  BlobPtr blob(hb_face_reference_blob(result.get()));
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob.get(), &length);
  if (length == 0 || data == nullptr) return Failure{"HarfBuzz produced an empty font"};
  const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
  return ensure_cmap_subtable(ByteBuffer(begin, begin + length));
}

bool maps(const UnicodeMap& map, char32_t code_point) {
  return std::binary_search(map.begin(), map.end(), CodePointMapping{code_point, 0},
                            [](const CodePointMapping& a, const CodePointMapping& b) {
                              return a.code_point < b.code_point;
                            });
}

// A subset that lost one of these would open nowhere, or without outlines
// or names; each is checked only where the source has it.
constexpr std::array<std::uint32_t, 11> kKeptTables = {
    tag("cmap"), tag("head"), tag("hhea"), tag("hmtx"), tag("maxp"), tag("name"),
    tag("OS/2"), tag("post"), tag("glyf"), tag("loca"), tag("CFF ")};

// "U+00E9", as people write code points in prose.
std::string code_point_text(char32_t code_point) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

// The source as plain sfnt: a view of the file itself when it is one (the
// usual case, and a CJK face is 16 MB that need not be copied), else its
// decoded tables, held in `decoded`.
struct Source {
  Container container = Container::Sfnt;
  ByteBuffer decoded;
  Bytes sfnt;
  SfntDirectory directory;
  UnicodeMap unicode_map;
};

// Reads what the check afterwards needs and refuses what HarfBuzz would
// quietly turn into an empty font (it subsets anything without complaint).
Result<std::unique_ptr<Source>> open_source(Bytes file) {
  auto source = std::make_unique<Source>();
  Result<Container> container = single_font_container(file);
  if (!container) return Failure{container.reason()};
  source->container = *container;
  source->sfnt = file;
  if (source->container != Container::Sfnt) {
    Result<ByteBuffer> decoded = unwrap(file);
    if (!decoded) return Failure{decoded.reason()};
    if (detect_kind(*decoded) == FileKind::Collection) return Failure{kCollectionReason};
    source->decoded = std::move(decoded).value();
    source->sfnt = source->decoded;
  }
  Result<SfntDirectory> directory = SfntDirectory::parse(source->sfnt);
  if (!directory) return Failure{directory.reason()};
  source->directory = std::move(directory).value();
  return source;
}

Status verify(const Source& source, Bytes written, const std::u32string& characters) {
  Result<FontPtr> reopened = Font::from_bytes(written);
  if (!reopened) return Failure{"the subset font does not open again: " + reopened.reason()};
  const Font& subset = **reopened;
  if (subset.container() != source.container)
    return Failure{"the subset font came out in another container than the source"};
  for (std::uint32_t table_tag : kKeptTables) {
    if (source.directory.has(table_tag) && !subset.directory().has(table_tag))
      return Failure{"the subset font lost its " + tag_text(table_tag) + " table"};
  }
  for (char32_t code_point : characters) {
    if (maps(source.unicode_map, code_point) && !maps(subset.unicode_map(), code_point))
      return Failure{"the subset font lost the character " + code_point_text(code_point)};
  }
  return Done{};
}

}  // namespace

Result<ByteBuffer> subset_font_file(Bytes file, const std::u32string& characters) {
  Result<std::unique_ptr<Source>> source = open_source(file);
  if (!source) return Failure{source.reason()};
  Source& font = **source;
  FacePtr face = make_face(font.sfnt);
  const unsigned glyph_count = hb_face_get_glyph_count(face.get());
  if (glyph_count == 0) return Failure{"the font has no glyphs"};
  // A damaged cmap maps nothing, as when the font is opened elsewhere.
  if (const std::optional<Bytes> cmap = font.directory.table(font.sfnt, tag("cmap"))) {
    if (Result<UnicodeMap> map = read_cmap(*cmap, glyph_count))
      font.unicode_map = std::move(map).value();
  }

  Result<ByteBuffer> sfnt = subset_face(face.get(), characters);
  if (!sfnt) return sfnt;
  Result<ByteBuffer> wrapped = wrap(*sfnt, font.container);
  if (!wrapped) return wrapped;
  if (Status checked = verify(font, *wrapped, characters); !checked)
    return Failure{checked.reason()};
  return wrapped;
}

}  // namespace glyphkiln::subset
