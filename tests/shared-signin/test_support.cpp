/*
 * Stamps a file with a time relative to now, for both access and modification, and throws if that
 * fails.
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace signin::testing_support {

void set_mtime_from_now(const std::filesystem::path& path, double seconds_from_now) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Rounding down keeps the nanoseconds non-negative: -0.25 becomes -1 second plus 0.75, so only a
  // carry upward is possible.
  const double whole = std::floor(seconds_from_now);
  long nanos = now.tv_nsec + static_cast<long>((seconds_from_now - whole) * 1e9);
  time_t secs = now.tv_sec + static_cast<time_t>(whole);
  if (nanos >= 1'000'000'000) {
    nanos -= 1'000'000'000;
    ++secs;
  }
  const timespec times[2] = {{secs, nanos}, {secs, nanos}};
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

}  // namespace signin::testing_support
