/*
 * Encodes a font as Base64 along one of two paths: a collection's face is first extracted as its
 * own font, while any other file is encoded byte for byte without being parsed.
 */
#include "font_to_base64.h"

#include <QByteArray>
#include <QFile>

#include "font_file.h"

namespace glyphkiln {
namespace {

QString base64(Bytes bytes) {
  // fromRawData makes no copy, so the bytes must outlive the encoding, which finishes within this
  // expression.
  return QString::fromLatin1(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<qsizetype>(bytes.size()))
                                 .toBase64());
}

Result<QString> face_to_base64(const FontSource& source) {
  Result<FontFile> file = FontFile::read(source.path);
  if (!file) return Failure{file.reason()};
  Result<std::shared_ptr<const ByteBuffer>> face = file->standalone(source.face);
  if (!face) return Failure{face.reason()};
  return base64(**face);
}

}  // namespace

Result<QString> font_to_base64(const FontSource& source) {
  if (source.face) return face_to_base64(source);
  QFile file(source.path);
  if (!file.open(QIODevice::ReadOnly)) return Failure{file.errorString().toStdString()};
  const QByteArray bytes = file.readAll();
  // readAll reports no failure itself; without this check a partial read would pass as the whole
  // file.
  if (file.error() != QFileDevice::NoError) return Failure{file.errorString().toStdString()};
  return QString::fromLatin1(bytes.toBase64());
}

}  // namespace glyphkiln
