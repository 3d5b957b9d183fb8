// Container detection and WOFF/WOFF2 decoding of arbitrary bytes; whatever
// decodes is encoded again, so the encoders meet odd but valid sfnt too.
#include "container.h"
#include "sfnt.h"

using namespace glyphkiln;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes file(data, size);
  auto sfnt = unwrap(file);
  if (!sfnt || !SfntDirectory::parse(*sfnt)) return 0;
  (void)encode_woff(*sfnt);
  // Quality 0 keeps each run fast; the compressor's level does not change
  // which input the encoder accepts.
  if (sfnt->size() < 65536) (void)encode_woff2(*sfnt, 0);
  return 0;
}
