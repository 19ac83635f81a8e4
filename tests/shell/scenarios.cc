// Whole-shell scenarios in real windows and webviews, one per process (the shell's loop ends
// the process). Each prints what it checked and exits 0 when everything held.
//   xvfb-run -a shell_scenarios NAME
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "local_pages.h"
#include "shell/app.h"
#include "shell/main_thread.h"
#include "shell/tasks.h"

namespace {

using shell::App;
using shell::Json;

// Counts failed checks. Scenarios check from the main thread as well as from workers of their own,
// so the count is atomic.
std::atomic<int> g_failures{0};

// A failed check is counted and the scenario goes on, so one run shows more than the first
// failure. The line is flushed at once, because the process ends inside the shell's loop and
// buffered text could be lost with it.
void check(bool ok, const std::string& what) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << std::endl;
  if (!ok) ++g_failures;
}

// The status is 0 or 1 and not the count itself: an exit status keeps eight bits, so 256 failures
// would read as success. The count is read at the call, so a scenario makes its last check before
// it.
void finish(const App& app) { app.request_exit(g_failures == 0 ? 0 : 1); }

// The title is copied from spec.label and not from the parameter, which has been moved from by
// then.
shell::WindowSpec spec_for(std::string label, std::string page) {
  shell::WindowSpec spec;
  spec.label = std::move(label);
  spec.content = shell::LocalPage{std::move(page)};
  spec.title = spec.label;
  return spec;
}

// The page reports with the event "report"; the scenario hears it natively.
constexpr const char* kReporter = R"(
<script>
const report = (what) => window.__TELMI__.event.emit("report", what);
</script>)";

// Each report is an object whose key tells what happened: loaded, settled, frame, ready, version,
// asked or late. A scenario's listener picks its step by that key and ignores the rest. The
// reporter stands ahead of a page's own script, which calls report while the page is still being
// read.
config::LocalContent pages() {
  const std::string head = std::string("<!doctype html><meta charset=utf-8>") + kReporter;
  return shell::testing::local_pages({
      {"/index.html", head + "<p>plain page</p><script>report({loaded: location.href});</script>"},
      {"/second.html", head + "<p>second</p><script>report({loaded: location.href});</script>"},
      // Calls without the key, on both roads: neither may be answered. The page's own scripts
      // do not even find the message handler; the scenario posts to it from the shell's world.
      {"/nokey.html", head + R"(<script>
        let settled = {};
        fetch("ipc://localhost/invoke", {method: "POST", body: "{}",
              headers: {"Content-Type": "application/json", "Telmi-Command": "plugin%3Aapp%7Cversion",
                        "Telmi-Invoke-Key": "00000000000000000000000000000000"}})
          .then(r => r.text()).then(t => settled.scheme = "answer " + t, e => settled.scheme = "failed");
        const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
        if (channel) {
          channel.postMessage({cmd: "plugin:app|version", kind: "application/json", payload: "{}"})
            .then(v => settled.message = "answer " + JSON.stringify(v), e => settled.message = "rejected " + e);
        } else {
          settled.message = "no channel";
        }
        setTimeout(() => report({settled}), 1500);
      </script>)"},
      // A frame of another origin: it must find neither the API nor a way to borrow the top page's.
      {"/frames.html", head + R"(<script>
        window.addEventListener("message", (e) => report({frame: e.data}));
      </script>
      <iframe sandbox="allow-scripts" srcdoc="<script>
        let seen = {api: typeof window.__TELMI__};
        try { seen.top = typeof window.top.__TELMI__; } catch (e) { seen.top = 'blocked'; }
        const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
        const post = channel ? channel.postMessage({cmd: 'plugin:app|version', key: '', kind: 'application/json', payload: '{}'})
                             : Promise.reject('no channel');
        let done = false;
        post.then(v => { done = true; parent.postMessage({...seen, channel: 'answered'}, '*'); },
                  e => { done = true; parent.postMessage({...seen, channel: 'rejected'}, '*'); });
        setTimeout(() => { if (!done) parent.postMessage({...seen, channel: 'no answer'}, '*'); }, 1000);
      </script>"></iframe>)"},
      // Only the message road: the policy forbids the scheme. The call waits for the scenario.
      {"/message-only.html", std::string("<!doctype html><meta charset=utf-8>"
                                         "<meta http-equiv=Content-Security-Policy content=\"connect-src 'self'\">") +
                                 kReporter + R"(<script>
        window.callVersion = () => window.__TELMI__.core.invoke("plugin:app|version", {}).then(
            v => report({version: {ok: true, value: v}}), e => report({version: {ok: false, value: String(e)}}));
        report({ready: true});
      </script>)"},
      // Asks for an answer that arrives only after the page has gone.
      {"/late.html", head + R"(<script>
        window.__TELMI__.core.invoke("telmi_app_ready", {}).then(v => report({late: v}));
        report({asked: true});
      </script>)"},
  });
}

