#include "sub_font.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <cstdio>
#include <unordered_set>

namespace glyphkiln {
namespace {

// The tool's lines on standard error start with its name; its warnings
// with this longer prefix (libraries it uses may print other lines).
constexpr QByteArrayView kToolPrefix = "glyphkiln-subset: ";
constexpr QByteArrayView kWarningPrefix = "glyphkiln-subset: warning: ";

QString after(const QByteArray& line, QByteArrayView prefix) {
  return QString::fromUtf8(line.mid(prefix.size())).trimmed();
}

// The tool's own sentence for the user: its last line that is not a warning.
QString tool_reason(const QByteArray& errors, int exit_code) {
  const QList<QByteArray> lines = errors.split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    if (line->startsWith(kToolPrefix) && !line->startsWith(kWarningPrefix))
      return after(*line, kToolPrefix);
  }
  return QStringLiteral("%1 ended with exit code %2")
      .arg(QLatin1String(kSubsetToolName))
      .arg(exit_code);
}

QStringList tool_warnings(const QByteArray& errors) {
  QStringList warnings;
  for (const QByteArray& line : errors.split('\n'))
    if (line.startsWith(kWarningPrefix)) warnings << after(line, kWarningPrefix);
  return warnings;
}

// Linux takes at most 128 KiB in one argument, its closing NUL included
// (MAX_ARG_STRLEN), and fails the start with "Argument list too long"
// beyond; Windows takes 32,767 UTF-16 units for the whole command line, of
// which the paths may need half.
bool fits_one_argument(const QString& argument) {
#ifdef Q_OS_WIN
  return argument.size() < 16384;
#else
  constexpr qsizetype kMaxArgumentBytes = 128 * 1024;
  return argument.toUtf8().size() < kMaxArgumentBytes;
#endif
}

void pass_on(const QByteArray& errors) {
  if (errors.isEmpty()) return;
  std::fwrite(errors.constData(), 1, static_cast<std::size_t>(errors.size()), stderr);
  std::fflush(stderr);
}

// What tells a file written by the run from an older file of the same name,
// which must not pass for the output of a tool that ended well without
// writing: the tool puts a new file in place of the old, so its birth time
// changes where the file system keeps one, and its modification time
// everywhere. Empty for no file.
QList<QDateTime> file_stamp(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return {};
  return {info.birthTime(), info.lastModified()};
}

}  // namespace

bool is_subset_white_space(char32_t code_point) {
  return (code_point >= 0x09 && code_point <= 0x0D) || (code_point >= 0x1C && code_point <= 0x20) ||
         code_point == 0x85 || code_point == 0xA0 || code_point == 0x1680 ||
         (code_point >= 0x2000 && code_point <= 0x200A) || code_point == 0x2028 ||
         code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
         code_point == 0x3000;
}

QString subset_character_set(const QString& text) {
  std::unordered_set<char32_t> seen;
  QList<char32_t> kept;
  for (char32_t code_point : text.toUcs4()) {
    if (!is_subset_white_space(code_point) && seen.insert(code_point).second)
      kept.push_back(code_point);
  }
  return QString::fromUcs4(kept.constData(), kept.size());
}

FileNameParts split_file_name(const QString& path, bool backslash_separates) {
  qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
  if (backslash_separates) separator = std::max(separator, path.lastIndexOf(QLatin1Char('\\')));
  const QString base = path.mid(separator + 1);
  qsizetype first_other = 0;  // leading dots belong to the stem (".hidden")
  while (first_other < base.size() && base[first_other] == QLatin1Char('.')) ++first_other;
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot < first_other) return {base, QString()};
  return {base.left(dot), base.mid(dot)};
}

QString subset_file_name(const QString& font_path, bool backslash_separates) {
  const FileNameParts parts = split_file_name(font_path, backslash_separates);
  return parts.stem + QStringLiteral("-min") + parts.extension;
}

