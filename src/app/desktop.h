#pragma once
// The window's two ways of reaching outside itself: a modal message, and the
// desktop's file manager on a folder.

#include <QString>

// A top-level information box titled "Message" with one OK button; returns
// when the user dismisses it.
void show_message_box(const QString& message);

// The one form every failure takes: what could not be done, the reason the
// lower layer gave, and a full stop ("Cannot open Foo.woff2: the WOFF2 data
// is truncated.").
QString failure_message(const QString& what, const QString& reason);

// Shows `directory_path` in the file manager: the shell's open action on
// Windows, "xdg-open" on Linux and "open" on macOS, started detached with the
// path as its one argument; elsewhere a message that the system is not
// supported. Nothing is reported when the file manager fails.
void open_directory(const QString& directory_path);
