// The shell's shared state behind the App handle. Members marked "main thread" are touched
// only there; the others are guarded as noted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "ipc/invoke_key.h"
#include "roads/receive_buffer.h"
#include "shell/app.h"
#include "shell/core_module.h"
#include "shell/gobject.h"

namespace shell::detail {

struct WindowCore;

struct NativeListener {
  std::string event;
  std::function<void(const Json&)> fn;
};

struct AppCore : std::enable_shared_from_this<AppCore> {
  AppCore(config::AppContext context_in, CommandHandler handler_in, SetupHook setup_in, ipc::InvokeKey key_in)
      : context(std::move(context_in)), handler(std::move(handler_in)), setup(std::move(setup_in)),
        key(std::move(key_in)) {}

  App handle() { return App{shared_from_this()}; }

  const config::AppContext context;
  CommandHandler handler;
  SetupHook setup;
  const ipc::InvokeKey key;
  std::vector<NamedModule> modules;  // fixed once built

  // Admission looks the tables up under this lock and releases it before any command runs.
  std::mutex permissions_lock;

  // The windows by label, in the order they were built.
  mutable std::mutex windows_lock;
  std::vector<std::shared_ptr<WindowCore>> windows;

  std::mutex states_lock;
  std::map<std::type_index, std::shared_ptr<void>> states;

  std::mutex native_listeners_lock;
  std::map<std::uint64_t, NativeListener> native_listeners;
  std::atomic<std::uint64_t> next_native_listener{1};

  std::atomic<bool> loop_running{false};
  std::atomic<bool> exit_requested{false};
  std::atomic<int> exit_code{0};

  // Main thread.
  GRef<GtkApplication> gtk_app;
  GRef<WebKitWebContext> web_context;  // made with the first window
  GRef<GdkPixbuf> default_icon;
  std::string page_api_script;  // the global API scripts, each handed the invoke key
  std::string message_world_script;  // the message road's end in its own world, handed the key too
  ReceiveBuffer receive_buffer;
  bool setup_done = false;

  std::shared_ptr<WindowCore> find_window(std::string_view label) const;
  std::vector<std::shared_ptr<WindowCore>> window_list() const;
};

}  // namespace shell::detail
