#include "commands/own_page.h"

#include "commands.h"

namespace telmi {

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
