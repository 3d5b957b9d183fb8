#include "gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace glyphkiln::subset {
namespace {

// zlib's windowBits: the largest window, plus 16 to read and write a gzip
// wrapper instead of a zlib one.
constexpr int kGzipWindowBits = 15 + 16;
// zlib counts bytes in 32-bit fields: input is fed in pieces below that, and
// the output grows from this size, doubling.
constexpr std::size_t kInputPiece = std::size_t{1} << 30;
constexpr std::size_t kFirstOutputSize = std::size_t{64} << 10;

struct Inflater {
  z_stream stream{};
  bool ready = inflateInit2(&stream, kGzipWindowBits) == Z_OK;
  ~Inflater() {
    if (ready) inflateEnd(&stream);
  }
};

struct Deflater {
  z_stream stream{};
  bool ready = deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                            Z_DEFAULT_STRATEGY) == Z_OK;
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
};

}  // namespace

bool is_gzip(Bytes data) {
  return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

Result<ByteBuffer> gunzip(Bytes data, std::size_t max_size) {
  Inflater inflater;
  if (!inflater.ready) return Failure{"there is not enough memory to decompress it"};
  z_stream& stream = inflater.stream;
  ByteBuffer out;
  std::size_t written = 0;
  std::size_t consumed = 0;
  for (;;) {
    if (stream.avail_in == 0 && consumed < data.size()) {
      const std::size_t piece = std::min(kInputPiece, data.size() - consumed);
      stream.next_in = const_cast<Bytef*>(data.data() + consumed);
      stream.avail_in = static_cast<uInt>(piece);
      consumed += piece;
    }
    // The buffer grows only once it is full: a stream of many small members
    // must not make each member pay for the whole output again.
    if (written == out.size()) {
      if (out.size() >= max_size) return Failure{"it decompresses to more than we accept"};
      out.resize(std::min(max_size, written + std::max(kFirstOutputSize, written)));
    }
    stream.next_out = out.data() + written;
    stream.avail_out = static_cast<uInt>(out.size() - written);
    const int status = inflate(&stream, Z_NO_FLUSH);
    written = out.size() - stream.avail_out;
    if (status == Z_STREAM_END) {
      const std::size_t left = stream.avail_in + (data.size() - consumed);
      if (left == 0) break;
      // A gzip file may hold several members one after another, which
      // gunzip gives back joined (RFC 1952, section 2.2): a document stored
      // so would otherwise lose everything after its first member.
      if (!is_gzip(data.subspan(data.size() - left)))
        return Failure{"its gzip data is followed by bytes that are not gzip data"};
      if (inflateReset(&stream) != Z_OK) return Failure{"its gzip data is damaged"};
      continue;
    }
    // With room to write, no progress means the input ran out.
    if (status == Z_BUF_ERROR) return Failure{"its gzip data is truncated"};
    if (status != Z_OK) return Failure{"its gzip data is damaged"};
  }
  out.resize(written);
  return out;
}

Result<ByteBuffer> gzip(Bytes data) {
  if (data.size() >= kInputPiece) return Failure{"it is too large to compress"};
  Deflater deflater;
  if (!deflater.ready) return Failure{"there is not enough memory to compress it"};
  z_stream& stream = deflater.stream;
  // deflateBound covers the gzip wrapper deflateInit2 was asked for.
  ByteBuffer out(deflateBound(&stream, static_cast<uLong>(data.size())));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) return Failure{"zlib could not compress it"};
  out.resize(out.size() - stream.avail_out);
  return out;
}

}  // namespace glyphkiln::subset
