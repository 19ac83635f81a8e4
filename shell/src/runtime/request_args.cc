#include <variant>

#include "arg_reader.h"
#include "shell/request.h"
#include "window/window_core.h"

namespace shell::args {

namespace {

argread::ArgSource source_of(const Request& r) {
  return {r.command, std::get_if<Json>(&r.body)};
}

}  // namespace

telmi::expected<std::string, std::string> required_text(const Request& r, std::string_view key) {
  return argread::required_text(source_of(r), key);
}

telmi::expected<std::string, std::string> take_required_text(Request& r, std::string_view key) {
  auto text = argread::required_text_member(source_of(r), key);
  if (!text) return telmi::unexpected(std::move(text).error());
  // The member lies inside arguments that r owns and lets change.
  return std::move(const_cast<Json*>(*text)->get_ref<std::string&>());
}

telmi::expected<std::optional<std::string>, std::string> optional_text(const Request& r, std::string_view key) {
  return argread::optional_text(source_of(r), key);
}

telmi::expected<std::optional<double>, std::string> optional_number(const Request& r, std::string_view key) {
  return argread::optional_number(source_of(r), key);
}

telmi::expected<std::optional<float>, std::string> optional_float(const Request& r, std::string_view key) {
  return argread::optional_float(source_of(r), key);
}

telmi::expected<std::optional<std::uint64_t>, std::string> optional_u64(const Request& r, std::string_view key) {
  return argread::optional_u64(source_of(r), key);
}

telmi::expected<WindowRef, std::string> calling_window(const Request& r) {
  // Every window holds exactly one webview and both handles share the window's core, so the
  // webview is a window's single webview exactly while that core is alive.
  const auto core = r.webview.core().lock();
  if (!core || !core->alive) return telmi::unexpected(std::string(detail::kWindowGone));
  return WindowRef{r.webview.core()};
}

}  // namespace shell::args
