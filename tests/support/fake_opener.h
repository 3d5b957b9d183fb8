#pragma once
// A stand-in for the desktop's "xdg-open", first on PATH while the object
// lives, so that no test opens a real file manager. It records the
// arguments of every call. Folders placed after it on PATH (the subsetting
// command's, say) can be given too.
//
// The window starts the opener detached and does not wait for it, so a call
// may be recorded a little after the handler returns: check a call that
// should happen with QTRY_COMPARE, and that none happened with
// calls_once_done(), which waits for every opener already started to end.
// Each object records into a folder of its own, so a late call from an
// earlier test cannot land in a later test's record.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace glyphkiln::test {

class FakeOpener {
 public:
  explicit FakeOpener(const QString& then_on_path = {});
  ~FakeOpener();
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // PATH becomes the fake, then `folder` (if not empty), then the PATH the
  // process had when the object was made.
  void set_then_on_path(const QString& folder);

  // Every call's arguments, in the order of the calls.
  QList<QStringList> calls() const;
  // The first argument of every call: the folders it was asked to open.
  QStringList opened() const;
  // opened(), once every opener started so far has recorded its call and
  // ended. The window starts the opener with QProcess::startDetached, which
  // returns once the opener runs, so a call made before this is asked for is
  // a process here until it has recorded itself: no wait is a guess.
  QStringList opened_once_done() const;
  // opened_once_done(), once at least `count` calls are recorded: an opener
  // started on a loaded machine may not show among the processes at once,
  // and a wait for none running would then end before it began.
  QStringList opened_at_least(qsizetype count) const;

 private:
  QTemporaryDir bin_;
  QByteArray original_path_;
};

}  // namespace glyphkiln::test
