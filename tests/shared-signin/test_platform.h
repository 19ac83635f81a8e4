// The test side of platform_fixture.py: scripts its answers and reads what it received.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace signin::testing_support {

class TestPlatform {
 public:
  // The fixture that session.sh started, or none outside such a session.
  static std::optional<TestPlatform> from_environment();

  void reset();
  // rules: {path or host+path: rule}; proxy: "normal", "hang" or "refuse".
  void script(const nlohmann::json& rules, const std::string& proxy = "normal");
  nlohmann::json requests();

  // A reply rule with a JSON body.
  static nlohmann::json answer(int status, const std::string& body) { return {{"status", status}, {"body", body}}; }

 private:
  explicit TestPlatform(std::string control) : control_(std::move(control)) {}
  std::string call(const std::string& method, const std::string& path, const std::string& body = "");
  std::string control_;
};

// Runs `program` with the given argument vector (argv[0] included, which may be anything) and
// extra environment variables; its exit status and both outputs.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
};
ProcessResult run_process(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env);

}  // namespace signin::testing_support
