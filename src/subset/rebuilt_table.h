#pragma once
// What a subsetter of our own gives back for one table.

#include <optional>
#include <string>
#include <vector>

#include "byte_io.h"

namespace glyphkiln::subset {

struct RebuiltTable {
  // Nothing when no part of the table concerns the kept glyphs.
  std::optional<ByteBuffer> data;
  // Parts of the table left out because they cannot be subset, each as a
  // sentence for the user that names the table and the reason.
  std::vector<std::string> left_out;
};

}  // namespace glyphkiln::subset
