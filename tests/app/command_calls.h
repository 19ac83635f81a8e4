// Page commands called as the shell calls them: through dispatch_command, with the test's
// thread as the main thread and an application that has no window.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ipc/answer.h"
#include "shell/app.h"
#include "shell/request.h"

namespace telmi::testing {

class CommandCalls {
 public:
  // The application holds the states that app_setup registers (the UpdateSlot).
  CommandCalls();

  // The answer to one call whose body is this JSON text.
  shell::ipc::Answer call(std::string_view command, std::string_view body_json);
  // The same for any body (raw bytes included); the body given to `run` instead of the
  // dispatcher, for a command body that tests reach with more arguments than the page gives.
  shell::ipc::Answer call_body(std::string_view command, shell::Body body,
                               void (*run)(shell::Request&, const shell::App&) = nullptr);

  const shell::App& app() const noexcept { return app_; }

 private:
  shell::App app_;
};

inline shell::ipc::Answer ok(shell::Json value = nullptr) { return value; }
inline shell::ipc::Answer err(std::string_view text) { return telmi::unexpected(std::string(text)); }

// An answer as a test failure shows it: "ok" and the JSON value, or "err" and the text.
inline std::string shown(const shell::ipc::Answer& answer) {
  return answer ? "ok " + answer->dump() : "err " + answer.error();
}

}  // namespace telmi::testing
