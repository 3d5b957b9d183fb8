#include "container.h"

#include <QFile>
#include <QSaveFile>
#include <cctype>
#include <cstdio>

#include "sfnt.h"

namespace glyphkiln {
namespace {

constexpr const char* kTooLarge = "the font is larger than 256 MiB";

}  // namespace

FileKind detect_kind(Bytes file) {
  Reader reader(file);
  std::uint32_t magic = 0;
  if (!reader.read(magic)) return FileKind::NotAFont;
  if (is_sfnt_flavor(magic)) return FileKind::Sfnt;
  switch (magic) {
    case kCollectionTag:
      return FileKind::Collection;
    case tag("wOFF"):
      return FileKind::Woff;
    case tag("wOF2"):
      return FileKind::Woff2;
    default:
      return FileKind::NotAFont;
  }
}

std::string not_a_font_reason(Bytes file) {
  if (file.empty()) return "the file is empty";
  const Bytes head = file.first(std::min<std::size_t>(file.size(), 4));
  std::string printable;
  for (std::uint8_t byte : head) {
    if (byte < 0x20 || byte > 0x7E) break;
    printable.push_back(static_cast<char>(byte));
  }
  // Two readable letters are enough to recognise most formats ("PK", "%PDF").
  if (printable.size() >= 2) return "the file is not a font: it starts with '" + printable + "'";
  std::string hex;
  for (std::uint8_t byte : head) {
    char digits[4];
    std::snprintf(digits, sizeof digits, " %02X", byte);
    hex += digits;
  }
  return "the file is not a font: it starts with the bytes" + hex;
}

Result<Container> container_of(Bytes file) {
  switch (detect_kind(file)) {
    case FileKind::Sfnt:
    case FileKind::Collection:
      return Container::Sfnt;
    case FileKind::Woff:
      return Container::Woff;
    case FileKind::Woff2:
      return Container::Woff2;
    case FileKind::NotAFont:
      break;
  }
  return Failure{not_a_font_reason(file)};
}

Result<ByteBuffer> unwrap(Bytes file) {
  switch (detect_kind(file)) {
    case FileKind::Sfnt:
    case FileKind::Collection:
      if (file.size() > kMaxSfntSize) return Failure{kTooLarge};
      return ByteBuffer(file.begin(), file.end());
    case FileKind::Woff:
      return decode_woff(file);
    case FileKind::Woff2:
      return decode_woff2(file);
    case FileKind::NotAFont:
      break;
  }
  return Failure{not_a_font_reason(file)};
}

Result<PlainFile> unwrap_file(ByteBuffer file) {
  const Result<Container> container = container_of(file);
  if (!container) return Failure{container.reason()};
  if (*container == Container::Sfnt) {
    if (file.size() > kMaxSfntSize) return Failure{kTooLarge};
    return PlainFile{Container::Sfnt, std::move(file)};
  }
  Result<ByteBuffer> plain = unwrap(file);
  if (!plain) return Failure{plain.reason()};
  return PlainFile{*container, std::move(plain).value()};
}

Result<ByteBuffer> wrap(Bytes sfnt, Container target) {
  switch (target) {
    case Container::Woff:
      return encode_woff(sfnt);
    case Container::Woff2:
      return encode_woff2(sfnt);
    case Container::Sfnt:
      break;
  }
  return ByteBuffer(sfnt.begin(), sfnt.end());
}

Result<ByteBuffer> read_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Failure{file.errorString().toStdString()};
  // No font, nor any wrapper of one, is larger than the sfnt cap itself; a
  // WOFF can in theory be slightly larger than its sfnt, hence the factor.
  if (file.size() > static_cast<qint64>(2 * kMaxSfntSize))
    return Failure{"the file is larger than any font Glyphkiln opens"};
  // Straight into the buffer the font keeps: no second copy of a 16 MB face.
  ByteBuffer bytes(static_cast<std::size_t>(file.size()));
  const qint64 read = file.read(reinterpret_cast<char*>(bytes.data()), file.size());
  if (read != file.size()) return Failure{file.errorString().toStdString()};
  return bytes;
}

Status write_file(const QString& path, Bytes data) {
  QSaveFile file(path);
  // Unbuffered, so that a full disk fails the write itself. Through Qt's
  // write buffer the error only shows when commit() flushes, and Qt 6.4's
  // commit() then still reports success and renames an empty file over the
  // old one.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return Failure{file.errorString().toStdString()};
  const auto size = static_cast<qint64>(data.size());
  if (file.write(reinterpret_cast<const char*>(data.data()), size) != size ||
      file.error() != QFileDevice::NoError) {
    const std::string reason = file.errorString().toStdString();
    file.cancelWriting();
    return Failure{reason};
  }
  if (!file.commit()) return Failure{file.errorString().toStdString()};
  return Done{};
}

}  // namespace glyphkiln
