// Round-trip figures from native arrival stamps: with one call in flight at a time, the gap
// between two consecutive arrivals is exactly one round trip (handler, answer to the page, the
// page's next call). performance.now() is clamped to 1 ms in WebKitGTK, too coarse per call.
#pragma once

#include "bare_webkit.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Nearest-rank percentile.
inline double percentile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

// Prints one RTT line for the calls warmup+1 .. warmup+n of the stamps.
inline void print_rtt(const char* who, const char* road, const std::vector<double>& arrivals, int warmup, int n,
                      double js_total_ms) {
  std::vector<double> gaps;
  const auto first = static_cast<std::size_t>(warmup) + 1;
  const auto last = std::min(arrivals.size(), first + static_cast<std::size_t>(n));
  for (std::size_t i = first; i < last; ++i) gaps.push_back((arrivals[i] - arrivals[i - 1]) * 1e3);
  std::printf("RTT who=%s road=%s n=%zu median_us=%.1f p99_us=%.1f min_us=%.1f max_us=%.1f js_mean_us=%.1f\n", who,
              road, gaps.size(), percentile(gaps, .5), percentile(gaps, .99), percentile(gaps, 0), percentile(gaps, 1),
              js_total_ms * 1e3 / n);
  std::fflush(stdout);
}

}  // namespace bench
