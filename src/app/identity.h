#pragma once
// Who the program is to the desktop and to its user: name, version,
// organisation, the desktop entry it belongs to, its icon, and the About box
// that shows them.

#include <QString>

class QWidget;

// Gives the application object its name, version, organisation and domain,
// and ties it to its icon: on Windows the window icon is "icon.png" from the
// working directory (missing: the toolkit's default); elsewhere the window
// names its installed desktop entry, and the desktop shows the entry's themed
// icon. Call once, after the application object exists.
void set_application_identity();

// "Glyphkiln 0.2.0": what --version prints and the About box shows.
QString name_and_version();

// The modal About box over `parent`: the application icon (drawn from the
// SVG built into the program, so that it shows also when the program runs
// from its build folder), the name and version, and the product page.
void show_about_box(QWidget* parent);
