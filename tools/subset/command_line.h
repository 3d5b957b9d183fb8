#pragma once
// The command line of glyphkiln-subset: its arguments, its help and its exit
// codes. The Filter tab starts it with exactly
//   glyphkiln-subset FONT --text=CHARS --output-file=PATH
// (--text-file=FILE in place of --text= when the characters would not fit
// in one argument) and, for a face of a collection, --face-index=N after
// them. --unicodes=LIST is for people and scripts, as hb-subset has it.

#include <string>
#include <vector>

#include "subset_font.h"

namespace glyphkiln::subset {

// Exit codes, also listed by --help.
enum ExitCode : int {
  kExitOk = 0,      // the subset font was written
  kExitFailed = 1,  // the font is missing, unreadable or not a font, the
                    // collection has no such face, or the subset could not
                    // be made, checked or written
  kExitUsage = 2,   // the arguments are not the ones above
};

// `arguments` without the program name, as UTF-8 on Windows and as the
// system gives them elsewhere. Writes the help to standard output, the font
// to the output path through an atomic write, and to standard error one
// "glyphkiln-subset: reason" line on failure, "glyphkiln-subset: warning: "
// lines after a subset that lacks what its user may expect. `make` stands
// in for the subsetter in tests.
int run(const std::vector<std::string>& arguments, const SubsetMaker& make = make_subset);

}  // namespace glyphkiln::subset
