#pragma once
// Debian's WOFF2 library (1.0.2, built with FONT_COMPRESSION_BIN) writes
// "Compressed 636692 to 258812." to standard error for every font it
// encodes: hundreds of lines for a CJK kit, which would bury the progress
// and the warnings. While a StandardErrorFilter lives, the process's standard
// error is a pipe to a process of its own that passes on every line but
// those (the library's lines on failure, "Font normalization failed.", go
// on). It is a process, not a thread, so that what is written as the
// program dies (a sanitizer's report, std::terminate's and glibc's last
// words) still comes through: the filter reads until the pipe's last write
// end closes, which is when the program ends, however it ends. It can go
// when the library is built without FONT_COMPRESSION_BIN.

#include <sys/types.h>

#include <cstdio>
#include <string_view>

namespace glyphkiln::kit {

// What `text`, the start of a line, is: one the WOFF2 library writes (with
// its newline), maybe one when more of it comes, or another.
enum class LineKind { Library, Undecided, Other };
LineKind library_line_kind(std::string_view text);

class StandardErrorFilter {
 public:
  // Starts the filter; when no pipe or process can be had, standard error
  // stays as it is.
  StandardErrorFilter();
  // Standard error as it was, once the filter has passed on all it was given.
  ~StandardErrorFilter();
  StandardErrorFilter(const StandardErrorFilter&) = delete;
  StandardErrorFilter& operator=(const StandardErrorFilter&) = delete;

  // Where the program's own lines go: the standard error it was started
  // with, unbuffered, past the filter, so they come out at once and in order.
  FILE* messages() const { return messages_; }

 private:
  FILE* messages_ = stderr;
  pid_t filter_ = -1;
};

}  // namespace glyphkiln::kit
