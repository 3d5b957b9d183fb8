// glyphkiln-kit FONT... --output-dir=DIR [options]: the web font kit
// (kit_command.h). Exit codes: 0 written, 1 failure, 2 bad arguments,
// 3 interrupted, 4 a file in the way that is not the kit's own.
#include <string>
#include <vector>

#include "kit_command.h"

int main(int argc, char** argv) {
  return glyphkiln::kit::run(std::vector<std::string>(argv + 1, argv + argc));
}
