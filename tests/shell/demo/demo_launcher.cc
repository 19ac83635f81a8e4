// Tries the shell by hand: opens a window on a test page that calls a sample of commands over
// one IPC road and prints what the page reports.
//   xvfb-run -a shell_demo [scheme|message|both]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "local_pages.h"
#include "shell/app.h"

namespace {

// Reads in binary mode so the page gets the bytes unchanged. A file that can't be opened gives an
// empty string, not an error.
std::string file_text(const std::string& file) {
  std::ifstream in(std::string(TELMI_DEMO_DIR) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string road = argc > 1 ? argv[1] : "both";
  config::LocalContent content = shell::testing::local_pages({{"/index.html", file_text("scheme.html")},
                                                              {"/message.html", file_text("message.html")},
                                                              {"/demo.js", file_text("demo.js")}});
  auto shell = shell::Shell::build(
      config::build_app_context(std::move(content)),
      [](shell::Request& request, const shell::App&) {
        // Returning false leaves the request and its responder untouched; only these two commands
        // are answered here.
        if (request.command != "telmi_app_ready" && request.command != "tts_speak") return false;
        // The page can send bytes or JSON, and the answer names the kind that arrived, which shows
        // whether a road kept the body's type.
        const bool bytes = std::holds_alternative<std::vector<std::uint8_t>>(request.body);
        std::move(request.responder).resolve(request.command + (bytes ? " got bytes" : " got json"));
        return true;
      },
      [road](const shell::App& app) -> telmi::expected<void, std::string> {
        // Counts the reports still due, one for each window. With "both" it goes 2, 1, 0 and the
        // second report ends the program. It is shared because the listener runs after this setup
        // function has returned.
        auto remaining = std::make_shared<int>(road == "both" ? 2 : 1);
        // Registered before a window is built, so a page that reports early still finds its
        // listener.
        app.listen_native("demo-report", [app, remaining](const shell::Json& report) {
          std::cout << report.dump(2) << std::endl;
          if (--*remaining == 0) app.request_exit(0);
        });
        if (road != "message") {
          shell::WindowSpec spec;
          spec.label = "main";
          spec.content = shell::LocalPage{"index.html"};
          spec.title = "scheme";
          auto built = app.build_window(std::move(spec));
          if (!built) return telmi::unexpected(built.error());
        }
        if (road != "scheme") {
          shell::WindowSpec spec;
          // With both roads open "main" is already taken by the first window, so this one gets its
          // own label; alone it is "main" itself.
          spec.label = road == "both" ? "private-demo" : "main";
          spec.content = shell::LocalPage{"message.html"};
          spec.title = "message";
          auto built = app.build_window(std::move(spec));
          if (!built) return telmi::unexpected(built.error());
        }
        return {};
      });
  // An error returned by the setup function above, such as a window that could not be built, is
  // meant to surface here through the result of build.
  if (!shell) shell::abnormal_end("error while running telmi desktop shell: " + shell.error());
  shell->run();
}
