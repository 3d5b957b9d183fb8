#pragma once
// Running a program to its end from a test, and headless Chromium on a page:
// what the kit's tests and the Web tab's tests share.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glyphkiln::test {

struct Run {
  int exit_code = -1;  // -1: crashed, or did not finish in time
  QByteArray out;
  QByteArray err;
};

// `program` with `arguments`, waited for at most `timeout_ms`; a program
// that takes longer is killed and its run says so in `err`.
Run run_program(const QString& program, const QStringList& arguments, int timeout_ms = 300'000);

// Debian's Chromium, headless, on `url` with a profile of its own (nothing
// cached from an earlier page) and none of its background connections,
// which this machine's closed network refuses. `what` is the output asked
// for (--screenshot=F.png, --dump-dom); the virtual time budget lets the
// page's fonts load before it is taken.
Run headless_chromium(const QStringList& what, const QString& url, int budget_ms = 15'000);

inline const QString kChromium = QStringLiteral("/usr/bin/chromium");

}  // namespace glyphkiln::test
