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

// A 'name' table of `record_count` records (Windows Unicode, several
// languages and name IDs) whose string storage starts at the records
// themselves, each string 65,535 bytes long and starting 8 bytes after the
// one before: every field is valid, the table is 12 bytes a record, and each
// record decoded on its own is 64 KB of text. `record_count` is above 5,461,
// so that a whole string fits after the records.
ByteBuffer overlapping_name_table(std::size_t record_count);
// A collection of two small faces, the second with overlapping_name_table
// of 16,000 records (a 192 KB table, a 195 KB file, and a gigabyte of text
// when every record is decoded).
ByteBuffer overlapping_names_collection();

}  // namespace glyphkiln::test
