// A page's command call as the application receives it, its responder, and argument taking.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/permissions.h"
#include "shell/body.h"
#include "shell/window.h"
#include "telmi/expected.h"

namespace shell {

// Answers one call exactly once, from any thread; the shell delivers the answer on the main
// thread. An answer for a page that has navigated away or a webview that is gone is dropped.
// Destroying an unanswered responder is a programming error caught in debug builds and answered
// with an internal error otherwise, so that no page promise is left pending for ever.
class Responder {
 public:
  struct State;
  explicit Responder(std::shared_ptr<State> state) noexcept;
  Responder(Responder&&) noexcept;
  Responder& operator=(Responder&&) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void resolve(Json value) &&;        // success value
  void reject(std::string text) &&;   // failure: one JSON string
  void answer(telmi::expected<Json, std::string> result) &&;
  bool answered() const noexcept;

 private:
  std::shared_ptr<State> state_;
};

struct Request {
  std::string command;
  Body body;
  WebviewRef webview;  // the calling webview (its window holds it under the same label)
  config::AdmittedGrants grants;  // what admitted the call, kept without a copy; no command reads them
  Responder responder;
};

// Argument taking, one rule for every command: "invalid args `KEY` for command `NAME`: REASON".
namespace args {
telmi::expected<std::string, std::string> required_text(const Request& r, std::string_view key);
// The same text moved out of the arguments, which keep an empty string in its place: for a
// command that works on a piece in place.
telmi::expected<std::string, std::string> take_required_text(Request& r, std::string_view key);
telmi::expected<std::optional<std::string>, std::string> optional_text(const Request& r, std::string_view key);
telmi::expected<std::optional<double>, std::string> optional_number(const Request& r, std::string_view key);
telmi::expected<std::optional<float>, std::string> optional_float(const Request& r, std::string_view key);
telmi::expected<std::optional<std::uint64_t>, std::string> optional_u64(const Request& r, std::string_view key);
// The calling window; fails with the shell's text when the webview is not the single webview
// of a window.
telmi::expected<WindowRef, std::string> calling_window(const Request& r);
}  // namespace args

}  // namespace shell
