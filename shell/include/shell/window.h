// Handles on the shell's windows and webviews, usable from any thread. Operations issued on
// the main thread run at once; issued elsewhere they are carried to the main thread and the
// caller waits for their outcome. A handle whose window is gone answers every operation with
// an error text and never crashes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "telmi/expected.h"
#include "weburl/url.h"

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

using Status = telmi::expected<void, std::string>;

namespace detail {
struct WindowCore;
}

class WebviewRef {
 public:
  WebviewRef() = default;
  explicit WebviewRef(std::weak_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

  std::string label() const;  // "" when gone
  bool alive() const;
  // The top frame's current address, parsed; an error text when there is none.
  telmi::expected<weburl::Url, std::string> current_url() const;
  Status navigate(const weburl::Url& url) const;
  // Clears cookies, storage and caches of every kind of this webview's data manager; waits.
  Status clear_all_website_data() const;
  // Runs fn with the platform webview on the main thread (at once when already there).
  Status with_platform_webview(std::function<void(WebKitWebView*)> fn) const;

  const std::weak_ptr<detail::WindowCore>& core() const noexcept { return core_; }

 private:
  std::weak_ptr<detail::WindowCore> core_;
};

// Window events a listener may receive.
enum class WindowEvent { Focused, Unfocused, CloseRequested, Destroyed };

class WindowRef {
 public:
  WindowRef() = default;
  explicit WindowRef(std::weak_ptr<detail::WindowCore> core) : core_(std::move(core)) {}

  std::string label() const;
  bool alive() const;
  WebviewRef webview() const { return WebviewRef{core_}; }

  Status show() const;
  Status set_focus() const;
  Status set_fullscreen(bool on) const;
  Status maximize() const;
  Status unmaximize() const;
  Status set_size(double logical_width, double logical_height) const;  // inner size
  Status center() const;
  Status close() const;
  Status set_decorations(bool on) const;
  // Calls fn on the main thread for every event of this window until the window is gone.
  Status on_event(std::function<void(WindowEvent)> fn) const;

  const std::weak_ptr<detail::WindowCore>& core() const noexcept { return core_; }

 private:
  std::weak_ptr<detail::WindowCore> core_;
};

// What a window is built from. Every window holds exactly one webview under its label.
struct LocalPage {
  std::string path;  // e.g. "index.html" of the embedded content
};
struct WindowSpec {
  std::string label;
  std::variant<weburl::Url, LocalPage> content = LocalPage{"index.html"};
  std::string title;
  double width = 800, height = 600;                 // logical inner size
  std::optional<std::pair<double, double>> min_size;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  bool drag_drop_handling = true;  // the shell takes file drops and reports them as events
  std::vector<std::string> init_scripts;  // top frame only, document start, in order
};

}  // namespace shell
