// Orlenda: the marovi panel of the Telmi platform as a desktop application.
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/app_context.h"
#include "dispatch/dispatch.h"
#include "setup/app_setup.h"
#include "shell/app.h"
#include "signin/modes.h"
#include "startup/context_thread.h"
#include "startup/environment.h"
#include "startup/localized_title.h"
#include "startup/start_address.h"

namespace {

// WebKitGTK's DMA-BUF renderer and accelerated compositing fail on many desktops; a value the
// user set, whatever it is, wins.
void prepare_webkit_switches() {
  for (const char* name : {"WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE"}) {
    if (std::getenv(name) == nullptr) telmi::set_env_to_one(name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<const char* const> command_line(argv, static_cast<std::size_t>(argc));
  switch (signin::command_line_mode(command_line)) {
    case signin::CommandLineMode::SigninState: return signin::run_signin_state_mode();
    case signin::CommandLineMode::Signout: return signin::run_signout_mode();
    case signin::CommandLineMode::None: break;
  }

  // Before any other thread exists, and so before the webview is created.
  prepare_webkit_switches();

  std::string start_address = telmi::start_address_from(
      command_line.size() > 1 ? std::optional<std::string_view>(command_line[1]) : std::nullopt);
  std::string title = telmi::localized_title();
  shell::SetupHook setup = [title = std::move(title), start_address = std::move(start_address)](
                               const shell::App& app) mutable {
    return telmi::app_setup(app, std::move(title), std::move(start_address));
  };

  config::AppContext context = telmi::build_app_context_on_own_thread(config::build_local_content());

  auto shell = shell::Shell::build(std::move(context), telmi::dispatch_command, std::move(setup));
  if (!shell) shell::abnormal_end("error while running telmi desktop shell: " + shell.error());
  shell->run();
}
