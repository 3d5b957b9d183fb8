/*
 * Runs the command from argument strings to exit code. parse sorts the arguments into fonts and
 * options, hands the options to take_option one by one, and then reads the pages they name; it
 * yields either a Request or an exit code that ends the run at once. make_kit passes the Request
 * to make_web_kit with a progress callback and turns the result into messages and an exit code.
 * Two globals are shared: the flag a signal sets, which the callback reads, and the stream for
 * messages, which run redirects around make_kit and then puts back.
 */
#include "kit_command.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>

#include "character_input.h"
#include "container.h"
#include "data_size.h"
#include "page_text.h"
#include "standard_error_filter.h"
#include "web_fonts.h"
#include "web_kit.h"

namespace glyphkiln::kit {
namespace {

// Printed both by --help and after each usage error. The option names here are written by hand, so
// a change to take_option needs the same change in this text and in kHelp.
constexpr const char* kUsage =
    "glyphkiln-kit FONT... --output-dir=DIR [--slicing=auto|none|script|frequency]\n"
    "       [--formats=woff2|woff2,woff] [--family=NAME] [--display=swap|block|fallback|optional|auto]\n"
    "       [--face-index=N] [--text=TEXT | --text-file=FILE | --text-from=PATH... | --unicodes=LIST]\n"
    "       [--site=PATH...] [--pages=PATH... [--base-url=URL]]\n"
    "       [--slice-size=BYTES] [--strict] [--fallback=auto|sans|serif|mono|none|FONTFILE]\n"
    "       [--jobs=N] [--progress] [--quiet]";

// Passed to printf as a %s argument, never as the format, so a percent sign added here would print
// as it stands. The exit codes at the end repeat the ExitCode values by hand.
constexpr const char* kHelp =
    "Makes a web font kit of FONT (several fonts of one family give one kit):\n"
    "WOFF2 slices, each declared by an @font-face rule with its unicode-range, so\n"
    "that a browser fetches only the slices a page's characters need.\n"
    "\n"
    "  DIR/<family>.css                 one rule per face per slice\n"
    "  DIR/fonts/*.woff2                <PostScript name>-<slice>-<content hash>\n"
    "  DIR/<family>-preview.html        every face, sample lines per slice, sizes\n"
    "  DIR/<family>.glyphkiln-kit.json  the manifest: faces, slices, code points,\n"
    "                                   and every file the kit owns\n"
    "  DIR/<family>.preload.json        with --pages: each page's preload lines\n"
    "\n"
    "Kits of several families can share DIR. A second run of the same family\n"
    "removes the files of the earlier one that the new CSS no longer names; a\n"
    "kit never replaces or removes a file its own manifest does not list.\n"
    "\n"
    "options:\n"
    "  --slicing=S      auto (default): frequency for fonts with over ~1,000 Han\n"
    "                   ideographs or Hangul syllables, none for small, icon\n"
    "                   and math fonts, script otherwise; none: one file per\n"
    "                   face; script:\n"
    "                   Latin, Latin extended, Vietnamese, Cyrillic, Greek, ...;\n"
    "                   frequency: the most used characters first, in slices of\n"
    "                   about --slice-size bytes; an emoji font is cut by use\n"
    "                   under script, frequency and auto\n"
    "  --formats=F      woff2 (default) or woff2,woff (a WOFF beside each slice)\n"
    "  --family=NAME    the CSS font-family (default: the font's family name)\n"
    "  --display=D      the CSS font-display (default: swap)\n"
    "  --face-index=N   face N (from 0) of each font collection among the fonts\n"
    "  --text=TEXT      serve only these characters (UTF-8)\n"
    "  --text-file=FILE serve only the characters of this UTF-8 file\n"
    "  --text-from=PATH serve only the characters of these pages, files or\n"
    "                   folders (again for more): HTML (.html, .htm, .xhtml)\n"
    "                   as a browser reads it, its text and the attributes\n"
    "                   people see, not scripts or styles; Markdown (.md) and\n"
    "                   text (.txt) as UTF-8. Text a style sheet's content:\n"
    "                   or a script adds is not seen\n"
    "  --site=PATH      keep the whole font, but let the characters of these\n"
    "                   pages (files or folders, again for more; read as for\n"
    "                   --text-from) lead: they fill slices of their own\n"
    "                   (site-1, ...), cut so that each page loads one or two,\n"
    "                   and the rest of the font follows for new text\n"
    "  --pages=PATH     write, for each HTML page of these files or folders\n"
    "                   (again for more), the <link rel=\"preload\"> lines of\n"
    "                   the regular face's slices its text needs, at most\n"
    "                   three, the most used first, to DIR/<family>.preload.json\n"
    "  --base-url=URL   where DIR will be served (\"/static/kit/\",\n"
    "                   \"https://cdn.example.com/kit/\"), for the preload\n"
    "                   lines' addresses; without it they are relative to each\n"
    "                   page, as the page and DIR lie on disk\n"
    "  --unicodes=LIST  serve only these code points: hexadecimal, with or\n"
    "                   without U+, ranges with '-', separated by commas or spaces\n"
    "  --slice-size=B   frequency slicing's target WOFF2 size (default 35000;\n"
    "                   seven times it for an emoji font)\n"
    "  --strict         merge slices wherever the font kerns or joins a slice's\n"
    "                   letters with another slice's characters, so that text\n"
    "                   sets as with the whole font (larger slices); without\n"
    "                   it the summary names the pairs the cut gives up\n"
    "  --fallback=F     the local fonts a page paints with until the font\n"
    "                   arrives, in a family \"<family> Fallback\" whose rules\n"
    "                   size them to the font's widths and heights so the page\n"
    "                   does not move when it swaps: auto (default: sans,\n"
    "                   serif or mono as the font says; CJK fonts for CJK),\n"
    "                   sans (Arial, DejaVu Sans, Noto Sans), serif (Times\n"
    "                   New Roman, DejaVu Serif, Noto Serif), mono (Courier\n"
    "                   New, DejaVu Sans Mono, Noto Sans Mono), none, or a\n"
    "                   font file, named in local() by its full and PostScript\n"
    "                   names; --text and --text-file weigh the widths\n"
    "  --jobs=N         make at most N slices at once (default: one per core)\n"
    "  --progress       one 'glyphkiln-kit: progress DONE/TOTAL FACE' line per\n"
    "                   slice, also when standard error is no terminal\n"
    "  --quiet          no progress and no summary\n"
    "\n"
    "Failures and warnings go to standard error in lines that start with\n"
    "'glyphkiln-kit: '.\n"
    "\n"
    "exit codes:\n"
    "  0  the kit was written\n"
    "  1  a font is missing, unreadable or not a font, a collection has no face\n"
    "     chosen, no character asked for is in a font, a slice could not be made,\n"
    "     or the kit could not be written (no CSS then names a missing file)\n"
    "  2  the arguments are not the ones above\n"
    "  3  interrupted (SIGINT, SIGTERM): this run's new files were removed\n"
    "  4  a file the kit would write (its CSS, preview or manifest) is in DIR\n"
    "     but no manifest of glyphkiln-kit lists it: nothing was written\n";

// A volatile sig_atomic_t is what a signal handler may portably write while ordinary code reads
// it.
volatile std::sig_atomic_t g_interrupted = 0;

// Sets the flag and nothing else, since printing or deleting files is not allowed in a signal
// handler. The work stops later, when the progress callback in make_kit sees the flag.
void on_signal(int) { g_interrupted = 1; }

// Where our own messages go: past the filter of the WOFF2 library's lines
// (standard_error_filter.h) while the kit is made.
FILE* g_messages = stderr;

// Adds the prefix and the newline, so a reason is passed without either. It writes to g_messages
// rather than stderr, so that it still reaches the user while run has the filter in place.
void complain(const std::string& reason) {
  std::fprintf(g_messages, "glyphkiln-kit: %s\n", reason.c_str());
}

// Filled by parse and only read by make_kit. The three path lists serve parse alone: their pages
// end up as text inside options.
struct Request {
  std::vector<KitFont> fonts;
  QString output_dir;
  KitOptions options;
  bool quiet = false;
  bool progress_lines = false;
  QStringList text_from;  // --text-from's files and folders, read once all options are taken
  QStringList site;       // --site's
  QStringList pages;      // --pages'
};

// Either a request, or the exit code to end with at once.
struct Parsed {
  // Empty does not mean failure: --help and --version also leave it empty, with kExitOk. run looks
  // at exit_code only when there is no request.
  std::optional<Request> request;
  int exit_code = kExitOk;
};

// The reason comes first and the short usage after it. The long help is left out, so that the
// reason is not scrolled away.
Parsed usage_error(const std::string& reason) {
  complain(reason + " (see --help)");
  std::fprintf(stderr, "usage: %s\n", kUsage);
  return {std::nullopt, kExitUsage};
}

// Takes the whole string or nothing: "12" gives 12, while "", "-1", "+1", " 1" and "12x" give
// nullopt. A number past 32 bits, such as 4294967296, sets the error code and is refused instead
// of wrapping round.
std::optional<std::uint32_t> decimal(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// On failure the result is nullopt and `reason` holds a full message naming the path; on success
// `reason` is left untouched. Reading and decoding fail with different messages.
std::optional<std::u32string> read_text_file(const QString& path, std::string& reason) {
  Result<ByteBuffer> bytes = read_file(path);
  if (!bytes) {
    reason = "cannot read " + QDir::toNativeSeparators(path).toStdString() + ": " + bytes.reason();
    return std::nullopt;
  }
  // The view looks straight into the buffer of `bytes`, so it must not be kept beyond this
  // function; the decoded text is a string of its own.
  auto text = subset::decode_characters(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!text) reason = QDir::toNativeSeparators(path).toStdString() + " is not UTF-8 text";
  return text;
}

// The keywords CSS defines for font-display. The comparison is exact, so "Swap" is refused.
const std::set<std::string_view> kDisplays{"auto", "block", "swap", "fallback", "optional"};

// One option; an empty string when it was taken, else why not.
std::string take_option(std::string_view argument, Request& request, int& character_sources) {
  // Tells an absent option (nullopt) from one with an empty value (an empty view), which lets each
  // option judge emptiness itself. The names passed in end with '=', so "--text=" does not match
  // "--text-file=a.txt" and the order of the tests below does not matter.
  const auto value_of = [&](std::string_view name) -> std::optional<std::string_view> {
    if (!argument.starts_with(name)) return std::nullopt;
    return argument.substr(name.size());
  };
  // The length is passed along because a string_view need not end in a null character.
  const auto text = [](std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); };
  KitOptions& options = request.options;
  if (auto value = value_of("--output-dir=")) {
    // decodeName needs a null-terminated string, hence the std::string copy. Paths go through it,
    // and not through the UTF-8 helper above, because file names follow the system's own encoding.
    request.output_dir = QFile::decodeName(std::string(*value).c_str());
    return request.output_dir.isEmpty() ? "the --output-dir value is empty" : "";
  }
  if (auto value = value_of("--slicing=")) {
    auto slicing = slicing_from_name(*value);
    if (!slicing) return "--slicing takes auto, none, script or frequency";
    options.plan.slicing = *slicing;
    return "";
  }
  if (auto value = value_of("--formats=")) {
    // Exactly these two spellings count; "woff,woff2" is refused. WOFF2 is part of both, so only
    // the extra WOFF needs a flag.
    if (*value != "woff2" && *value != "woff2,woff") return "--formats takes woff2 or woff2,woff";
    options.woff = *value == "woff2,woff";
    return "";
  }
  if (auto value = value_of("--family=")) {
    // Trimmed before the test, so a name of nothing but spaces counts as empty.
    options.family = text(*value).trimmed();
    return options.family.isEmpty() ? "the --family value is empty" : "";
  }
  if (auto value = value_of("--display=")) {
    if (!kDisplays.count(*value)) return "--display takes swap, block, fallback, optional or auto";
    options.display = text(*value);
    return "";
  }
  if (auto value = value_of("--face-index=")) {
    // Only the form of the number is checked here. The fonts have not been opened yet, so whether
    // a face with this index exists cannot be known at this point.
    auto face = decimal(*value);
    if (!face) return "the --face-index value is not a face number";
    for (KitFont& font : request.fonts) font.face = face;
    return "";
  }
  if (auto value = value_of("--jobs=")) {
    auto jobs = decimal(*value);
    // The upper bound also keeps the cast to int below from changing the value.
    if (!jobs || *jobs == 0 || *jobs > 256) return "--jobs takes a number from 1 to 256";
    options.jobs = static_cast<int>(*jobs);
    return "";
  }
  if (auto value = value_of("--fallback=")) {
    if (value->empty()) return "--fallback takes auto, sans, serif, mono, none or a font file";
    options.fallback = fallback_choice_from_text(QFile::decodeName(std::string(*value).c_str()));
    return "";
  }
  if (argument == "--strict") {
    options.plan.strict = true;
    return "";
  }
  if (auto value = value_of("--slice-size=")) {
    auto bytes = decimal(*value);
    // The value has no limit above other than the 32 bits that decimal accepts.
    if (!bytes || *bytes < 1000) return "--slice-size takes a number of bytes, at least 1000";
    options.plan.target_bytes = *bytes;
    return "";
  }
  if (auto value = value_of("--text-from=")) {
    // Only the first --text-from raises character_sources, because the list is no longer empty for
    // the next ones. Two of them leave the count at 1; --text=a followed by --text-from=b brings
    // it to 2 and is refused.
    if (value->empty()) return "the --text-from value is empty";
    // Several files and folders make one source of characters.
    if (request.text_from.isEmpty() && ++character_sources > 1)
      return "give only one of --text, --text-file, --text-from and --unicodes";
    request.text_from << QFile::decodeName(std::string(*value).c_str());
    return "";
  }
  if (auto value = value_of("--pages=")) {
    if (value->empty()) return "the --pages value is empty";
    // Repeats add up. Neither this option nor --site touches character_sources, so both can stand
    // beside --text or --unicodes.
    request.pages << QFile::decodeName(std::string(*value).c_str());
    return "";
  }
  if (auto value = value_of("--base-url=")) {
    options.base_url = text(*value).trimmed();
    // Joins the base to a sample file name purely to test it: the joined address is dropped and
    // only a failure is used, so a bad base is reported before any page is read.
    if (auto checked = kit_url(options.base_url, QStringLiteral("fonts/a.woff2")); !checked)
      return "--base-url: " + checked.reason();
    return "";
  }
  if (auto value = value_of("--site=")) {
    if (value->empty()) return "the --site value is empty";
    request.site << QFile::decodeName(std::string(*value).c_str());
    return "";
  }
  // What remains are the options that give characters directly. They share the steps after the
  // chain, where the source is counted and stored.
  std::optional<std::u32string> characters;
  std::string reason;
  if (auto value = value_of("--text=")) {
    characters = subset::decode_characters(*value);
    if (!characters) return "the --text value is not valid UTF-8";
  } else if (auto file = value_of("--text-file=")) {
    characters = read_text_file(QFile::decodeName(std::string(*file).c_str()), reason);
    if (!characters) return reason;
  } else if (auto list = value_of("--unicodes=")) {
    characters = subset::decode_unicodes(*list);
    if (!characters) return "the --unicodes value is not a list of hexadecimal code points and ranges";
  } else {
    // --help and --version also land here when they come with other arguments, since parse answers
    // them only when they stand alone.
    return "unexpected argument '" + std::string(argument) + "'";
  }
  // Counted after decoding, so a value that cannot be decoded is reported as such even when it is
  // also a second source.
  if (++character_sources > 1) return "give only one of --text, --text-file, --text-from and --unicodes";
  // Text, with its repeats, also says how often each character is used.
  if (!value_of("--unicodes=")) options.fallback_text = *characters;
  // The move has to come after the copy into fallback_text above, which would otherwise read a
  // string already emptied.
  options.plan.characters = std::move(characters);
  return "";
}

Parsed parse(const std::vector<std::string>& arguments) {
  if (arguments.size() == 1 && arguments[0] == "--version") {
    std::puts("glyphkiln-kit " GLYPHKILN_VERSION);
    return {std::nullopt, kExitOk};
  }
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::printf("usage: %s\n       glyphkiln-kit --help | --version\n\n%s", kUsage, kHelp);
    return {std::nullopt, kExitOk};
  }
  // From here on the order matters: fonts are collected, then options applied, then pages read,
  // each step using what the one before it stored.
  Request request;
  int character_sources = 0;
  // After a lone "--" each argument is a font, which allows file names that start with dashes.
  // Before it, only two dashes mark an option, so "-x" is taken as a font too.
  bool options_ended = false;
  // Fonts first, so that --face-index reaches each of them wherever it stands.
  std::vector<std::string_view> options;
  // The views in `options` point into `arguments`, which the caller keeps alive for the whole of
  // parse.
  for (const std::string& argument : arguments) {
    if (!options_ended && argument == "--") options_ended = true;
    else if (!options_ended && argument == "--quiet") request.quiet = true;
    else if (!options_ended && argument == "--progress") request.progress_lines = true;
    else if (!options_ended && argument.starts_with("--")) options.push_back(argument);
    else request.fonts.push_back({QFile::decodeName(argument.c_str()), std::nullopt});
  }
  if (request.fonts.empty()) return usage_error("no font was given");
  for (std::string_view option : options) {
    // Stops at the first option that is refused, so one run reports one mistake.
    if (std::string reason = take_option(option, request, character_sources); !reason.empty())
      return usage_error(reason);
  }
  // Checked before any page is read, because read_pages hands this folder to read_site_text.
  if (request.output_dir.isEmpty()) return usage_error("--output-dir=DIR is needed");
  // The pages of a site, never the kit's own folder's; nothing when one
  // cannot be read, said as a failure.
  const auto read_pages = [&request](const QStringList& paths) -> std::optional<std::vector<SiteText>> {
    auto texts = read_site_text(paths, request.output_dir);
    if (!texts) {
      complain(texts.reason());
      return std::nullopt;
    }
    return std::move(texts).value();
  };
  // The pages are joined with a newline after each: "ab" and "cd" become "ab\ncd\n". Repeats are
  // kept, so the same string can also say how often a character is used; it is copied to
  // fallback_text before being moved into the plan.
  if (!request.text_from.isEmpty()) {
    auto texts = read_pages(request.text_from);
    if (!texts) return {std::nullopt, kExitFailed};
    std::u32string all;
    for (const SiteText& text : *texts) {
      (all += text.text) += U'\n';
      request.options.text_sources.emplace_back(text.path, text.text);
    }
    request.options.fallback_text = all;
    request.options.plan.characters = std::move(all);
  }
  // Runs after the --text-from block, whose entries in text_sources and fallback_text it checks.
  // It leaves plan.characters alone, which is why --site does not narrow the font.
  if (!request.site.isEmpty()) {
    auto texts = read_pages(request.site);
    if (!texts) return {std::nullopt, kExitFailed};
    std::u32string all;
    for (const SiteText& text : *texts) {
      // Each page is kept apart here, unlike in `all`, so that the plan can tell which characters
      // occur together on one page.
      request.options.plan.lead_pages.push_back(text.text);
      // A page also among --text-from's is reported once.
      auto& sources = request.options.text_sources;
      // Compares paths, not contents, and covers pages added earlier in this loop as well. A page
      // skipped here still counts as a lead page and still adds to `all`.
      if (std::none_of(sources.begin(), sources.end(), [&](const auto& s) { return s.first == text.path; }))
        sources.emplace_back(text.path, text.text);
      (all += text.text) += U'\n';
    }
    // The site's text weighs the fallback widths, unless the kit's own text does.
    if (request.options.fallback_text.empty()) request.options.fallback_text = std::move(all);
  }
  if (!request.pages.isEmpty()) {
    auto texts = read_pages(request.pages);
    if (!texts) return {std::nullopt, kExitFailed};
    // Markdown and text files under a folder of pages are no pages.
    for (const SiteText& text : *texts)
      if (text.html) request.options.preload_pages.emplace_back(text.path, text.text);
    // Tested after the filter, so a folder holding only Markdown or text fails too. The exit code
    // is that of a failure, not of bad usage, because the arguments themselves were well formed.
    if (request.options.preload_pages.empty()) {
      complain("--pages: no HTML page was found");
      return {std::nullopt, kExitFailed};
    }
  }
  return {std::move(request), kExitOk};
}

// The C locale keeps the number format the same whatever the user's language settings are.
QString size_text(std::size_t bytes) {
  return glyphkiln::data_size_text(bytes, QLocale::c());
}

void print_summary(const KitResult& result, const QString& folder) {
  // `smallest` starts at the highest value so that the first file replaces it. Files of 10, 30 and
  // 20 bytes give a total of 60, smallest 10 and largest 30.
  std::size_t total = 0, smallest = SIZE_MAX, largest = 0;
  for (const KitFile& file : result.files) {
    total += file.bytes;
    smallest = std::min(smallest, file.bytes);
    largest = std::max(largest, file.bytes);
  }
  // Without files the starting value would still be there and would be printed as an enormous
  // size.
  if (result.files.empty()) smallest = 0;
  // Each qPrintable pointer refers to a temporary that lives until the end of this statement, so
  // these cannot be stored in variables beforehand.
  std::printf("glyphkiln-kit: wrote %zu font files (%s; smallest %s, largest %s) and %s to %s\n",
              result.files.size(), qPrintable(size_text(total)), qPrintable(size_text(smallest)),
              qPrintable(size_text(largest)), qPrintable(result.css_path),
              qPrintable(QDir::toNativeSeparators(folder)));
  std::printf("glyphkiln-kit: set text in font-family: %s;\n", qPrintable(result.font_family));
  if (!result.preload_path.isEmpty())
    std::printf("glyphkiln-kit: preload lines for %zu pages in %s\n", result.preloads.size(),
                qPrintable(result.preload_path));
  for (const std::string& line : result.given_up)
    std::printf("glyphkiln-kit: given up: %s\n", line.c_str());
  if (!result.given_up.empty())
    std::printf("glyphkiln-kit: --strict keeps such pairs in one slice\n");
}

int make_kit(const Request& request) {
  // Installed only now, so a signal during parse still ends the program in the default way; no kit
  // file has been written by then.
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  // Asks about the stream the messages really go to, which is the filter's and not stderr while
  // run is calling.
  const bool terminal = isatty(fileno(g_messages)) != 0;
  const bool show_progress = !request.quiet && (terminal || request.progress_lines);
  // Reports a step and, through its return value, tells make_web_kit whether to go on. The flag is
  // read even with --quiet, so an interrupt works without any output.
  const auto progress = [&](const KitProgress& step) {
    if (show_progress) {
      // The second form redraws one line: \r goes back to its start and \033[K clears what a
      // longer face name left behind. --progress chooses whole lines even on a terminal.
      std::fprintf(g_messages, request.progress_lines ? "glyphkiln-kit: progress %d/%d %s\n"
                                                  : "\rglyphkiln-kit: %d/%d slices (%s)\033[K",
                   step.slices_done, step.slices_total, qPrintable(step.face));
    }
    return g_interrupted == 0;
  };
  Result<KitResult> made = make_web_kit(request.fonts, request.options, request.output_dir, progress);
  // The redrawn line has no newline of its own; without this one, the next message would continue
  // on it.
  if (show_progress && !request.progress_lines) std::fputc('\n', g_messages);
  if (!made) {
    complain(made.reason());
    return kExitFailed;
  }
  // A refusal arrives as a successful Result with a text in it, so it has to be tested apart from
  // the failure above and before anything treats the kit as written.
  if (!made->refusal.empty()) {
    complain(made->refusal);
    return kExitRefused;
  }
  for (const std::string& warning : made->warnings) complain("warning: " + warning);
  // Goes by the result and not by g_interrupted, so a signal that did not cancel the kit does not
  // turn a finished run into exit code 3.
  if (made->cancelled) {
    complain("interrupted; the files this run had written were removed");
    return kExitInterrupted;
  }
  if (!request.quiet) print_summary(*made, request.output_dir);
  return kExitOk;
}

}  // namespace

// The filter is created only after parse, so help and usage errors go straight to the standard
// streams.
int run(const std::vector<std::string>& arguments) {
  const Parsed parsed = parse(arguments);
  if (!parsed.request) return parsed.exit_code;
  const StandardErrorFilter filter;
  // The stream comes from the filter, so g_messages may hold it only while the filter exists.
  g_messages = filter.messages();
  const int exit_code = make_kit(*parsed.request);
  // Put back before the return, because the filter is destroyed on leaving the function and
  // g_messages would outlive it.
  g_messages = stderr;
  return exit_code;
}

}  // namespace glyphkiln::kit
