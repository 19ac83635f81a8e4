#include "commands/own_page.h"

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

}  // namespace telmi
