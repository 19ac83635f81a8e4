#include "signin/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "own_directory.h"
#include "signin/text.h"
#include "telmi/regular_file.h"

namespace signin {
namespace {

std::string_view env_or_empty(const char* name) noexcept {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

// The low 32 bits of 64-bit FNV-1a: its offset basis truncated, and its prime's low bits.
std::uint32_t home_hash(std::string_view home) noexcept {
  std::uint32_t h = 0x84222325u;
  for (const char c : home) {
    h = (h ^ static_cast<std::uint8_t>(c)) * 0x1b3u;
  }
  return h;
}

// No marker that this program writes comes near this; a larger file is not one, and reading
// it would only cost the watch memory and time.
constexpr std::size_t kMarkerMaxBytes = std::size_t{1} << 20;

// False when the file cannot be read or is larger than a marker may be.
bool read_whole_marker(int fd, std::string& content) noexcept {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (content.size() + static_cast<std::size_t>(n) > kMarkerMaxBytes) return false;
    try {
      content.append(buffer, static_cast<std::size_t>(n));
    } catch (...) {
      return false;
    }
  }
}

}  // namespace

std::int64_t now_ms() noexcept {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

std::filesystem::path signin_dir() {
  if (const std::string_view explicit_dir = env_or_empty("TELMI_SIGNIN_DIR"); !explicit_dir.empty()) {
    return std::filesystem::path(std::string(explicit_dir));
  }
  std::string base;
  if (const std::string_view runtime = env_or_empty("XDG_RUNTIME_DIR"); !runtime.empty()) {
    base = runtime;
  } else if (const char* tmpdir = std::getenv("TMPDIR")) {
    base = tmpdir;  // an empty TMPDIR is honoured: the name then stands alone
  } else {
    base = "/tmp";
  }
  std::string_view home = env_or_empty("HOME");
  if (!is_valid_utf8(home)) home = {};
  char name[32];
  std::snprintf(name, sizeof name, "telmi-signin-%08x", static_cast<unsigned>(home_hash(home)));
  if (!base.empty() && base.back() != '/') base += '/';
  return std::filesystem::path(base + name);
}

std::int64_t read_signed_out_at(const std::filesystem::path& directory) noexcept {
  if (!detail::is_own_directory(directory)) return 0;
  const std::filesystem::path marker = directory / "signed-out-at";
  const auto fd = telmi::open_regular_file(AT_FDCWD, marker.c_str(), O_RDONLY);
  if (!fd) return 0;
  std::string content;
  const bool whole = read_whole_marker(*fd, content);
  ::close(*fd);
  if (!whole) return 0;
  if (!is_valid_utf8(content)) return 0;
  std::string_view digits = trim_unicode_white_space(content);
  // from_chars takes a leading '-' but not a '+'; exactly one sign of either kind is allowed.
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);
    if (digits.starts_with('-')) return 0;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

namespace detail {

bool is_own_directory(const std::filesystem::path& directory) noexcept {
  const uid_t me = ::geteuid();
  struct stat st {};
  if (::lstat(directory.c_str(), &st) != 0) return false;
  // A link that this user made (to keep the folder somewhere else) is followed; one that
  // another user planted in a shared temporary folder is not.
  if (S_ISLNK(st.st_mode) && (st.st_uid != me || ::stat(directory.c_str(), &st) != 0)) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == me;
}

}  // namespace detail
}  // namespace signin
