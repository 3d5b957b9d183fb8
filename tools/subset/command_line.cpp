#include "command_line.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "character_input.h"
#include "container.h"

namespace glyphkiln::subset {
namespace {

constexpr std::string_view kTextOption = "--text=";
constexpr std::string_view kTextFileOption = "--text-file=";
constexpr std::string_view kUnicodesOption = "--unicodes=";
constexpr std::string_view kOutputOption = "--output-file=";
constexpr std::string_view kFaceOption = "--face-index=";

constexpr const char* kUsage =
    "glyphkiln-subset FONT --text=CHARS|--text-file=FILE|--unicodes=LIST... "
    "--output-file=PATH [--face-index=N]";

constexpr const char* kHelp =
    "usage: glyphkiln-subset FONT --text=CHARS --output-file=PATH [--face-index=N]\n"
    "       glyphkiln-subset FONT --text-file=FILE --output-file=PATH [--face-index=N]\n"
    "       glyphkiln-subset FONT --unicodes=LIST --output-file=PATH [--face-index=N]\n"
    "       glyphkiln-subset --help | --version\n"
    "\n"
    "Writes to PATH the font FONT reduced to the glyphs of the characters CHARS\n"
    "(UTF-8, taken as they are: no quoting, white space included) and of the\n"
    "space and no-break space. The characters may instead be read from FILE\n"
    "(UTF-8 text, every character of it, line breaks included), or be given as\n"
    "LIST, hexadecimal code points and ranges separated by commas or spaces\n"
    "('41,61-7A,U+00E9'); given more than one of the three, it keeps all of\n"
    "their characters. FONT is always the first argument, even when it\n"
    "starts with '-'. It may be a plain TrueType/OpenType font, a WOFF or a WOFF2\n"
    "file; the result is written in the same container. For a font collection\n"
    "(.ttc, .otc, or one in WOFF2) --face-index=N takes face N, counted from 0,\n"
    "and the result is that face alone as a plain font. Glyph names, the .notdef\n"
    "outline, every layout feature, every 'name' record, and the 'kern' pairs and\n"
    "'SVG ' documents of the kept glyphs are kept. PATH is replaced only once the\n"
    "whole result has been made and checked.\n"
    "\n"
    "What the subset lacks that one may not expect (none of CHARS is in the font,\n"
    "a table of the font is not in the subset, and why) is told on standard error\n"
    "in lines that start with 'glyphkiln-subset: warning: '; a failure in one line\n"
    "that starts with 'glyphkiln-subset: '.\n"
    "\n"
    "exit codes:\n"
    "  0  the subset font was written\n"
    "  1  the font or FILE is missing or unreadable, the font is not a font, the\n"
    "     collection has no such face, or the subset could not be made, checked\n"
    "     or written\n"
    "  2  the arguments are not the ones above\n";

struct Request {
  QString font_path;
  std::u32string characters;
  std::optional<QString> text_path;  // more characters, read when the subset starts
  QString output_path;
  std::optional<std::uint32_t> face;
};

void complain(const std::string& reason) {
  std::fprintf(stderr, "glyphkiln-subset: %s\n", reason.c_str());
}

void warn(const std::string& warning) {
  std::fprintf(stderr, "glyphkiln-subset: warning: %s\n", warning.c_str());
}

// On Windows the arguments arrive as UTF-8 (main.cpp converts them from the
// UTF-16 the system keeps); elsewhere a path is the file system's bytes,
// which QFile decodes as it encodes them again to open the file.
QString path_argument(const std::string& argument) {
#ifdef Q_OS_WIN
  return QString::fromStdString(argument);
#else
  return QFile::decodeName(argument.c_str());
#endif
}

int usage_error(const std::string& reason) {
  complain(reason + " (usage: " + kUsage + "; see --help)");
  return kExitUsage;
}

// Decimal digits only, as hb-subset takes its --face-index: no sign, no
// spaces, nothing after them.
std::optional<std::uint32_t> face_number(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// Either a request or the exit code to end with at once.
struct Parsed {
  std::optional<Request> request;
  int exit_code = kExitOk;
};

// The values of the options after FONT, each given at most once; the name of
// an argument that is none of them, or is one given again.
struct Options {
  std::optional<std::string_view> text, text_file, unicodes, output, face;
  std::optional<std::string> unexpected;
};

// Takes `argument` into `value` when it is `option` and `value` is not set yet.
bool take(std::string_view argument, std::string_view option,
          std::optional<std::string_view>& value) {
  if (!argument.starts_with(option) || value) return false;
  value = argument.substr(option.size());
  return true;
}

Options read_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!take(argument, kTextOption, options.text) &&
        !take(argument, kTextFileOption, options.text_file) &&
        !take(argument, kUnicodesOption, options.unicodes) &&
        !take(argument, kOutputOption, options.output) &&
        !take(argument, kFaceOption, options.face)) {
      options.unexpected = arguments[i];
      return options;
    }
  }
  return options;
}

