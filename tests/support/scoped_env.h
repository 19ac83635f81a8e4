// Environment variables changed for one test and put back as they were.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace telmi::testing {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  // One variable set (nullopt: unset) for the life of the object.
  ScopedEnv(const std::string& name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  // Throws when the variable cannot be changed, so a test never goes on without it.
  ScopedEnv& set(const std::string& name, std::optional<std::string> value);

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace telmi::testing
