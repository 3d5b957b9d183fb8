#include "app_arguments.h"

#include <QDir>

glyphkiln::Result<std::optional<QString>> font_argument(const QStringList& arguments) {
  QStringList paths;
  bool options_ended = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!options_ended && argument == QStringLiteral("--"))
      options_ended = true;
    else if (options_ended || !argument.startsWith(QLatin1Char('-')) || argument.size() == 1)
      paths << argument;
    else
      return glyphkiln::Failure{"unknown option " + argument.toStdString()};
  }
  if (paths.isEmpty()) return std::optional<QString>();
  if (paths.size() > 1)
    return glyphkiln::Failure{"give one font at a time (" + std::to_string(paths.size()) +
                              " were given)"};
  // The path the window shows and names its outputs after is whole, whatever
  // folder the program was started in.
  return std::optional<QString>(QDir::cleanPath(QDir::current().absoluteFilePath(paths.front())));
}
