#pragma once
// A tiny tmpfs mounted for one test, to see what a write does when the disk
// is full or read-only. Mounting needs root (as CI runs); elsewhere the test
// skips. The folder is unmounted and removed when the object goes away.

#include <QString>
#include <QTemporaryDir>

namespace glyphkiln::test {

class SmallDisk {
 public:
  // `kib` of space and, when `inodes` is not 0, room for that many files
  // and folders (the mount's own folder is one): a disk that is full for a
  // new file while an existing one can still be written. read_only mounts
  // it read-only after `prepare` has written its files into it.
  explicit SmallDisk(int kib, int inodes = 0);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  QString path() const { return dir_.path(); }
  QString file(const QString& name) const { return dir_.filePath(name); }
  // Remounts read-only; false when that fails.
  bool make_read_only();

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
};

}  // namespace glyphkiln::test
