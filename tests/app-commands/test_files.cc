/*
 * Writes executable shell scripts for tests and polls for files that another process is expected
 * to produce.
 */
#include "test_files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace telmi::testing {

void write_script(const std::filesystem::path& path, std::string_view body) {
  write_file(path, std::string("#!/bin/sh\n") + std::string(body));
  ::chmod(path.c_str(), 0755);
}

// Polls every 5 ms for up to ten seconds and returns false when the time runs out. With min_bytes
// 0 an empty file is enough.
bool wait_for_file(const std::filesystem::path& path, std::size_t min_bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && std::filesystem::file_size(path, ec) >= min_bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace telmi::testing
