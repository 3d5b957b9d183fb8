#include "font_to_base64.h"

#include <QByteArray>
#include <QFile>

namespace glyphkiln {

Result<QString> font_to_base64(const QString& font_file) {
  QFile file(font_file);
  if (!file.open(QIODevice::ReadOnly)) return Failure{file.errorString().toStdString()};
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return Failure{file.errorString().toStdString()};
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace glyphkiln
