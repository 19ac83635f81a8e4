#include "commands/own_page.h"

#include "commands.h"
#include "startup/panel_address.h"

namespace telmi {

bool is_own_page(std::string_view webview_label, const telmi::expected<weburl::Url, std::string>& current_address) {
  const auto& builtin = builtin_start_url();
  if (!current_address || !builtin) return false;
  if (!is_https_on_panel_host(*current_address, *builtin)) return false;
  return webview_label == "main";
}

bool is_own_page_caller(const shell::WindowRef& window) {
  const shell::WebviewRef webview = window.webview();
  return is_own_page(webview.label(), webview.current_url());
}

namespace {

constexpr std::string_view kGateRefused = "gate: not the application's own page";
constexpr std::string_view kReadyRefused = "ready: not the application's own page";

}  // namespace

void telmi_gate_open(Request& request, const App&) {
  auto window = shell::args::calling_window(request);
  if (!window) return std::move(request.responder).reject(std::move(window).error());
  if (!is_own_page_caller(*window)) return std::move(request.responder).reject(std::string(kGateRefused));
  // Showing is all the gate does: no focus, raise or change of size or state.
  auto shown = window->show();
  if (!shown) return std::move(request.responder).reject(std::move(shown).error());
  std::move(request.responder).resolve(nullptr);
}

void telmi_app_ready(Request& request, const App&) {
  auto window = shell::args::calling_window(request);
  if (!window) return std::move(request.responder).reject(std::move(window).error());
  if (!is_own_page_caller(*window)) return std::move(request.responder).reject(std::string(kReadyRefused));
  std::move(request.responder).resolve(nullptr);
}

}  // namespace telmi
