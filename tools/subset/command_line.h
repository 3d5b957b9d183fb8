#pragma once
// The command line of glyphkiln-subset: its arguments, its help and its exit
// codes. The Filter tab starts it with exactly
//   glyphkiln-subset FONT --text=CHARS --output-file=PATH

#include <string>
#include <vector>

namespace glyphkiln::subset {

// Exit codes, also listed by --help.
enum ExitCode : int {
  kExitOk = 0,      // the subset font was written
  kExitFailed = 1,  // the font is missing, unreadable or not a font, or the
                    // subset could not be made, checked or written
  kExitUsage = 2,   // the arguments are not the ones above
};

// `arguments` without the program name. Writes the help to standard output,
// "glyphkiln-subset: reason" lines to standard error, and the font to the
// output path through an atomic write.
int run(const std::vector<std::string>& arguments);

}  // namespace glyphkiln::subset