// Window operations from a worker thread and from the main thread.
void worker_ops(const App& app) {
  // A hidden window keeps the loop running once the main window has closed.
  shell::WindowSpec keeper = spec_for("private-keeper", "second.html");
  keeper.visible = false;
  check(app.build_window(std::move(keeper)).has_value(), "a hidden window is built");
  auto built = app.build_window(spec_for("main", "index.html"));
  check(built.has_value(), "the main window is built");
  // The label is still taken, as the first main window is open. The error text is read only once
  // the result is known to hold one, here and in the printed message.
  auto duplicate = app.build_window(spec_for("main", "index.html"));
  check(!duplicate && duplicate.error() == "a window with the label `main` already exists",
        "a second window labelled main is refused: " + (duplicate ? std::string("built") : duplicate.error()));
  auto bad = app.build_window(spec_for("bad label", "index.html"));
  check(!bad, "a label with a blank is refused");

  // Shared, because the event listener and the detached worker both go on using them after this
  // function has returned.
  auto focused = std::make_shared<std::atomic<int>>(0);
  auto destroyed = std::make_shared<std::atomic<bool>>(false);
  (void)built->on_event([focused, destroyed](shell::WindowEvent event) {
    if (event == shell::WindowEvent::Focused) ++*focused;
    if (event == shell::WindowEvent::Destroyed) *destroyed = true;
  });

  // The main thread clears the data too, keeping its loop turning while it waits.
  check(built->webview().clear_all_website_data().has_value(), "clearing website data on the main thread");

  // A copy for the worker: built is a local and is gone when this function returns.
  shell::WindowRef window = *built;
  // The worker is detached and not joined. Its window operations need the main thread, so a main
  // thread waiting here for the worker could leave both waiting for each other.
  std::thread([app, window, focused, destroyed] {
    check(!shell::on_main_thread(), "the worker is not the main thread");
    check(window.set_fullscreen(false).has_value(), "leave fullscreen from a worker");
    check(window.unmaximize().has_value(), "unmaximize from a worker");
    // The size may be a fraction; the negative width further down must come back as an error
    // instead.
    check(window.set_size(900.4, 700).has_value(), "set the size from a worker");
    check(window.center().has_value(), "centre from a worker");
    check(!window.set_size(-1, 10).has_value(), "a negative size is refused");
    check(window.set_decorations(false).has_value() && window.set_decorations(true).has_value(), "decorations");
    check(window.show().has_value(), "show from a worker");
    check(window.set_focus().has_value(), "focus from a worker");
    check(window.maximize().has_value() && window.unmaximize().has_value(), "maximize and back");

    // The spec named the page as index.html; the webview reports it in full, under the local
    // content origin.
    auto url = window.webview().current_url();
    check(url && url->href() == "telmi-local://localhost/index.html",
          "current address: " + (url ? std::string(url->href()) : url.error()));
    // The flag is read to the right of &&, so only after the call has returned: it is true only if
    // the task has already run by then and was given a view. It is shared so that a task running
    // late would still write to live memory.
    auto seen = std::make_shared<std::atomic<bool>>(false);
    check(window.webview().with_platform_webview([seen](WebKitWebView* view) { *seen = view != nullptr; }).has_value() &&
              *seen,
          "a task with the platform webview runs and is waited for");
    check(window.webview().clear_all_website_data().has_value(), "clearing website data from a worker");

    auto by_label = app.window("main");
    check(by_label && by_label->label() == "main", "lookup by label");
    check(!app.window("nothing"), "lookup of an unknown label");
    check(app.emit_all("bad name!", nullptr).has_value() == false, "an event name with a blank is refused");

    check(window.close().has_value(), "close from a worker");
    // The window may go some time after close returns, so the worker polls: at most 100 rounds of
    // 20 ms, about two seconds, and it stops as soon as the window is gone.
    for (int i = 0; i < 100 && window.alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    check(!window.alive() && *destroyed, "the window is gone and its listener heard it");
    // From here the references outlive their window, and each operation must answer with an error.
    // The hidden window is still open, so the process stays up for these checks until finish ends
    // it.
    auto after = window.show();
    check(!after && after.error() == "the window no longer exists", "an operation on a closed window answers");
    check(!window.webview().current_url(), "a closed webview has no address");
    check(!window.webview().clear_all_website_data(), "a closed webview has no data to clear");
    finish(app);
  }).detach();
}

// Closes the main window first and the other one after it. Nothing here calls finish: the second
// close leaves no window open to keep the loop running.
void last_window(const App& app) {
  auto main_window = app.build_window(spec_for("main", "index.html"));
  auto second = app.build_window(spec_for("private-second", "second.html"));
  check(main_window && second, "two windows are built");
  std::thread([main_window = *main_window, second = *second] {
    // Gives both windows time to come up before the first close.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)main_window.close();
    // Time for the close to take effect. If the end of the main window took the other one with it,
    // alive would be false by the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    check(second.alive(), "the second window outlives the main window");
    (void)second.close();
  }).detach();
}

// The page tries both roads without the key and reports after 1.5 seconds how each one settled.
// The listener then makes a keyless call of its own from the shell's script world. It is
// registered before the window is built, so the page's report cannot come too early for it.
void no_key(const App& app) {
  app.listen_native("report", [app](const Json& what) {
    if (!what.contains("settled")) return;
    const Json& settled = what["settled"];
    // The key is absent when the fetch had not settled by the time of the report, which counts as
    // no answer just like "failed". Only a text that starts with "answer" fails the check.
    check(!settled.contains("scheme") || settled["scheme"] == "failed",
          "no answer on the scheme road: " + settled.dump());
    check(settled["message"] == "no channel", "the page finds no message handler: " + settled.dump());
    // The shell's own world does find it; a call there without the key is dropped too.
    auto window = app.window("main");
    if (window) {
      (void)window->webview().with_platform_webview([](WebKitWebView* view) {
        static constexpr char kKeyless[] =
            "window.webkit.messageHandlers.ipc.postMessage({cmd: 'plugin:app|version', kind: 'application/json', "
            "payload: '{}'}); true";
        // The length -1 means the script ends at its NUL, and "telmi-ipc" names the script world
        // it runs in. No callback is given, so the result is not collected; the closing true makes
        // that result a plain value and not the promise of postMessage.
        webkit_web_view_evaluate_javascript(view, kKeyless, -1, "telmi-ipc", nullptr, nullptr, nullptr, nullptr);
      });
    }
    // The wait is on a worker so that the main thread stays free to handle the keyless call before
    // the process ends.
    std::thread([app] {
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      finish(app);
    }).detach();
  });
  check(app.build_window(spec_for("main", "nokey.html")).has_value(), "window built");
}

// Arguments that hold a NUL and more text after the JSON are not JSON on the message road
// either. Only the shell's own world reaches the handler, so the scenario puts itself there,
// between the page API's half and the handler, and makes one call's arguments such a JSON text
// (the page API would have sent the empty object as its members, not as JSON text).
void nul_payload(const App& app) {
  // Two reports drive this scenario. On "ready" the handler is wrapped and the page is told to
  // make its call; on "version" the outcome is checked. The page does not call by itself, so the
  // wrapper can be in place first.
  app.listen_native("report", [app](const Json& what) {
    if (what.contains("ready")) {
      auto window = app.window("main");
      if (!window) return;
      (void)window->webview().with_platform_webview([](WebKitWebView* view) {
        static constexpr char kSwap[] = R"(
          const handler = window.webkit.messageHandlers.ipc, post = handler.postMessage.bind(handler);
          handler.postMessage = (message) => {
            if (message.cmd === "plugin:app|version") {
              message.kind = "application/json";
              message.payload = '{"text":"x"}\u0000garbage';
            }
            return post(message);
          };
          true)";
        // The wrapper goes into the "telmi-ipc" world, where the handler is found. The call after
        // it runs with a null world name, which is the page's own world, where callVersion is
        // defined. Swapped around, the call could leave with its arguments unchanged.
        webkit_web_view_evaluate_javascript(view, kSwap, -1, "telmi-ipc", nullptr, nullptr, nullptr, nullptr);
        webkit_web_view_evaluate_javascript(view, "window.callVersion(); true", -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
      });
    }
    if (!what.contains("version")) return;
    // Compares the whole object, so the refusal and its exact text must both match.
    check(what["version"] == Json{{"ok", false}, {"value", "invalid IPC call: the arguments are not valid JSON"}},
          "a payload with a NUL inside is not JSON: " + what.dump());
    finish(app);
  });
  check(app.build_window(spec_for("main", "message-only.html")).has_value(), "window built");
}

// The frame sends its findings to the top page with postMessage, and the top page passes them on
// under the key "frame". The frame gives up on its call after one second, so a report comes even
// if the call never settles.
void frames(const App& app) {
  app.listen_native("report", [app](const Json& what) {
    if (!what.contains("frame")) return;
    const Json& frame = what["frame"];
    check(frame["api"] == "undefined", "the frame has no API: " + frame.dump());
    // The sandbox does not allow the same origin, so reading a property of the top window throws,
    // and the frame reports "blocked". "undefined" would mean that the read worked but found
    // nothing, which is fine too.
    check(frame["top"] == "blocked" || frame["top"] == "undefined", "the frame cannot reach the top page's API");
    // Both "rejected" and "no answer" pass.
    check(frame["channel"] != "answered", "the frame's own call is not answered");
    finish(app);
  });
  check(app.build_window(spec_for("main", "frames.html")).has_value(), "window built");
}

// The handler keeps the responder and answers after the page has navigated away.
std::shared_ptr<std::optional<shell::Responder>> g_kept = std::make_shared<std::optional<shell::Responder>>();

// The steps hang on each other: late.html makes a call, the request hook in main keeps its
// responder in g_kept, "asked" starts the navigation, and "loaded" from the second page lets the
// worker answer the old call.
void late_answer(const App& app) {
  auto window = app.build_window(spec_for("main", "late.html"));
  check(window.has_value(), "window built");
  app.listen_native("report", [app, window = *window](const Json& what) {
    // Only late.html sends this key, and only once its call is answered, so its mere arrival is a
    // failure.
    if (what.contains("late")) check(false, "the new page received the old page's answer");
    if (what.contains("asked")) {
      (void)window.webview().navigate(*weburl::parse("telmi-local://localhost/second.html"));
    }
    // The second page's own report shows that the old page has been replaced; answering earlier
    // would test an ordinary reply.
    if (what.contains("loaded") && what["loaded"] == "telmi-local://localhost/second.html") {
      std::thread([app] {
        check(g_kept->has_value(), "the handler kept the responder");
        // Resolving uses the responder up: it is called as an rvalue, and g_kept still has a value
        // afterwards, but a spent one.
        if (g_kept->has_value()) std::move(**g_kept).resolve("too late");
        // Leaves time for a stray answer to show up as a "late" report before the process ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        finish(app);
      }).detach();
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "";
  // Static, so the setup hook below can use the map without capturing it. The entry for
  // setup_failure does nothing: it lets the name pass the lookup, and the hook deals with it
  // before the map is used.
  static const std::map<std::string, std::function<void(const App&)>> scenarios = {
      {"worker_ops", worker_ops}, {"last_window", last_window}, {"no_key", no_key},
      {"frames", frames},         {"late_answer", late_answer}, {"nul_payload", nul_payload},
      {"setup_failure", [](const App&) {}},
  };
  // An unknown name exits with 2, which keeps it apart from the 1 of a failed check.
  if (!scenarios.contains(name)) {
    std::cerr << "unknown scenario\n";
    return 2;
  }
  auto shell = shell::Shell::build(
      config::build_app_context(pages()),
      [](shell::Request& request, const App&) {
        // Claims just the one command that late.html sends. Its responder is moved out and the
        // hook returns true without answering, so the call stays open until late_answer resolves
        // it.
        if (request.command != "telmi_app_ready") return false;
        *g_kept = std::move(request.responder);
        return true;
      },
      [name](const App& app) -> telmi::expected<void, std::string> {
        // Fails on purpose before a window is built, to take the shell through its error path.
        if (name == "setup_failure") return telmi::unexpected(std::string("the main window cannot be built"));
        // at cannot throw here, as the name was looked up before the shell was built.
        scenarios.at(name)(app);
        return {};
      });
  // The next line uses the shell, so this relies on abnormal_end not returning.
  if (!shell) shell::abnormal_end("error while running telmi desktop shell: " + shell.error());
  shell->run();
}
