// glyphkiln [TOOLKIT-OPTION...] [FONT] opens the window, with FONT chosen;
// glyphkiln --help and glyphkiln --version answer on standard output and
// exit 0.
#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "app_arguments.h"
#include "identity.h"
#include "main_window.h"

namespace {

constexpr char kHelp[] =
    "usage: glyphkiln [TOOLKIT-OPTION...] [FONT]\n"
    "       glyphkiln --help | --version\n"
    "\n"
    "Opens the Glyphkiln window, with FONT chosen when it is given: a TrueType/\n"
    "OpenType font, a font collection (whose face the window asks for), a WOFF or\n"
    "a WOFF2 file. Browse its glyphs and export them as SVG, subset it to a text,\n"
    "convert it to WOFF2, WOFF or TTF, or copy it as Base64. A font can also be\n"
    "chosen in the window, or dropped on it.\n"
    "\n"
    "options:\n"
    "  -h, --help     show this help and exit\n"
    "  -v, --version  show the name and version and exit\n"
    "\n"
    "The toolkit's own options (such as -platform NAME, -style NAME,\n"
    "-display DISPLAY or -reverse) are passed to it.\n"
    "\n"
    "exit codes:\n"
    "  0  the window was closed, or the help or the version was shown\n"
    "  2  an unknown option, or more than one font, was given\n";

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
  // parser, and the font path is read once the toolkit has taken them out.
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

  QApplication app(argc, argv);
  set_application_identity();
  // Read once the toolkit has taken its own options (-platform NAME, ...)
  // out of the arguments, so that none of their values passes for a font.
  const glyphkiln::Result<std::optional<QString>> font = font_argument(QApplication::arguments());
  if (!font) {
    std::fprintf(stderr, "glyphkiln: %s (usage: glyphkiln [FONT]; see --help)\n",
                 font.reason().c_str());
    return 2;
  }

  MainWindow window;
  window.show();
  // From the event loop, so that a message about the file (it is missing, it
  // is no font) or the face dialog shows over the window, as after the dialog.
  if (*font) QTimer::singleShot(0, &window, [&window, path = **font] { window.select_font(path); });
  return QApplication::exec();
}
