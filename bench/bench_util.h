#pragma once
// What every benchmark program shares: timing runs, the median, the peak
// resident memory and the one JSON line per measure that scripts/bench reads.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace glyphkiln::bench {

inline double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

// Runs `work` `runs` times and gives the median wall time in seconds.
inline double median_seconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The middle value of `values` (the upper middle for an even count).
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This thread's processor time: on a shared, busy machine the wall time of a
// run can double, or a gap between two turns of an event loop be a wait for
// a core, while the processor time stays put.
inline double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A program measured alone through wait4: its wall and processor time and
// its own peak memory, whatever else the benchmark holds.
struct ChildRun {
  bool ok = false;
  double seconds = 0;
  double cpu_seconds = 0;
  double peak_rss_mb = 0;
  int status = -1;  // its exit code, or 128 + signal; 127: it could not be started
};

// Where a child's output goes: thrown away by default (the peers and the
// WOFF2 library chatter), standard output kept for a child that reports,
// standard error into a file to read its reason.
struct ChildOutput {
  bool keep_stdout = false;
  std::string errors = "/dev/null";
};

inline ChildRun run_child(const std::vector<std::string>& argv, const std::string& directory = {},
                          const ChildOutput& output = {}) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    const int errors = open(output.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null < 0 || errors < 0) _exit(127);
    if (!output.keep_stdout) dup2(null, STDOUT_FILENO);
    dup2(errors, STDERR_FILENO);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return {};
  const auto seconds_of = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return {WIFEXITED(status) && WEXITSTATUS(status) == 0, seconds_since(start),
          seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) / 1024.0,
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

// A figure for an extra JSON field, to four decimals.
inline std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

inline std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline void report(const std::string& bench, const std::string& font, double seconds,
                   const std::string& extra = {}) {
  std::printf("{\"bench\": \"%s\", \"font\": \"%s\", \"seconds\": %.4f, \"peak_rss_mb\": %.1f%s}\n",
              bench.c_str(), base_name(font).c_str(), seconds, peak_rss_mb(),
              extra.empty() ? "" : (", " + extra).c_str());
  std::fflush(stdout);
}

}  // namespace glyphkiln::bench
