// glyphkiln-subset FONT --text=CHARS --output-file=PATH: the subsetting
// command the Filter tab runs. Exit codes: 0 written, 1 font or subset
// failure, 2 bad arguments (command_line.h).
#include <string>
#include <vector>

#include "command_line.h"

#ifdef _WIN32
#include <QString>

// Windows hands main() its arguments in the ANSI code page, which cannot
// hold most of what a user types ("é" outside Western code pages, any CJK
// text), so --text would fail as invalid UTF-8. wmain receives them in the
// UTF-16 Windows keeps; each becomes UTF-8, which run() expects on Windows.
// (MinGW links wmain with -municode; see CMakeLists.txt.)
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.push_back(QString::fromWCharArray(argv[i]).toStdString());
  return glyphkiln::subset::run(arguments);
}
#else
// Elsewhere the arguments are the bytes the caller passed, kept as they are.
int main(int argc, char** argv) {
  return glyphkiln::subset::run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
