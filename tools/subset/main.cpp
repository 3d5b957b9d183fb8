// glyphkiln-subset FONT --text=CHARS --output-file=PATH: the subsetting
// command the Filter tab runs. Exit codes: 0 written, 1 font or subset
// failure, 2 bad arguments (command_line.h).
#include <string>
#include <vector>

#include "command_line.h"

int main(int argc, char** argv) {
  return glyphkiln::subset::run(std::vector<std::string>(argv + 1, argv + argc));
}