QString converted_file_name(const QString& font_path, const QString& format,
                            bool backslash_separates) {
  return split_file_name(font_path, backslash_separates).stem + QLatin1Char('.') + format;
}

QString face_file_stem(const Font& face, const QString& font_path, bool backslash_separates) {
  constexpr qsizetype kPostScriptNameLimit = 63;
  const std::optional<NameRecord> name = preferred_name(face.names(), kPostScriptNameId);
  QString stem;
  if (name) {
    for (char32_t c : QString::fromStdU16String(name->text).toUcs4()) {
      const bool kept = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                        (c >= U'0' && c <= U'9') || c == U'-' || c == U'_';
      stem += kept ? QChar(static_cast<char16_t>(c)) : QLatin1Char('_');
    }
  }
  if (!stem.isEmpty()) return stem.left(kPostScriptNameLimit);
  return split_file_name(font_path, backslash_separates).stem + QLatin1Char('-') +
         QString::number(face.face_index().value_or(0));
}

QString face_subset_file_name(const Font& face, const QString& font_path) {
  const bool cff = face.directory().has(tag("CFF ")) || face.directory().has(tag("CFF2"));
  return face_file_stem(face, font_path) + QStringLiteral("-min") +
         (cff ? QStringLiteral(".otf") : QStringLiteral(".ttf"));
}

QString face_converted_file_name(const Font& face, const QString& font_path,
                                 const QString& format) {
  return face_file_stem(face, font_path) + QLatin1Char('.') + format;
}

QString find_subset_tool() {
  const QString name = QLatin1String(kSubsetToolName);
  const QString beside =
      QStandardPaths::findExecutable(name, {QCoreApplication::applicationDirPath()});
  return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

Result<QStringList> sub_font(const FontSource& source, const QString& text,
                             const QString& targetName) {
  const QString tool = find_subset_tool();
  if (tool.isEmpty())
    return Failure{std::string("the subsetting command ") + kSubsetToolName +
                   " is neither beside the program nor on PATH"};

  QProcess process;
  process.setInputChannelMode(QProcess::ForwardedInputChannel);
  // Standard error is read rather than forwarded so that the tool's reason
  // can reach the user's message box; it is passed on to ours all the same.
  process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  const QString characters = subset_character_set(text);
  QTemporaryFile text_file(QDir::tempPath() + QStringLiteral("/glyphkiln-text-XXXXXX.txt"));
  QString text_argument = QStringLiteral("--text=") + characters;
  if (!fits_one_argument(text_argument)) {
    const QByteArray utf8 = characters.toUtf8();
    if (!text_file.open() || text_file.write(utf8) != utf8.size() || !text_file.flush())
      return Failure{"the characters could not be written to a file for the subsetting command: " +
                     text_file.errorString().toStdString()};
    text_file.close();
    text_argument = QStringLiteral("--text-file=") + text_file.fileName();
  }
  QStringList arguments{source.path, text_argument, QStringLiteral("--output-file=") + targetName};
  if (source.face) arguments << QStringLiteral("--face-index=%1").arg(*source.face);
  const QList<QDateTime> before = file_stamp(targetName);
  process.start(tool, arguments);
  if (!process.waitForStarted(-1))
    return Failure{"the subsetting command " + tool.toStdString() +
                   " could not be started: " + process.errorString().toStdString()};
  process.waitForFinished(-1);
  const QByteArray errors = process.readAllStandardError();
  pass_on(errors);

  if (process.exitStatus() == QProcess::CrashExit)
    return Failure{std::string("the subsetting command ") + kSubsetToolName + " crashed"};
  if (process.exitCode() != 0)
    return Failure{tool_reason(errors, process.exitCode()).toStdString()};
  const QList<QDateTime> after = file_stamp(targetName);
  if (after.isEmpty() || after == before)
    return Failure{std::string("the subsetting command ") + kSubsetToolName +
                   " ended without writing the output file"};
  return tool_warnings(errors);
}

}  // namespace glyphkiln
