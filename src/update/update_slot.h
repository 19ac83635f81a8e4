// The updater's state, one per process, registered empty by app_setup.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace telmi {

struct UpdateSlot {
  struct Fields {
    std::optional<std::string> file;  // full path of the installer being received
    std::uint64_t total = 0;          // announced size, 0 when none was given
    std::uint64_t received = 0;       // bytes appended since the last begin
  };
  std::mutex mutex;
  Fields fields;
  // Set when a holder of the mutex left through an exception: the slot must not be used.
  bool broken = false;

  // Runs fn(fields) holding the mutex. False, without running fn, when the slot is broken; an
  // exception leaving fn breaks the slot on its way out.
  template <class Fn>
  [[nodiscard]] bool locked(Fn&& fn) {
    std::lock_guard lock(mutex);
    if (broken) return false;
    try {
      fn(fields);
    } catch (...) {
      broken = true;
      throw;
    }
    return true;
  }
};

}  // namespace telmi
