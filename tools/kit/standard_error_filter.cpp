#include "standard_error_filter.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace glyphkiln::kit {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The longest number the library prints, a size_t's 20 digits: a longer run
// of digits is no line of it, so an undecided start of a line stays short.
constexpr std::size_t kMaxDigits = 20;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // Standard error gone (a reader that stopped reading): what is left is
    // dropped, and the program goes on as it did with the null device.
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The filter process: passes on what comes in on `in` to `out`, line by
// line, but the library's lines, until the last write end of `in` closes.
// It runs in a child forked from a process that may have threads, so it
// calls only functions that are safe there (read, write, memchr, _exit).
[[noreturn]] void pass_on_other_lines(int in, int out) {
  char buffer[4096];
  std::size_t held = 0;     // the start of a line, not passed on yet
  bool passing_on = false;  // the start of the current line was passed on
  for (;;) {
    const ssize_t got = read(in, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      write_all(out, std::string_view(buffer, held));
      _exit(0);
    }
    held += static_cast<std::size_t>(got);
    std::string_view rest(buffer, held);
    while (const void* newline = std::memchr(rest.data(), '\n', rest.size())) {
      const std::string_view line = rest.substr(
          0, static_cast<std::size_t>(static_cast<const char*>(newline) - rest.data()) + 1);
      if (passing_on || library_line_kind(line) != LineKind::Library) write_all(out, line);
      passing_on = false;
      rest.remove_prefix(line.size());
    }
    // The start of a line goes on at once unless it may be the library's,
    // which is far shorter than the buffer: a line written in pieces (a
    // sanitizer's report) or cut short by the program's end is not held.
    if (!rest.empty() && (passing_on || library_line_kind(rest) == LineKind::Other)) {
      write_all(out, rest);
      passing_on = true;
      rest.remove_prefix(rest.size());
    }
    std::memmove(buffer, rest.data(), rest.size());
    held = rest.size();
  }
}

[[noreturn]] void run_filter(const int pipe_ends[2]) {
  // The program's signals are not the filter's: interrupted or not, the
  // program's standard error closes when it ends, and its last lines are
  // passed on until then. A closed standard error is the program's own
  // affair: it must not end the filter, whose end would end the program.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Holding the write end would keep the filter waiting for itself; holding
  // the program's standard output would keep its reader waiting for the
  // filter. Standard error (2) is still the one the program was started with.
  if (dup2(pipe_ends[0], STDIN_FILENO) < 0) _exit(1);
  close(STDOUT_FILENO);
  close_range(3, ~0U, 0);
  close(pipe_ends[1]);  // in case close_range is missing (Linux before 5.9)
  pass_on_other_lines(STDIN_FILENO, STDERR_FILENO);
}

}  // namespace

LineKind library_line_kind(std::string_view text) {
  // "Compressed %zu to %u.\n" (woff2_enc.cc, ConvertTTFToWOFF2): the
  // literal parts, each but the first after a number.
  static constexpr std::string_view kParts[] = {"Compressed ", " to ", ".\n"};
  std::size_t at = 0;
  for (std::size_t part = 0; part < std::size(kParts); ++part) {
    if (part > 0) {
      const std::size_t digits = at;
      while (at < text.size() && is_digit(text[at])) ++at;
      if (at - digits > kMaxDigits) return LineKind::Other;
      if (at == text.size()) return LineKind::Undecided;  // more digits or the rest to come
      if (at == digits) return LineKind::Other;
    }
    const std::string_view literal = kParts[part];
    const std::size_t compared = std::min(literal.size(), text.size() - at);
    if (text.substr(at, compared) != literal.substr(0, compared)) return LineKind::Other;
    if (compared < literal.size()) return LineKind::Undecided;
    at += compared;
  }
  return at == text.size() ? LineKind::Library : LineKind::Other;
}

StandardErrorFilter::StandardErrorFilter() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const int original = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  FILE* messages = original < 0 ? nullptr : fdopen(original, "w");
  if (!messages) {
    if (original >= 0) close(original);
    close(ends[0]);
    close(ends[1]);
    return;
  }
  setvbuf(messages, nullptr, _IONBF, 0);
  const pid_t child = fork();
  if (child == 0) run_filter(ends);
  close(ends[0]);
  if (child < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
    close(ends[1]);
    if (child > 0) waitpid(child, nullptr, 0);
    std::fclose(messages);
    return;
  }
  close(ends[1]);
  messages_ = messages;
  filter_ = child;
}

StandardErrorFilter::~StandardErrorFilter() {
  if (filter_ < 0) return;
  std::fflush(stderr);
  // Standard error back on the original closes the pipe's last write end:
  // the filter passes on the rest and ends, and only then do the program's
  // next lines come.
  dup2(fileno(messages_), STDERR_FILENO);
  while (waitpid(filter_, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::fclose(messages_);
}

}  // namespace glyphkiln::kit
