// A scratch folder for the unit tests: fresh under the system temporary directory, removed with
// everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string_view>

namespace telmi::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const noexcept { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes bytes as the whole file; throws when it cannot, so a test never goes on without it.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace telmi::testing
