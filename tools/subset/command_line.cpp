#include "command_line.h"

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "container.h"

namespace glyphkiln::subset {
namespace {

constexpr std::string_view kTextOption = "--text=";
constexpr std::string_view kOutputOption = "--output-file=";
constexpr std::string_view kFaceOption = "--face-index=";

constexpr const char* kHelp =
    "usage: glyphkiln-subset FONT --text=CHARS --output-file=PATH [--face-index=N]\n"
    "       glyphkiln-subset --help | --version\n"
    "\n"
    "Writes to PATH the font FONT reduced to the glyphs of the characters CHARS\n"
    "(UTF-8, taken as they are: no quoting, white space included) and of the\n"
    "space and no-break space. FONT is always the first argument, even when it\n"
    "starts with '-'. It may be a plain TrueType/OpenType font, a WOFF or a WOFF2\n"
    "file; the result is written in the same container. For a font collection\n"
    "(.ttc, .otc, or one in WOFF2) --face-index=N takes face N, counted from 0,\n"
    "and the result is that face alone as a plain font. Glyph names, the .notdef\n"
    "outline, every layout feature, every 'name' record, and the 'kern' pairs and\n"
    "'SVG ' documents of the kept glyphs are kept. PATH is replaced only once the\n"
    "whole result has been made and checked.\n"
    "\n"
    "What the subset lacks that one may not expect (none of CHARS is in the font,\n"
    "a table was left out) is told on standard error in lines that start with\n"
    "'glyphkiln-subset: warning: '; a failure in one line that starts with\n"
    "'glyphkiln-subset: '.\n"
    "\n"
    "exit codes:\n"
    "  0  the subset font was written\n"
    "  1  the font is missing, unreadable or not a font, the collection has no\n"
    "     such face, or the subset could not be made, checked or written\n"
    "  2  the arguments are not the ones above\n";

struct Request {
  QString font_path;
  std::u32string characters;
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
  complain(reason +
           " (usage: glyphkiln-subset FONT --text=CHARS --output-file=PATH [--face-index=N]; "
           "see --help)");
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

std::optional<std::u32string> decode_characters(std::string_view utf8) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
  if (decoder.hasError()) return std::nullopt;
  const QList<uint> code_points = text.toUcs4();
  return std::u32string(code_points.begin(), code_points.end());
}

// Either a request or the exit code to end with at once.
struct Parsed {
  std::optional<Request> request;
  int exit_code = kExitOk;
};

// The values of the options after FONT, each given at most once; the name of
// an argument that is none of them, or is one given again.
struct Options {
  std::optional<std::string_view> text, output, face;
  std::optional<std::string> unexpected;
};

Options read_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument.starts_with(kTextOption) && !options.text)
      options.text = argument.substr(kTextOption.size());
    else if (argument.starts_with(kOutputOption) && !options.output)
      options.output = argument.substr(kOutputOption.size());
    else if (argument.starts_with(kFaceOption) && !options.face)
      options.face = argument.substr(kFaceOption.size());
    else
      return {{}, {}, {}, arguments[i]};
  }
  return options;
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
  if (arguments.size() != 3 && arguments.size() != 4)
    return {std::nullopt, usage_error("expected three arguments, or four with --face-index")};
  const Options options = read_options(arguments);
  if (options.unexpected)
    return {std::nullopt, usage_error("unexpected argument '" + *options.unexpected + "'")};
  if (!options.text || !options.output)
    return {std::nullopt, usage_error("expected both --text and --output-file")};
  Request request;
  request.font_path = path_argument(arguments[0]);
  if (request.font_path.isEmpty()) return {std::nullopt, usage_error("the font path is empty")};
  if (options.output->empty()) return {std::nullopt, usage_error("the output path is empty")};
  if (options.face && !(request.face = face_number(*options.face)))
    return {std::nullopt, usage_error("the --face-index value is not a face number")};
  std::optional<std::u32string> characters = decode_characters(*options.text);
  if (!characters) return {std::nullopt, usage_error("the --text value is not valid UTF-8")};
  request.characters = std::move(*characters);
  request.output_path = path_argument(std::string(*options.output));
  return {std::move(request), kExitOk};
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

int subset(const Request& request, const SubsetMaker& make) {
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
  const Parsed parsed = parse(arguments);
  if (!parsed.request) return parsed.exit_code;
  return subset(*parsed.request, make);
}

}  // namespace glyphkiln::subset
