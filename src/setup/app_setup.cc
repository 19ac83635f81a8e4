/*
 * Builds the main window and wires up what depends on it. app_setup first resolves the address the
 * window should open, then assembles the init script, lets main_window_spec turn both into a
 * window description, and builds it. Only then is there a webview to receive the media settings
 * and the permission handler. The window may open a hand-off address, while the script, the
 * permission host and the sign-out watch all use the plain start address.
 */
#include "setup/app_setup.h"

#include <memory>
#include <optional>

#include "setup/init_script.h"
#include "setup/signin_hooks.h"
#include "setup/webview_policy.h"
#include "startup/boot_language.h"
#include "startup/shared_signin_switch.h"
#include "update/update_slot.h"
#include "weburl/url.h"

namespace telmi {
namespace {

// A bare prefix test, so https passes too; whether the address is well formed is left to
// weburl::parse.
bool starts_with_http(std::string_view address) { return address.starts_with("http"); }

// Gives nullopt for an address without a usable host; the permission handler then denies every
// request.
std::optional<std::string> host_of(std::string_view address) {
  const auto parsed = weburl::parse(address);
  if (!parsed || !parsed->has_host()) return std::nullopt;
  return std::string(parsed->hostname());
}

}  // namespace

shell::WindowSpec main_window_spec(const std::string& window_address, std::string title, std::string init_script) {
  shell::WindowSpec spec;
  spec.label = "main";
  if (starts_with_http(window_address)) {
    auto url = weburl::parse(window_address);
    if (!url) shell::abnormal_end("invalid start address: " + url.error().message);
    spec.content = std::move(*url);
  } else {
    spec.content = shell::LocalPage{"index.html"};
  }
  spec.title = std::move(title);
  spec.width = 1280;
  spec.height = 800;
  spec.min_size = std::pair{480.0, 360.0};
  spec.maximized = true;
  spec.visible = true;
  spec.focused = true;
  spec.drag_drop_handling = false;
  spec.init_scripts.push_back(std::move(init_script));
  return spec;
}

telmi::expected<void, std::string> app_setup(const shell::App& app, std::string title, std::string start_address) {
  app.manage(std::make_shared<UpdateSlot>());

  // Before any window exists: the hand-off may hold the device lock and call the platform.
  const std::string window_address = start_handoff(start_address);
  auto script = main_window_init_script(start_address, boot_language());
  auto window = app.build_window(main_window_spec(window_address, std::move(title), std::move(script)));
  if (!window) return telmi::unexpected(std::move(window).error());

  const shell::WebviewRef webview = window->webview();
  // A webview task that cannot be delivered leaves the window without that setting.
  (void)webview.with_platform_webview([](WebKitWebView* view) { enable_media_capture(view); });
  // A start address that is not remote gets no handler, so WebKit's default handling applies.
  if (starts_with_http(start_address)) {
    (void)webview.with_platform_webview(
        [host = host_of(start_address)](WebKitWebView* view) { attach_permission_handler(view, host); });
  }

  if (shared_signin_enabled()) install_sign_out_watch(*window, start_address);
  return {};
}

}  // namespace telmi
