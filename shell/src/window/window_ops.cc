// The operations of window and webview handles. Each runs on the main thread; the toolkit
// carries most of them out asynchronously with the window manager, so success means "asked".
#include <cmath>
#include <exception>
#include <memory>

#include "app_core.h"
#include "main_op.h"
#include "runtime/escaped_exception.h"
#include "window/window_core.h"
#include "window/window_geometry.h"

namespace shell {

using detail::on_window;
using detail::WindowCore;

namespace {

Status ok() { return {}; }

int to_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

// A content size to ask for again once the toolkit has laid the window out anew.
struct ContentSize {
  std::weak_ptr<WindowCore> core;
  std::pair<int, int> size;
};

gboolean restore_content_size(gpointer data) noexcept {
  const auto& wanted = *static_cast<const ContentSize*>(data);
  if (const auto core = wanted.core.lock(); core && core->window != nullptr) {
    detail::request_size(*core, wanted.size.first, wanted.size.second);
  }
  return G_SOURCE_REMOVE;
}

void free_content_size(gpointer data) noexcept { const std::unique_ptr<ContentSize> owned(static_cast<ContentSize*>(data)); }

}  // namespace

namespace detail {

void WindowCore::notify(WindowEvent event) {
  // A listener may add listeners while it runs: iterate over a copy.
  const auto listeners = event_listeners;
  for (const auto& fn : listeners) {
    try {
      fn(event);
    } catch (...) {
      report_escaped_exception("a window event listener");
    }
  }
}

namespace {
constexpr const char* kCoreKey = "telmi-shell-window";
}  // namespace

void free_weak_core(gpointer data) noexcept {
  const std::unique_ptr<std::weak_ptr<WindowCore>> owned(static_cast<std::weak_ptr<WindowCore>*>(data));
}

std::shared_ptr<WindowCore> core_of(WebKitWebView* webview) {
  if (webview == nullptr) return nullptr;
  auto* weak = static_cast<std::weak_ptr<WindowCore>*>(g_object_get_data(G_OBJECT(webview), kCoreKey));
  return weak ? weak->lock() : nullptr;
}

void attach_core(WebKitWebView* webview, const std::shared_ptr<WindowCore>& core) {
  g_object_set_data_full(G_OBJECT(webview), kCoreKey, std::make_unique<std::weak_ptr<WindowCore>>(core).release(),
                         free_weak_core);
}

}  // namespace detail

std::string WindowRef::label() const {
  auto core = core_.lock();
  return core && core->alive ? core->label : std::string();
}
bool WindowRef::alive() const {
  auto core = core_.lock();
  return core && core->alive;
}

// Shown (mapped) and nothing more: an iconified window stays iconified. Bringing a window back
// is set_focus's doing, which presents it.
Status WindowRef::show() const {
  return on_window(core_, [](WindowCore& w) -> Status {
    gtk_widget_show_all(GTK_WIDGET(w.window));
    return ok();
  });
}

Status WindowRef::set_focus() const {
  return on_window(core_, [](WindowCore& w) -> Status {
    if (!gtk_widget_get_visible(GTK_WIDGET(w.window))) return telmi::unexpected(std::string("the window is not visible"));
    gtk_window_present_with_time(w.window, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET(w.webview));
    return ok();
  });
}

Status WindowRef::set_fullscreen(bool on) const {
  return on_window(core_, [on](WindowCore& w) -> Status {
    if (on) {
      gtk_window_fullscreen(w.window);
    } else {
      gtk_window_unfullscreen(w.window);
    }
    return ok();
  });
}

Status WindowRef::maximize() const {
  return on_window(core_, [](WindowCore& w) -> Status {
    if (!gtk_window_get_resizable(w.window)) return telmi::unexpected(std::string("the window is not resizable"));
    gtk_window_maximize(w.window);
    return ok();
  });
}

Status WindowRef::unmaximize() const {
  return on_window(core_, [](WindowCore& w) -> Status {
    gtk_window_unmaximize(w.window);
    return ok();
  });
}

Status WindowRef::set_size(double logical_width, double logical_height) const {
  return on_window(core_, [logical_width, logical_height](WindowCore& w) -> Status {
    if (!std::isfinite(logical_width) || !std::isfinite(logical_height) || logical_width < 1 || logical_height < 1) {
      return telmi::unexpected(std::string("invalid window size"));
    }
    const int width = to_pixels(logical_width);
    const int height = to_pixels(logical_height);
    detail::request_size(w, width, height);
    return ok();
  });
}

Status WindowRef::center() const {
  return on_window(core_, [](WindowCore& w) -> Status { return detail::center_window(w); });
}

Status WindowRef::close() const {
  return on_window(core_, [](WindowCore& w) -> Status {
    gtk_window_close(w.window);
    return ok();
  });
}

Status WindowRef::set_decorations(bool on) const {
  return on_window(core_, [on, weak = core_](WindowCore& w) -> Status {
    if ((gtk_window_get_decorated(w.window) != FALSE) == on) return ok();
    const auto content = detail::logical_inner_size(w);
    gtk_window_set_decorated(w.window, on ? TRUE : FALSE);
    // Where the toolkit draws the title bar and shadow itself (Wayland), they belong to the
    // window's size: taking them off or back would change the content's size instead. Once the
    // toolkit has laid the window out anew, the content is given its size back. A window that
    // fills the screen keeps filling it.
    if (!detail::fills_the_screen(w)) {
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, restore_content_size,
                      std::make_unique<ContentSize>(ContentSize{weak, content}).release(), free_content_size);
    }
    return ok();
  });
}

Status WindowRef::on_event(std::function<void(WindowEvent)> fn) const {
  if (!fn) return telmi::unexpected(std::string("no listener given"));
  return on_window(core_, [&fn](WindowCore& w) -> Status {
    w.event_listeners.push_back(std::move(fn));
    return ok();
  });
}

std::string WebviewRef::label() const { return WindowRef{core_}.label(); }
bool WebviewRef::alive() const { return WindowRef{core_}.alive(); }

telmi::expected<weburl::Url, std::string> WebviewRef::current_url() const {
  auto address = on_window(core_, [](WindowCore& w) -> telmi::expected<std::string, std::string> {
    std::string shown = w.page_address();
    if (shown.empty()) return telmi::unexpected(std::string("the webview shows no page"));
    return shown;
  });
  if (!address) return telmi::unexpected(std::move(address).error());
  auto url = weburl::parse(*address);
  if (!url) return telmi::unexpected("the webview's address does not parse: " + url.error().message);
  return std::move(*url);
}

Status WebviewRef::navigate(const weburl::Url& url) const {
  std::string href(url.href());
  return on_window(core_, [&href](WindowCore& w) -> Status {
    webkit_web_view_load_uri(w.webview, href.c_str());
    return ok();
  });
}

Status WebviewRef::with_platform_webview(std::function<void(WebKitWebView*)> fn) const {
  if (!fn) return telmi::unexpected(std::string("no task given"));
  return on_window(core_, [&fn](WindowCore& w) -> Status {
    // A task that fails answers with a text, like every other window operation.
    try {
      fn(w.webview);
    } catch (const std::exception& e) {
      return telmi::unexpected(std::string("the webview task failed: ") + e.what());
    } catch (...) {
      return telmi::unexpected(std::string("the webview task failed"));
    }
    return ok();
  });
}

}  // namespace shell