// The characters of --text and --unicodes, joined; --text-file is read later,
// as the font is, so that a missing file is a failure rather than a usage
// error.
Parsed take_characters(const Options& options, Request& request) {
  if (options.text) {
    std::optional<std::u32string> characters = decode_characters(*options.text);
    if (!characters) return {std::nullopt, usage_error("the --text value is not valid UTF-8")};
    request.characters += *characters;
  }
  if (options.unicodes) {
    std::optional<std::u32string> characters = decode_unicodes(*options.unicodes);
    if (!characters)
      return {std::nullopt, usage_error("the --unicodes value is not a list of hexadecimal "
                                        "code points and ranges")};
    request.characters += *characters;
  }
  if (options.text_file) {
    if (options.text_file->empty())
      return {std::nullopt, usage_error("the --text-file path is empty")};
    request.text_path = path_argument(std::string(*options.text_file));
  }
  return {std::move(request), kExitOk};
}

Parsed parse(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("glyphkiln-subset " GLYPHKILN_VERSION);
    return {std::nullopt, kExitOk};
  }
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kHelp, stdout);
    return {std::nullopt, kExitOk};
  }
  if (arguments.size() < 3)
    return {std::nullopt, usage_error("expected three arguments, or four with --face-index")};
  const Options options = read_options(arguments);
  if (options.unexpected)
    return {std::nullopt, usage_error("unexpected argument '" + *options.unexpected + "'")};
  if ((!options.text && !options.text_file && !options.unicodes) || !options.output)
    return {std::nullopt, usage_error("expected --text, --text-file or --unicodes, and "
                                      "--output-file")};
  Request request;
  request.font_path = path_argument(arguments[0]);
  if (request.font_path.isEmpty()) return {std::nullopt, usage_error("the font path is empty")};
  if (options.output->empty()) return {std::nullopt, usage_error("the output path is empty")};
  if (options.face && !(request.face = face_number(*options.face)))
    return {std::nullopt, usage_error("the --face-index value is not a face number")};
  request.output_path = path_argument(std::string(*options.output));
  return take_characters(options, request);
}

// The characters of a --text-file: every one of its UTF-8 text. The cap is
// far above any character set (Unicode has 1.1 million code points, at most
// four bytes each).
constexpr qint64 kMaxTextFileSize = qint64{64} << 20;

Result<std::u32string> read_text_file(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Failure{file.errorString().toStdString()};
  if (file.size() > kMaxTextFileSize) return Failure{"it is larger than any character set"};
  const QByteArray text = file.readAll();
  std::optional<std::u32string> characters =
      decode_characters(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  if (!characters) return Failure{"it is not UTF-8 text"};
  return std::move(*characters);
}

// The source font's bytes. Mapped rather than read: a subset touches a small
// part of a large font, and hb-subset, the yardstick, maps its files too.
// Where mapping is not possible (an empty file, a pipe) it is read.
class SourceFile {
 public:
  explicit SourceFile(const QString& path) : file_(path) {}

  Result<Bytes> open() {
    if (!file_.open(QIODevice::ReadOnly)) return Failure{file_.errorString().toStdString()};
    if (file_.size() > static_cast<qint64>(2 * kMaxSfntSize))
      return Failure{"the file is larger than any font glyphkiln-subset opens"};
    if (const uchar* mapped = file_.map(0, file_.size()))
      return Bytes(mapped, static_cast<std::size_t>(file_.size()));
    file_.close();
    Result<ByteBuffer> bytes = read_file(file_.fileName());
    if (!bytes) return Failure{bytes.reason()};
    read_ = std::move(bytes).value();
    return Bytes(read_);
  }

 private:
  QFile file_;
  ByteBuffer read_;
};

int subset(Request request, const SubsetMaker& make) {
  if (request.text_path) {
    Result<std::u32string> characters = read_text_file(*request.text_path);
    if (!characters) {
      complain("cannot read " + request.text_path->toStdString() + ": " + characters.reason());
      return kExitFailed;
    }
    request.characters += *characters;
  }
  const std::string font = request.font_path.toStdString();
  SourceFile source(request.font_path);
  Result<Bytes> file = source.open();
  if (!file) {
    complain("cannot read " + font + ": " + file.reason());
    return kExitFailed;
  }
  Result<SubsetFont> reduced = subset_font_file(*file, request.characters, request.face, make);
  if (!reduced) {
    complain("cannot subset " + font + ": " + reduced.reason());
    return kExitFailed;
  }
  if (Status written = write_file(request.output_path, reduced->file); !written) {
    complain("cannot write " + request.output_path.toStdString() + ": " + written.reason());
    return kExitFailed;
  }
  for (const std::string& warning : reduced->warnings) warn(warning);
  return kExitOk;
}

}  // namespace

int run(const std::vector<std::string>& arguments, const SubsetMaker& make) {
  Parsed parsed = parse(arguments);
  if (!parsed.request) return parsed.exit_code;
  return subset(std::move(*parsed.request), make);
}

}  // namespace glyphkiln::subset
