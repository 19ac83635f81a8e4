// Tries the shell by hand: opens a window on a test page that calls a sample of commands over
// one IPC road and prints what the page reports.
//   xvfb-run -a shell_demo [scheme|message|both]
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_context.h"
#include "shell/app.h"

namespace {

std::vector<std::vector<std::uint8_t>> g_pages;  // the compressed pages live for the process

config::LocalContent::Entry page(const std::string& path, const std::string& file) {
  std::ifstream in(std::string(TELMI_DEMO_DIR) + "/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string raw = text.str();
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(raw.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, raw.size(),
                        reinterpret_cast<const std::uint8_t*>(raw.data()), &size, out.data());
  out.resize(size);
  g_pages.push_back(std::move(out));
  return {path, g_pages.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string road = argc > 1 ? argv[1] : "both";
  g_pages.reserve(3);
  config::LocalContent content({page("/index.html", "scheme.html"), page("/message.html", "message.html"),
                                page("/demo.js", "demo.js")});
  auto shell = shell::Shell::build(
      config::build_app_context(std::move(content)),
      [](shell::Request& request, const shell::App&) {
        if (request.command != "telmi_app_ready" && request.command != "tts_speak") return false;
        const bool bytes = std::holds_alternative<std::vector<std::uint8_t>>(request.body);
        std::move(request.responder).resolve(request.command + (bytes ? " got bytes" : " got json"));
        return true;
      },
      [road](const shell::App& app) -> telmi::expected<void, std::string> {
        auto remaining = std::make_shared<int>(road == "both" ? 2 : 1);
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
          spec.label = road == "both" ? "private-demo" : "main";
          spec.content = shell::LocalPage{"message.html"};
          spec.title = "message";
          auto built = app.build_window(std::move(spec));
          if (!built) return telmi::unexpected(built.error());
        }
        return {};
      });
  if (!shell) shell::abnormal_end("error while running telmi desktop shell: " + shell.error());
  shell->run();
}
