#pragma once
// A stand-in for the desktop's "xdg-open", first on PATH while the object
// lives, so that no test opens a real file manager. Folders placed after it
// on PATH (the subsetting command's, say) can be given too.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace glyphkiln::test {

class FakeOpener {
 public:
  explicit FakeOpener(const QString& then_on_path = {});
  ~FakeOpener();
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // The folders it was asked to open, one per call.
  QStringList opened() const;

 private:
  QTemporaryDir bin_;
  QByteArray original_path_;
};

}  // namespace glyphkiln::test
