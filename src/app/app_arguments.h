#pragma once
// The window's one argument of its own: the font to open, as a file
// manager's "Open With" gives it (glyphkiln FONT).

#include <QString>
#include <QStringList>
#include <optional>

#include "result.h"

// The font path among `arguments` (the program's, after the toolkit has
// taken out the options it knows), made absolute; nothing when none is
// given. An argument that starts with "-" is an option the toolkit did not
// take, and is refused rather than passed over: "glyphkiln --verbose F.ttf"
// would otherwise open F.ttf as if all were well. After "--" every argument
// is a path. More than one path is refused: the window opens one font at a
// time.
glyphkiln::Result<std::optional<QString>> font_argument(const QStringList& arguments);
