#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "own_directory.h"
#include "signin/directory.h"

namespace signin {
namespace {

using namespace std::chrono_literals;

constexpr auto kStaleAfter = 20s;
constexpr auto kRetryPause = 40ms;

LockError io_error(int error_number) {
  return LockError{LockError::Kind::Io, std::generic_category().message(error_number)};
}

std::chrono::nanoseconds since_epoch(const timespec& ts) {
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// Age is judged on the wall clock, as the file's time is; a time in the future is never stale.
bool is_stale(const std::filesystem::path& lock_path) {
  struct stat st {};
  if (::stat(lock_path.c_str(), &st) != 0) return false;
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  const auto modified = since_epoch(st.st_mtim);
  const auto current = since_epoch(now);
  if (modified > current) return false;
  return current - modified > kStaleAfter;
}

DeviceLock::FileIdentity identity_of(const struct stat& st) noexcept {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(since_epoch(st.st_mtim).count()), true};
}

void write_pid_line(int fd) noexcept {
  const std::string line = std::to_string(::getpid()) + "\n";
  // A lock whose file stays empty is still held: the content is only there for people.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
}

}  // namespace

DeviceLock::DeviceLock(std::filesystem::path path, FileIdentity identity) noexcept
    : path_(std::move(path)), identity_(identity), held_(true) {}

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path_(std::move(other.path_)), identity_(other.identity_), held_(std::exchange(other.held_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release();
    path_ = std::move(other.path_);
    identity_ = other.identity_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

DeviceLock::~DeviceLock() { release(); }

void DeviceLock::release() noexcept {
  if (!held_) return;
  held_ = false;
  // A holder that outlived the stale limit may have lost the lock to another process; the
  // file at the path is then that process's, and removing it would let a third one in.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) return;
  if (identity_.known && identity_of(st) != identity_) return;
  ::unlink(path_.c_str());
}

telmi::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& directory,
                                                           std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);  // each new level 0777 before the umask
  if (ec) return telmi::unexpected(LockError{LockError::Kind::Io, ec.message()});
  if (!detail::is_own_directory(directory)) {
    return telmi::unexpected(LockError{LockError::Kind::Io, "the sign-in directory is not a directory of this user"});
  }
  ::chmod(directory.c_str(), 0700);  // best effort, like the directory's creation mode

  const std::filesystem::path lock_path = directory / "device.lock";
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    const int fd = ::open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      write_pid_line(fd);
      struct stat st {};
      const DeviceLock::FileIdentity identity = ::fstat(fd, &st) == 0 ? identity_of(st) : DeviceLock::FileIdentity{};
      ::close(fd);
      return DeviceLock(lock_path, identity);
    }
    const int error_number = errno;
    if (error_number != EEXIST) return telmi::unexpected(io_error(error_number));
    if (is_stale(lock_path) && ::unlink(lock_path.c_str()) == 0) continue;
    if (std::chrono::steady_clock::now() - started >= wait) {
      return telmi::unexpected(LockError{LockError::Kind::Timeout, {}});
    }
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace signin
