#include "fake_opener.h"

#include <QFile>
#include <QStringList>

namespace glyphkiln::test {

FakeOpener::FakeOpener(const QString& then_on_path) : original_path_(qgetenv("PATH")) {
  QFile script(bin_.filePath(QStringLiteral("xdg-open")));
  if (script.open(QIODevice::WriteOnly)) {
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$(dirname \"$0\")/opened\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  QByteArray path = bin_.path().toLocal8Bit() + ':';
  if (!then_on_path.isEmpty()) path += then_on_path.toLocal8Bit() + ':';
  qputenv("PATH", path + original_path_);
}

FakeOpener::~FakeOpener() {
  qputenv("PATH", original_path_);
}

QStringList FakeOpener::opened() const {
  QFile log(bin_.filePath(QStringLiteral("opened")));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace glyphkiln::test
