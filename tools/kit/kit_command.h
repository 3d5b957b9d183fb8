#pragma once
// The command line of glyphkiln-kit: its options, help, progress and exit
// codes. The web font kit itself is make_web_kit (src/web/web_kit.h).

#include <string>
#include <vector>

namespace glyphkiln::kit {

// Exit codes, also listed by --help and the manual page.
enum ExitCode : int {
  kExitOk = 0,           // the kit was written
  kExitFailed = 1,       // a font could not be read or sliced, or the kit not written
  kExitUsage = 2,        // the arguments are not the ones --help gives
  kExitInterrupted = 3,  // SIGINT or SIGTERM: this run's files were taken away again
  kExitRefused = 4,      // a file the kit would write is not its own: nothing was written
};

// `arguments` without the program name. Writes the help and the summary to
// standard output; progress (on a terminal, or one line per slice with
// --progress), warnings and failures, each in lines that start with
// "glyphkiln-kit: ", to standard error.
int run(const std::vector<std::string>& arguments);

}  // namespace glyphkiln::kit
