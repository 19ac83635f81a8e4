/*
 * Builds each script as text, with the global assignments first, so that the globals are set
 * before any bridge code runs.
 */
#include "setup/init_script.h"

#include "setup/script_literal.h"

#include "embedded/desktop_bridge_script.h"

namespace telmi {

std::string_view bridge_text() { return embedded::desktop_bridge_script(); }

std::string main_window_init_script(std::string_view start_address, std::string_view boot_language) {
  std::string script = "window.__TL_PANEL_URL=";
  // The helper adds the surrounding quotes and escapes the content, so a quote inside the address
  // cannot end the string early.
  script += script_string_literal(start_address);
  script += ";\nwindow.__TL_BOOT_LANG=";
  script += script_string_literal(boot_language);
  script += ";\n";
  script += bridge_text();
  return script;
}

std::string panel_window_init_script(std::string_view panel_address) {
  std::string script = "window.__TL_PANEL_URL=";
  script += script_string_literal(panel_address);
  script += ";\n";
  script += bridge_text();
  return script;
}

}  // namespace telmi
