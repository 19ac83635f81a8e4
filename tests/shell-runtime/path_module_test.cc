// The path module as the shell calls it: command after "|", the request, the application.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app_core.h"
#include "roads/responder_state.h"
#include "scoped_env.h"
#include "shell/core_module.h"
#include "shell/main_thread.h"

namespace {

// Calls the module's handler directly, without a webview or a running loop, and records whether it
// took the command and what it answered.
class PathModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers are delivered through the main thread; here that is the test's own thread.
    shell::mark_main_thread();
    config::AppContext context;
    // The identifier becomes the last part of the application directories, as in the `app_config`
    // result below.
    context.settings.identifier = "io.telmi.desktop.marovi";
    core_ = std::make_shared<shell::detail::AppCore>(std::move(context), nullptr, nullptr,
                                                     shell::ipc::InvokeKey::from_bytes({}));
  }

  struct Outcome {
    bool handled = false;
    std::optional<shell::ipc::Answer> answer;
  };

  // The request carries the full name with the `plugin:path|` prefix, while the handler also gets
  // the bare command. Handlers choose by the bare name; error texts show the full one.
  Outcome call(const std::string& command, const char* body) {
    Outcome outcome;
    auto state = std::make_shared<shell::Responder::State>();
    // Writes into a local variable, so the answer must arrive before `call` returns. That holds
    // because the test thread is marked as the main thread.
    state->deliver = [&outcome](const shell::ipc::Answer& answer) { outcome.answer = answer; };
    shell::Request request{"plugin:path|" + command, shell::Json::parse(body), shell::WebviewRef{}, {},
                           shell::Responder{state}};
    outcome.handled = module_.handler(command, request, shell::App{core_});
    // This also fills `outcome.answer`, so for a command that was not taken only `handled` tells
    // the truth.
    if (!outcome.handled) std::move(request.responder).resolve(nullptr);  // leave no answer pending
    return outcome;
  }

  telmi::testing::ScopedEnv env_;
  shell::NamedModule module_ = shell::path_module();
  std::shared_ptr<shell::detail::AppCore> core_;
};

TEST_F(PathModule, AnswersEachCommandThroughTheResponder) {
  // Fixes the configuration directory, so the `resolve_directory` results do not depend on the
  // user who runs the test.
  env_.set("XDG_CONFIG_HOME", "/xdg/config");
  struct Case {
    const char* command;
    const char* body;
    shell::ipc::Answer expected;
  };
  // A plain `Json` is an expected success, and `unexpected` an expected error text. The number 14
  // names the same directory as "app_config", and the optional `path` is appended to it. A null
  // `ext` works as if it were left out, so `b.txt` keeps its suffix.
  const Case cases[] = {
      {"normalize", R"({"path": "/a/./b/../c"})", shell::Json("/a/c")},
      {"join", R"({"paths": ["a", "b", "../c"]})", shell::Json("a/c")},
      {"resolve", R"({"paths": ["/root", "x"]})", shell::Json("/root/x")},
      {"dirname", R"({"path": "/a/b.txt"})", shell::Json("/a")},
      {"extname", R"({"path": "/a/b.txt"})", shell::Json(".txt")},
      {"basename", R"({"path": "/a/b.txt", "ext": ".txt"})", shell::Json("b")},
      {"basename", R"({"path": "/a/b.txt", "ext": null})", shell::Json("b.txt")},
      {"is_absolute", R"({"path": "relative"})", shell::Json(false)},
      {"resolve_directory", R"({"directory": "app_config"})", shell::Json("/xdg/config/io.telmi.desktop.marovi")},
      {"resolve_directory", R"({"directory": 14, "path": "settings.json"})",
       shell::Json("/xdg/config/io.telmi.desktop.marovi/settings.json")},
      {"resolve_directory", R"({"directory": "nowhere"})",
       telmi::unexpected(std::string(
           R"(invalid args `directory` for command `plugin:path|resolve_directory`: unknown directory string "nowhere")"))},
      {"resolve_directory", R"({})",
       telmi::unexpected(std::string("invalid args `directory` for command `plugin:path|resolve_directory`: "
                                     "command plugin:path|resolve_directory missing required key directory"))},
      {"join", R"({"paths": "a"})",
       telmi::unexpected(std::string(
           R"(invalid args `paths` for command `plugin:path|join`: invalid type: string "a", expected a sequence)"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body);
    const auto outcome = call(c.command, c.body);
    // A command with bad arguments still counts as handled: the module answers it with an error
    // instead of passing it on.
    EXPECT_TRUE(outcome.handled);
    ASSERT_TRUE(outcome.answer.has_value()) << "no answer delivered";
    EXPECT_EQ(*outcome.answer, c.expected);
  }
}

// Command names must match exactly. `Join` differs in one capital and `resolve_directory ` in a
// trailing space, and both are left alone just like names the module does not know.
TEST_F(PathModule, LeavesOtherCommandsToTheShell) {
  for (const char* command : {"sep", "delimiter", "Join", "resolve_directory "}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(call(command, "{}").handled);
  }
}

}  // namespace
