// WOFF 2.0 through Google's woff2 library (the reference coder browsers'
// toolchains use). The library checks the structure of a file thoroughly;
// what it leaves out, and the size caps, are done here before it runs. Our
// own header reading also gives the common faults a sentence of their own
// where the library can only say that decoding failed.

#include <woff2/decode.h>
#include <woff2/encode.h>
#include <woff2/output.h>

#include <algorithm>
#include <string>

#include "container.h"
#include "glyph_data.h"
#include "sfnt.h"

namespace glyphkiln {
namespace {

constexpr std::uint32_t kWoff2Signature = tag("wOF2");
constexpr std::size_t kWoff2HeaderSize = 48;
// Directory flags: the low six bits index the table of known tags (63 means
// an explicit tag follows), the top two give the transform version.
constexpr std::uint8_t kTagIndexMask = 0x3F;
constexpr std::uint8_t kExplicitTag = 0x3F;
constexpr std::uint8_t kGlyfIndex = 10;
constexpr std::uint8_t kLocaIndex = 11;
// Brotli's quality scale.
constexpr int kMinQuality = 0;
constexpr int kMaxQuality = 11;

struct Woff2Header {
  std::uint32_t length = 0;
  std::uint16_t table_count = 0;
  std::uint32_t total_sfnt_size = 0;
};

Result<Woff2Header> read_header(Bytes file) {
  Reader reader(file);
  std::uint32_t signature = 0;
  std::uint32_t flavor = 0;
  std::uint16_t reserved = 0;
  Woff2Header header;
  if (!(reader.read(signature) && reader.read(flavor) && reader.read(header.length) &&
        reader.read(header.table_count) && reader.read(reserved) &&
        reader.read(header.total_sfnt_size) && reader.seek(kWoff2HeaderSize)))
    return Failure{"the WOFF2 data is truncated: its header needs 48 bytes but the file has " +
                   std::to_string(file.size())};
  if (signature != kWoff2Signature) return Failure{"the WOFF2 header does not start with 'wOF2'"};
  if (header.length != file.size())
    return Failure{"the WOFF2 header gives a length of " + std::to_string(header.length) +
                   " bytes but the file has " + std::to_string(file.size())};
  if (header.table_count == 0) return Failure{"the WOFF2 header lists no tables"};
  // The library sizes its output buffer from this field; a hostile value is
  // refused here before anything is allocated for it.
  if (header.total_sfnt_size > kMaxSfntSize)
    return Failure{"the WOFF2 header gives a font size of " +
                   std::to_string(header.total_sfnt_size) +
                   " bytes, more than the 256 MiB this program opens"};
  return header;
}

// A UIntBase128 as WOFF 2.0 defines it: at most five bytes of seven bits,
// no leading zero byte, no value above 32 bits.
bool read_base128(Reader& reader, std::uint32_t& value) {
  value = 0;
  for (int i = 0; i < 5; ++i) {
    std::uint8_t byte = 0;
    if (!reader.read(byte)) return false;
    if ((i == 0 && byte == 0x80) || (value & 0xFE000000u) != 0) return false;
    value = (value << 7) | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

enum class Outline { Other, Glyf, Loca };

// One directory entry, consumed; says whether it is `glyf`, `loca` or other.
bool read_entry(Reader& reader, Outline& kind) {
  std::uint8_t flags = 0;
  std::uint32_t table_tag = 0;
  std::uint32_t length = 0;
  if (!reader.read(flags)) return false;
  const std::uint8_t index = flags & kTagIndexMask;
  if (index == kExplicitTag && !reader.read(table_tag)) return false;
  const bool glyf = index == kGlyfIndex || table_tag == tag("glyf");
  const bool loca = index == kLocaIndex || table_tag == tag("loca");
  kind = glyf ? Outline::Glyf : loca ? Outline::Loca : Outline::Other;
  // glyf and loca are transformed under version 0; other tables under any
  // version but 0. A transformed table also gives its transformed length.
  const int version = flags >> 6;
  const bool transformed = (glyf || loca) ? version == 0 : version != 0;
  return read_base128(reader, length) && (!transformed || read_base128(reader, length));
}

// Every `loca` must come after a `glyf` in the directory (WOFF 2.0 section
// 5.5): the decoder rebuilds `loca` while it rebuilds `glyf`. The library
// 1.0.2 accepts the reverse order and writes a corrupt `loca` for it.
Status check_table_order(Bytes file, const Woff2Header& header) {
  Reader reader(file);
  (void)reader.seek(kWoff2HeaderSize);
  int unpaired_glyf = 0;
  for (std::uint16_t i = 0; i < header.table_count; ++i) {
    Outline kind = Outline::Other;
    if (!read_entry(reader, kind)) return Failure{"the WOFF2 table directory is damaged"};
    if (kind == Outline::Glyf) ++unpaired_glyf;
    if (kind == Outline::Loca && unpaired_glyf-- == 0)
      return Failure{"the WOFF2 table directory lists 'loca' before 'glyf'"};
  }
  return Done{};
}

Result<ByteBuffer> run_decoder(Bytes file, std::size_t final_size) {
  std::string decoded;
  decoded.reserve(final_size);
  woff2::WOFF2StringOut out(&decoded);
  // The library's own 30 MiB default is below the CJK fonts we must open.
  out.SetMaxSize(kMaxSfntSize);
  if (!woff2::ConvertWOFF2ToTTF(file.data(), file.size(), &out))
    return Failure{"the WOFF2 data is damaged and cannot be decoded"};
  const auto* begin = reinterpret_cast<const std::uint8_t*>(decoded.data());
  return ByteBuffer(begin, begin + out.Size());
}

}  // namespace

Result<ByteBuffer> decode_woff2(Bytes file) {
  Result<Woff2Header> header = read_header(file);
  if (!header) return Failure{header.reason()};
  if (Status order = check_table_order(file, *header); !order) return Failure{order.reason()};
  Result<ByteBuffer> sfnt = run_decoder(file, header->total_sfnt_size);
  if (!sfnt) return sfnt;

  // A few damaged files still decode "successfully"; what comes out must at
  // least have a sound table directory. Collections are left to the caller.
  if (detect_kind(*sfnt) != FileKind::Collection) {
    Result<SfntDirectory> directory = SfntDirectory::parse(*sfnt);
    if (!directory)
      return Failure{"the WOFF2 data decodes to a damaged font: " + directory.reason()};
  }
  return sfnt;
}

Result<ByteBuffer> encode_woff2(Bytes sfnt, int quality) {
  switch (detect_kind(sfnt)) {
    case FileKind::Sfnt:
      break;
    case FileKind::Collection:
      return Failure{"a font collection cannot be written as WOFF2"};
    default:
      return Failure{"only a plain TrueType or OpenType font can be written as WOFF2"};
  }
  if (sfnt.size() > kMaxSfntSize)
    return Failure{"the font is larger than the 256 MiB this program writes"};
  Result<SfntDirectory> directory = SfntDirectory::parse(sfnt);
  if (!directory) return Failure{directory.reason()};
  if (Status glyphs = check_glyph_data(sfnt, *directory); !glyphs) return Failure{glyphs.reason()};

  woff2::WOFF2Params params;
  params.brotli_quality = std::clamp(quality, kMinQuality, kMaxQuality);
  std::size_t size = woff2::MaxWOFF2CompressedSize(sfnt.data(), sfnt.size());
  ByteBuffer woff2(size);
  if (!woff2::ConvertTTFToWOFF2(sfnt.data(), sfnt.size(), woff2.data(), &size, params))
    return Failure{"the font's tables are damaged or unsupported and cannot be written as WOFF2"};
  woff2.resize(size);
  return woff2;
}

}  // namespace glyphkiln
