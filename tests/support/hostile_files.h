#pragma once
// Damaged copies of a real font, made the same way every time: the file cut
// at every table boundary, and each table's first bytes (where its header
// fields live) and each directory entry overwritten with values that parsers
// trip on. Used to check that every way into the program ends in a loaded
// font or a refusal, never a crash or a hang.

#include <QString>
#include <vector>

#include "byte_io.h"

namespace glyphkiln::test {

struct HostileFile {
  QString name;  // what was done, e.g. "cmap+4=ff"
  ByteBuffer bytes;
};

// For a plain sfnt the blocks are its tables; for a collection its header,
// each face's directory and each table once, shared or not; for WOFF and
// WOFF2 they are the header, the table directory and the compressed tables
// as stored.
std::vector<HostileFile> hostile_variants(const ByteBuffer& font);

}  // namespace glyphkiln::test
