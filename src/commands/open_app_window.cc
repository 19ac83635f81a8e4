// A second instance of the application on another https address of the panel's host.
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "child_process.h"
#include "commands.h"
#include "telmi/os_error.h"
#include "startup/panel_address.h"

namespace telmi {
namespace {

telmi::expected<std::string, std::string> own_executable() {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) return telmi::unexpected(os_error_text(errno));
  path.resize(static_cast<std::size_t>(n));
  return path;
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
  // With the application's own streams, environment and working directory; reaped when it ends.
  auto started = start_detached({{std::move(*program), std::string(url->href())}, OutputStreams::Inherited});
  if (!started) return answer(telmi::unexpected(os_error_text(started.error())));
  answer({});
}

}  // namespace telmi
