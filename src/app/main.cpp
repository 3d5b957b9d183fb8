// glyphkiln [TOOLKIT-OPTION...] opens the window; glyphkiln --help and
// glyphkiln --version answer on standard output and exit 0.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "identity.h"
#include "main_window.h"

namespace {

constexpr char kHelp[] =
    "usage: glyphkiln [TOOLKIT-OPTION...]\n"
    "       glyphkiln --help | --version\n"
    "\n"
    "Opens the Glyphkiln window: choose a TrueType/OpenType, WOFF or WOFF2 font,\n"
    "then browse its glyphs and export them as SVG, subset it to a text, convert\n"
    "it to WOFF2, WOFF or TTF, or copy it as Base64.\n"
    "\n"
    "options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the name and version and exit\n"
    "\n"
    "The toolkit's own options (such as -platform NAME, -style NAME,\n"
    "-display DISPLAY or -reverse) are passed to it.\n"
    "\n"
    "exit codes:\n"
    "  0  the window was closed, or the help or the version was shown\n";

// The answer to --help or --version, when the command line asks for one.
// Read from the raw arguments before the application object exists, so that
// it needs no display (over ssh, in a package build). A single-dash word is
// one name, as the toolkit writes its options: "-stylesheet" is not the
// letters -s -t -y ... -h bundled, and it is not an error either: it stays
// for the toolkit, which reads it when the window starts.
std::optional<int> answer_request(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  parser.addOptions({help, version});
  // Only these two matter here: the toolkit's options are unknown to this
  // parser, and every other argument is the window's to ignore.
  static_cast<void>(parser.parse(arguments));
  if (parser.isSet(version)) {
    std::printf("%s\n", qPrintable(name_and_version()));
    return 0;
  }
  if (parser.isSet(help)) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const std::optional<int> answered = answer_request(argc, argv)) return *answered;

  // The window reads no argument of its own; all of them go to the toolkit.
  QApplication app(argc, argv);
  set_application_identity();

  MainWindow window;
  window.show();
  return QApplication::exec();
}
