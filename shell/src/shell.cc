// Building the shell and running its loop.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "app_core.h"
#include "embedded/message_world_script.h"
#include "roads/roads.h"
#include "core_modules.h"
#include "window/events.h"
#include "ipc/answer.h"
#include "shell/main_thread.h"

namespace shell {

namespace {

// Each script is a function expression called with the invoke key and one more argument; the
// key reaches it only as a JSON literal.
std::string call_with_key(std::string_view script, const ipc::InvokeKey& key, const Json& second) {
  // The newline before the closing parenthesis ends a line comment on the script's last line,
  // which would otherwise swallow the call.
  return "(" + std::string(script) + "\n)(" + ipc::json_text(Json(key.text())) + "," + ipc::json_text(second) + ");\n";
}

// Puts one call per global script into a single text, in list order, each with the same key and
// options; without scripts the text is empty.
std::string compose_page_api(const config::AppContext& context, const ipc::InvokeKey& key) {
  const Json options{{"freezePrototype", context.settings.freeze_prototype}};
  std::string composed;
  for (const std::string& script : context.global_api_scripts) composed += call_with_key(script, key, options);
  return composed;
}

void on_activate(GApplication*, gpointer data) noexcept {
  auto& app = *static_cast<detail::AppCore*>(data);
  if (app.setup_done) return;
  // Set before the hook runs, because GApplication can emit "activate" again, for instance when a
  // second launch reaches this instance; the hook must run once.
  app.setup_done = true;
  if (!app.setup) return;
  telmi::expected<void, std::string> outcome;
  // An exception must not unwind into GLib's C code, and this function is noexcept, so whatever
  // the hook throws becomes an error like a returned one.
  try {
    outcome = app.setup(app.handle());
  } catch (const std::exception& e) {
    outcome = telmi::unexpected(std::string(e.what()));
  } catch (...) {
    outcome = telmi::unexpected(std::string("unknown error"));
  }
  if (!outcome) abnormal_end("Failed to setup app: error encountered during setup hook: " + outcome.error());
}

// GApplication emits "startup" before the first "activate", so the setup hook already finds
// loop_running set.
void on_startup(GApplication*, gpointer data) noexcept {
  static_cast<detail::AppCore*>(data)->loop_running = true;
}

}  // namespace

[[noreturn]] void abnormal_end(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

Shell::Shell(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}
Shell::Shell(Shell&&) noexcept = default;
Shell::~Shell() = default;

telmi::expected<Shell, std::string> Shell::build(config::AppContext context, CommandHandler handler,
                                                 SetupHook setup) {
  mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) abnormal_end("Failed to initialize GTK: cannot open the display");

  auto key = ipc::InvokeKey::generate();
  if (!key) return telmi::unexpected(std::move(key).error());

  const bool with_id = context.settings.use_gtk_app_id;
  // Copied because `context` is moved into the core below while the identifier is still needed for
  // the application.
  const std::string identifier = context.settings.identifier;
  // GApplication demands a certain form, with at least one dot: "notes" is refused,
  // "org.example.notes" passes. Without use_gtk_app_id the identifier is not checked here.
  if (with_id && !g_application_id_is_valid(identifier.c_str())) {
    return telmi::unexpected("invalid application id `" + identifier + "`");
  }
  auto core = std::make_shared<detail::AppCore>(std::move(context), std::move(handler), std::move(setup),
                                                std::move(*key));
  // With an id, a second launch activates the running instance; without one, each launch is an
  // instance of its own.
  core->gtk_app = GRef<GtkApplication>::adopt(
      gtk_application_new(with_id ? identifier.c_str() : nullptr, with_id ? G_APPLICATION_DEFAULT_FLAGS
                                                                          : G_APPLICATION_NON_UNIQUE));
  if (!core->gtk_app) return telmi::unexpected(std::string("cannot create the GTK application"));
  core->context.local_content.setup();
  // From here on the core's own context and key are used, since the local ones have been moved
  // from.
  core->page_api_script = compose_page_api(core->context, core->key);
  core->message_world_script = call_with_key(embedded::message_world_script(), core->key, Json(detail::kMessageChannel));
  core->modules = detail::core_modules();

  // The handlers get a plain pointer that holds no reference, so the core has to stay alive while
  // the application can still emit signals.
  g_signal_connect(core->gtk_app.get(), "startup", G_CALLBACK(on_startup), core.get());
  g_signal_connect(core->gtk_app.get(), "activate", G_CALLBACK(on_activate), core.get());
  return Shell{std::move(core)};
}

void Shell::run() {
  // The thread that runs the loop counts as the main one from now on, whichever thread called
  // build().
  mark_main_thread();
  detail::AppCore& app = *core_;
  const int status = g_application_run(G_APPLICATION(app.gtk_app.get()), 0, nullptr);
  // Cleared before the cleanup, so that a call from another thread that checks it is refused
  // instead of waiting for a loop that no longer turns.
  app.loop_running = false;
  // The code of a requested exit wins over the status the loop returned.
  const int code = app.exit_requested ? app.exit_code.load() : status;
  app.handle().cleanup_before_exit();
  // Worker threads may still run: the process ends here without running static destructors
  // under their feet.
  std::_Exit(code);
}

}  // namespace shell
