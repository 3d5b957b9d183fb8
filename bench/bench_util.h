#pragma once
// What every benchmark program shares: timing runs, the median, the peak
// resident memory and the one JSON line per measure that scripts/bench reads.

#include <sys/resource.h>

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
