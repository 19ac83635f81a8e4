// telmi_open_window: front a window by its label, or open a panel window on the panel's host.
#include "commands.h"
#include "commands/window_rules.h"
#include "setup/init_script.h"
#include "startup/panel_address.h"

namespace telmi {

void telmi_open_window(Request& request, const App& app) {
  auto reject = [&](std::string text) { std::move(request.responder).reject(std::move(text)); };
  auto url_text = shell::args::required_text(request, "url");
  if (!url_text) return reject(std::move(url_text).error());
  auto width = shell::args::optional_number(request, "width");
  if (!width) return reject(std::move(width).error());
  auto height = shell::args::optional_number(request, "height");
  if (!height) return reject(std::move(height).error());
  auto label = shell::args::optional_text(request, "label");
  if (!label) return reject(std::move(label).error());
  auto title = shell::args::optional_text(request, "title");
  if (!title) return reject(std::move(title).error());

  const auto& builtin = builtin_start_url();
  if (!builtin) return reject("telmi_open_window: no panel address");
  auto url = weburl::parse(*url_text);
  if (!url) return reject("telmi_open_window: bad address");
  // Checked before the label: even fronting an open window needs an address on the panel's host.
  if (!is_https_on_panel_host(*url, *builtin)) return reject("telmi_open_window: foreign host refused");

  const std::string window_label = panel_window_label(*label);
  if (const auto existing = app.window(window_label)) {
    (void)existing->show();
    (void)existing->set_focus();
    return std::move(request.responder).resolve(nullptr);
  }

  shell::WindowSpec spec;
  spec.label = window_label;
  spec.content = std::move(*url);
  spec.title = default_panel_title(std::move(*title));
  spec.width = bounded_size(*width, kPanelWidth);
  spec.height = bounded_size(*height, kPanelHeight);
  spec.focused = true;
  spec.drag_drop_handling = true;
  // The launcher guard of a panel window leads back to the built-in start address, never to
  // the page-given address nor to the command-line one.
  spec.init_scripts.push_back(panel_window_init_script(builtin->href()));

  auto built = app.build_window(std::move(spec));
  if (!built) return reject(std::move(built).error());
  (void)built->set_focus();
  std::move(request.responder).resolve(nullptr);
}

}  // namespace telmi
