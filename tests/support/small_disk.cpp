/*
 * Mounts a tmpfs over a temporary folder and detaches it before that folder is deleted.
 */
#include "small_disk.h"

#include <sys/mount.h>
#include <unistd.h>

namespace glyphkiln::test {

SmallDisk::SmallDisk(int kib, int inodes) {
  // Without root nothing is mounted and mounted_ stays false.
  if (geteuid() != 0 || !dir_.isValid()) return;
  QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
  if (inodes > 0) options += ",nr_inodes=" + QByteArray::number(inodes);
  mounted_ =
      mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
  // Runs before dir_ is destroyed; MNT_DETACH works even while a file is still open.
  if (mounted_) umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
}

bool SmallDisk::make_read_only() {
  return mounted_ && mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs",
                           MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace glyphkiln::test
