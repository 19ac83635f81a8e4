// The own-page caller test: the main window showing an https page on the panel's host.
#pragma once

#include <string>
#include <string_view>

#include "shell/window.h"
#include "telmi/expected.h"
#include "weburl/url.h"

namespace telmi {

// The decision on what the calling webview reports: its label and its current address.
bool is_own_page(std::string_view webview_label, const telmi::expected<weburl::Url, std::string>& current_address);

// Reads the calling webview's label and address at the moment it runs; every failure is false.
bool is_own_page_caller(const shell::WindowRef& window);

}  // namespace telmi
