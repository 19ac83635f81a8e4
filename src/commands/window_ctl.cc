// telmi_window_ctl: the calling window's size, fullscreen, maximized state, frame, front, close.
#include "commands.h"
#include "commands/window_rules.h"

namespace telmi {
namespace {

using shell::Status;

Status resize(const shell::WindowRef& window, std::optional<double> width, std::optional<double> height) {
  const double w = bounded_size(width, kResizeWidth);
  const double h = bounded_size(height, kResizeHeight);
  // Leaving fullscreen and the maximized state only prepares the resize; their outcome does not
  // decide the answer, nor does the centring after it.
  (void)window.set_fullscreen(false);
  (void)window.unmaximize();
  if (auto sized = window.set_size(w, h); !sized) return sized;
  (void)window.center();
  return {};
}

Status bring_to_front(const shell::WindowRef& window) {
  (void)window.show();
  return window.set_focus();
}

std::optional<Status> run_op(std::string_view op, const shell::WindowRef& window, std::optional<double> width,
                             std::optional<double> height) {
  if (op == "size") return resize(window, width, height);
  if (op == "fullscreen") return window.set_fullscreen(true);
  if (op == "maximize") return window.maximize();
  if (op == "framed") return window.set_decorations(true);
  if (op == "frameless") return window.set_decorations(false);
  if (op == "close") return window.close();
  if (op == "front") return bring_to_front(window);
  return std::nullopt;
}

}  // namespace

void telmi_window_ctl(Request& request, const App&) {
  auto reject = [&](std::string text) { std::move(request.responder).reject(std::move(text)); };
  auto window = shell::args::calling_window(request);
  if (!window) return reject(std::move(window).error());
  auto op = shell::args::required_text(request, "op");
  if (!op) return reject(std::move(op).error());
  // Both sizes are taken for every op, so a mistyped one fails the call whatever it asks.
  auto width = shell::args::optional_number(request, "width");
  if (!width) return reject(std::move(width).error());
  auto height = shell::args::optional_number(request, "height");
  if (!height) return reject(std::move(height).error());

  auto outcome = run_op(*op, *window, *width, *height);
  if (!outcome) return reject("telmi_window_ctl: unknown op");
  if (!*outcome) return reject(std::move(*outcome).error());
  std::move(request.responder).resolve(nullptr);
}

}  // namespace telmi
