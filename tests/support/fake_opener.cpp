#include "fake_opener.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace glyphkiln::test {
namespace {

// One file per call, named by the time of the call, each argument followed
// by a NUL (no argument can hold one); written aside and renamed into place,
// so a reader never sees half a call.
constexpr char kScript[] =
    "#!/bin/sh\n"
    "calls=\"$(dirname \"$0\")/calls\"\n"
    "part=$(mktemp \"$calls/.part.XXXXXX\") || exit 1\n"
    "printf '%s\\0' \"$@\" >\"$part\"\n"
    "mv \"$part\" \"$calls/$(date +%s%N)-$$\"\n";

// Whether a process runs with `script` among its arguments: the shell that
// runs it ("/bin/sh SCRIPT FOLDER"), or a command it started with it.
bool script_running(const QString& script) {
  const QByteArray wanted = QFile::encodeName(script);
  const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
  for (const QString& pid : processes) {
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;  // not a process, or gone
    if (cmdline.readAll().split('\0').contains(wanted)) return true;
  }
  return false;
}

}  // namespace

FakeOpener::FakeOpener(const QString& then_on_path) : original_path_(qgetenv("PATH")) {
  QDir(bin_.path()).mkdir(QStringLiteral("calls"));
  QFile script(bin_.filePath(QStringLiteral("xdg-open")));
  if (!script.open(QIODevice::WriteOnly) || script.write(kScript) != qint64(sizeof kScript - 1))
    qFatal("cannot write the fake xdg-open into %s", qPrintable(bin_.path()));
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  set_then_on_path(then_on_path);
}

FakeOpener::~FakeOpener() {
  qputenv("PATH", original_path_);
}

void FakeOpener::set_then_on_path(const QString& folder) {
  QByteArray path = bin_.path().toLocal8Bit() + ':';
  if (!folder.isEmpty()) path += folder.toLocal8Bit() + ':';
  qputenv("PATH", path + original_path_);
}

QList<QStringList> FakeOpener::calls() const {
  const QDir folder(bin_.filePath(QStringLiteral("calls")));
  QList<QStringList> calls;
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    QFile record(folder.filePath(name));
    if (!record.open(QIODevice::ReadOnly)) continue;
    QStringList arguments;
    for (const QByteArray& argument : record.readAll().split('\0'))
      arguments << QString::fromLocal8Bit(argument);
    arguments.removeLast();  // after the last NUL
    calls << arguments;
  }
  return calls;
}

QStringList FakeOpener::opened_once_done() const {
  // Generous: an opener ends within milliseconds, but a loaded machine may
  // not give it a turn for a while.
  const QString script = bin_.filePath(QStringLiteral("xdg-open"));
  if (!QTest::qWaitFor([&script] { return !script_running(script); }, 120'000))
    qFatal("the fake xdg-open %s did not end", qPrintable(script));
  return opened();
}

QStringList FakeOpener::opened_at_least(qsizetype count) const {
  // Fewer after the wait is what the caller's comparison then shows.
  (void)QTest::qWaitFor([this, count] { return calls().size() >= count; }, 120'000);
  return opened_once_done();
}

QStringList FakeOpener::opened() const {
  QStringList folders;
  for (const QStringList& call : calls()) folders << call.value(0);
  return folders;
}

}  // namespace glyphkiln::test
