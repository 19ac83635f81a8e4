// The per-user shared sign-in directory with its two files: the cross-process lock
// `device.lock` and the sign-out marker `signed-out-at`. The lock is the file itself, so two
// threads of one process exclude each other exactly as two processes do.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "telmi/expected.h"

namespace signin {

// Wall-clock milliseconds since the Unix epoch; 0 when the clock is before the epoch.
std::int64_t now_ms() noexcept;

// TELMI_SIGNIN_DIR when set and not empty; else "telmi-signin-" plus a hash of HOME, under
// XDG_RUNTIME_DIR or the system temporary directory. Read afresh on every call; never created.
std::filesystem::path signin_dir();

struct LockError {
  enum class Kind { Timeout, Io };
  Kind kind;
  std::string text;  // the system's description for Io; empty for Timeout
};

// The guard of a held lock: releasing it, explicitly or by going out of scope, removes the
// lock file once.
class DeviceLock {
 public:
  // Identity of the file this holder created, so that release never removes a lock file that
  // another process made after a takeover. Inode numbers are reused at once, so the creation
  // time (which differs by the 20 s that make a takeover possible) is part of it.
  struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified_ns = 0;
    bool known = false;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };

  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();

  void release() noexcept;
  bool held() const noexcept { return held_; }

 private:
  friend telmi::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path&,
                                                                    std::chrono::milliseconds);
  DeviceLock(std::filesystem::path path, FileIdentity identity) noexcept;

  std::filesystem::path path_;
  FileIdentity identity_;
  bool held_ = false;
};

// Takes the lock in `directory`, waiting up to `wait` (measured on the monotonic clock) and
// retrying every 40 ms; a lock file older than 20 s by the wall clock is taken over. The first
// attempt is always made, also with a zero wait.
[[nodiscard]] telmi::expected<DeviceLock, LockError> acquire_device_lock(const std::filesystem::path& directory,
                                                                         std::chrono::milliseconds wait);

// The last sign-out time written in `directory`; 0 when there is none or it cannot be read.
std::int64_t read_signed_out_at(const std::filesystem::path& directory) noexcept;

}  // namespace signin
