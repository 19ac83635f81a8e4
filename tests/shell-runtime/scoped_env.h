// Environment variables set for one test and put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace shell_test {

class ScopedEnvironment : public ::testing::Test {
 protected:
  // A null value unsets the variable.
  void set_env(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    put(name, value);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) put(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  static void put(const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace shell_test
