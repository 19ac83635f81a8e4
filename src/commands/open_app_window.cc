// A second instance of the application on another https address of the panel's host.
#include <glib.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "commands.h"
#include "telmi/os_error.h"
#include "startup/panel_address.h"

extern char** environ;

namespace telmi {
namespace {

telmi::expected<std::string, std::string> own_executable() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) return telmi::unexpected(os_error_text(errno));
  path.resize(static_cast<std::size_t>(n));
  return path;
}

void reap_child(GPid pid, gint, gpointer) noexcept { g_spawn_close_pid(pid); }

// Starts the program with one argument and the application's own streams, environment and
// working directory. The child is never waited on by the caller; the main loop only collects
// its exit status, so no zombie is left behind.
telmi::expected<void, std::string> start_instance(const std::string& program, const std::string& argument) {
  std::string argv0 = program;
  std::string argv1 = argument;
  char* argv[] = {argv0.data(), argv1.data(), nullptr};
  pid_t pid = 0;
  if (const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); rc != 0) {
    return telmi::unexpected(os_error_text(rc));
  }
  g_child_watch_add(pid, &reap_child, nullptr);
  return {};
}

}  // namespace

void telmi_open_app_window(Request& request, const App&) {
  auto answer = [&](telmi::expected<void, std::string> outcome) {
    if (outcome) {
      std::move(request.responder).resolve(nullptr);
    } else {
      std::move(request.responder).reject(std::move(outcome).error());
    }
  };
  auto url_text = shell::args::required_text(request, "url");
  if (!url_text) return answer(telmi::unexpected(std::move(url_text).error()));
  const auto& builtin = builtin_start_url();
  if (!builtin) return answer(telmi::unexpected(std::string("telmi_open_app_window: no panel address")));
  const auto url = weburl::parse(*url_text);
  if (!url) return answer(telmi::unexpected(std::string("bad address")));
  if (!is_https_on_panel_host(*url, *builtin)) return answer(telmi::unexpected(std::string("foreign host refused")));
  auto program = own_executable();
  if (!program) return answer(telmi::unexpected(std::move(program).error()));
  answer(start_instance(*program, std::string(url->href())));
}

}  // namespace telmi
