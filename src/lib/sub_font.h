#pragma once
// The Filter tab's service: reduce the font at a path to the characters of a
// text by running the subsetting command, glyphkiln-subset, as
//   glyphkiln-subset FONT --text=CHARS --output-file=PATH
// with an argument list, never through a shell; --text-file=FILE, a
// temporary file, takes the place of --text= for characters too many for
// one argument.

#include <QString>
#include <QStringList>

#include "font.h"
#include "result.h"

namespace glyphkiln {

inline constexpr char kSubsetToolName[] = "glyphkiln-subset";

// Only Windows treats "\" as a path separator; elsewhere it is a legal
// character of a file name.
#ifdef Q_OS_WIN
inline constexpr bool kBackslashSeparates = true;
#else
inline constexpr bool kBackslashSeparates = false;
#endif

// The 29 white-space code points the character set leaves out: U+0009-000D,
// U+001C-001F, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029,
// U+202F, U+205F and U+3000.
bool is_subset_white_space(char32_t code_point);

// The distinct code points of `text` other than white space, each once (a
// character outside the BMP too), in the order they first appear.
QString subset_character_set(const QString& text);

// The last path component of `path` split at the last dot that is not one of
// its leading dots: "a.b.c" gives "a.b" and ".c"; "Sample" and ".hidden"
// have no extension. The extension keeps its dot.
struct FileNameParts {
  QString stem;
  QString extension;
  friend bool operator==(const FileNameParts&, const FileNameParts&) = default;
};
FileNameParts split_file_name(const QString& path, bool backslash_separates = kBackslashSeparates);

// "Sample.ttf" gives "Sample-min.ttf" (Filter tab).
QString subset_file_name(const QString& font_path, bool backslash_separates = kBackslashSeparates);
// "Sample.ttf" and "woff2" give "Sample.woff2" (Convert tab).
QString converted_file_name(const QString& font_path, const QString& format,
                            bool backslash_separates = kBackslashSeparates);

// The files made from a face of a collection are named after the face
// rather than after the collection, which holds many: its PostScript name,
// each character outside A-Z a-z 0-9 - _ replaced by "_" and cut at the 63
// characters a PostScript name may have, so that no name can leave the
// chosen folder or exceed a file system's limit. A face without one takes
// the collection's stem and its index ("NotoSansCJK-Regular-2").
QString face_file_stem(const Font& face, const QString& font_path,
                       bool backslash_separates = kBackslashSeparates);
// "NotoSansCJKsc-Regular-min.otf" (Filter tab): ".otf" for CFF outlines,
// ".ttf" for TrueType ones, as the subset of a face is a plain font.
QString face_subset_file_name(const Font& face, const QString& font_path);
// "NotoSansCJKsc-Regular.woff2" (Convert tab).
QString face_converted_file_name(const Font& face, const QString& font_path, const QString& format);

// The subsetting command beside the program's executable, else on PATH;
// empty when there is none.
QString find_subset_tool();

// Runs the subsetting command on `source` with the character set of `text`,
// writing `targetName`, and waits for it. The command runs in the program's
// working directory with the program's standard input and output; what it
// writes to standard error is passed on to the program's standard error
// once it ends. Gives the command's warnings, one sentence each (what the
// subset lacks that the user may not expect: none of the characters is in
// the font, a table was left out); fails, with a reason for the user, when
// the command cannot be found or started, crashes, exits non-zero or leaves
// no output file.
Result<QStringList> sub_font(const FontSource& source, const QString& text,
                             const QString& targetName);

}  // namespace glyphkiln
