#pragma once
// gzip streams (RFC 1952) on zlib, for the compressed documents of 'SVG '
// tables.

#include "byte_io.h"
#include "result.h"

namespace glyphkiln::subset {

// A document is compressed when it starts with the gzip magic bytes 1F 8B
// (OpenType 'SVG ' table, "SVG Document List").
bool is_gzip(Bytes data);

// The whole stream decompressed, every member of it joined, refused once
// it passes `max_size` bytes.
Result<ByteBuffer> gunzip(Bytes data, std::size_t max_size);

Result<ByteBuffer> gzip(Bytes data);

}  // namespace glyphkiln::subset
