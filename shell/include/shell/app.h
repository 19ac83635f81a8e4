// The application shell: the event loop, windows, events, managed state and exit.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/app_context.h"
#include "shell/request.h"
#include "shell/window.h"
#include "telmi/expected.h"

namespace shell {

namespace detail {
struct AppCore;
}

// A copyable handle on the running application, valid on any thread.
class App {
 public:
  App() = default;
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  const config::AppContext& context() const;

  std::optional<WindowRef> window(std::string_view label) const;
  std::vector<WindowRef> windows() const;
  // Builds a window with one webview on the main thread; fails with the shell's text, among
  // them the duplicate-label error when the label is taken.
  telmi::expected<WindowRef, std::string> build_window(WindowSpec spec) const;

  // Sends an event to every webview's listeners, then to native listeners.
  Status emit_all(std::string_view event, const Json& payload) const;
  // The same with the payload as JSON text, which reaches the pages exactly as written (member
  // order included); native listeners receive it parsed.
  Status emit_all_text(std::string_view event, std::string payload_json) const;
  // Native listener for events of the shell's event module; returns an id for unlisten.
  std::uint64_t listen_native(std::string event, std::function<void(const Json&)> fn) const;
  // Kept as the other half of listen_native although the application drops no listener yet:
  // a handle that adds listeners should be able to remove them.
  void unlisten_native(std::uint64_t id) const;

  // Asks the event loop to end with `code`; false when the loop no longer runs.
  bool request_exit(int code) const;
  // The shell's clean-up before the process ends without its loop.
  void cleanup_before_exit() const;

  // Managed state by type. manage() keeps the first state of a type and ignores later ones.
  template <class T>
  void manage(std::shared_ptr<T> state) const {
    manage_any(std::type_index(typeid(T)), std::move(state));
  }
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_any(std::type_index(typeid(T))));
  }

  // The shell's own state behind the handle; for the shell's modules.
  const std::shared_ptr<detail::AppCore>& core() const noexcept { return core_; }

 private:
  void manage_any(std::type_index type, std::shared_ptr<void> state) const;
  std::shared_ptr<void> state_any(std::type_index type) const;
  std::shared_ptr<detail::AppCore> core_;
};

// The application's command handler: true when it took the request (and answers it, now or
// later); false leaves the request to the shell, which answers "Command NAME not found".
using CommandHandler = std::function<bool(Request& request, const App& app)>;
using SetupHook = std::function<telmi::expected<void, std::string>(const App& app)>;

class Shell {
 public:
  // Creates the GTK event loop (with an application id only when the context asks for it),
  // registers the core modules (path, event, window, webview, app, resources, image, menu).
  [[nodiscard]] static telmi::expected<Shell, std::string> build(config::AppContext context,
                                                                CommandHandler handler, SetupHook setup);
  // Runs the loop on the main thread; runs the setup hook once when the loop is ready. Ends
  // the process with the loop's exit status; a failed setup hook ends it abnormally with
  // "Failed to setup app: error encountered during setup hook: " + its text.
  [[noreturn]] void run();

  Shell(Shell&&) noexcept;
  ~Shell();

 private:
  explicit Shell(std::shared_ptr<detail::AppCore> core);
  std::shared_ptr<detail::AppCore> core_;
};

// Writes the message (and error) to standard error and aborts the process at once.
[[noreturn]] void abnormal_end(std::string_view message);

}  // namespace shell
