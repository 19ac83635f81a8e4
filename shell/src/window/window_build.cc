/*
 * Builds a window around one webview and keeps its WindowCore in step with the toolkit until the
 * window is destroyed. build_window runs the checks that can fail, prepares the scripts and the
 * message road, creates the webview and the window, connects the signals, lists the core in
 * app.windows and only then starts the load. The handlers get a raw core pointer: the list's
 * reference keeps it valid until on_destroy takes the core out and disconnects them. Load and
 * address signals maintain committed_address.
 */
#include "window/window_build.h"

#include <algorithm>
#include <cmath>

#include "window/drag_drop.h"
#include "ipc/caller.h"
#include "roads/roads.h"
#include "shell/main_thread.h"
#include "web_context.h"
#include "window/window_core.h"
#include "window/window_geometry.h"

namespace shell::detail {

namespace {

// world: nullptr for the page's own world.
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source, const char* world = nullptr) {
  WebKitUserScript* script =
      world == nullptr ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
                       : webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                          nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference, so this one is given up.
  webkit_user_script_unref(script);
}

GdkPixbuf* default_icon(AppCore& app) {
  // Made on first use and shared by later windows. A row takes 4 bytes per pixel, one for each of
  // red, green, blue and alpha.
  if (!app.default_icon) {
    const auto& icon = app.context.default_icon;
    // The pixels live in the AppContext for the life of the process.
    app.default_icon = GRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
        icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, config::Icon::kWidth, config::Icon::kHeight,
        4 * config::Icon::kWidth, nullptr, nullptr));
  }
  return app.default_icon.get();
}

WindowCore* core_from(gpointer data) { return static_cast<WindowCore*>(data); }

void on_destroy(GtkWidget*, gpointer data) noexcept {
  WindowCore& core = *core_from(data);
  // Keep the core alive through the clean-up: the list may hold its last reference.
  std::shared_ptr<WindowCore> keep;
  {
    // The lock covers only the list: the listeners called by notify below run without it and may
    // take it themselves.
    const std::lock_guard lock(core.app.windows_lock);
    auto& list = core.app.windows;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.get() == &core; });
    if (found != list.end()) {
      keep = *found;
      list.erase(found);
    }
  }
  core.alive = false;
  stop_drag_drop(core);
  // Has to come before event_listeners is cleared, or nobody would hear of it.
  core.notify(WindowEvent::Destroyed);
  core.event_listeners.clear();
  core.page_listeners.clear();
  core.dropped_calls.clear();
  // Matches by the data pointer, so it also removes the drag handlers. It must run before the
  // pointers are nulled, which is how other code sees that the window is gone.
  if (core.webview != nullptr) g_signal_handlers_disconnect_by_data(core.webview, &core);
  if (core.window != nullptr) g_signal_handlers_disconnect_by_data(core.window, &core);
  core.window = nullptr;
  core.webview = nullptr;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  core_from(data)->notify(WindowEvent::CloseRequested);
  // FALSE lets the toolkit go on to destroy the window, which leads to on_destroy; listeners
  // cannot stop the close here.
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  core_from(data)->notify(WindowEvent::Focused);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) noexcept {
  core_from(data)->notify(WindowEvent::Unfocused);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
  WindowCore& core = *core_from(data);
  // Stored first, because settle_pending_size reads it to see whether the window still fills the
  // screen.
  core.state = event->new_window_state;
  settle_pending_size(core, false);
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) noexcept {
  // Passing true marks a change of size: it settles a pending size even if the window manager
  // chose another, unless a held size is still being retried.
  settle_pending_size(*core_from(data), true);
  return FALSE;
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer data) noexcept {
  WindowCore& core = *core_from(data);
  if (event == WEBKIT_LOAD_STARTED) core.provisional_load = true;
  // A load that fails also ends in FINISHED, without a commit, so the flag is cleared here too and
  // the old address stays.
  if (event == WEBKIT_LOAD_FINISHED) core.provisional_load = false;
  if (event != WEBKIT_LOAD_COMMITTED) return;
  core.provisional_load = false;
  const char* uri = webkit_web_view_get_uri(webview);
  core.committed_address = uri ? uri : "";
  // A new document: the old page's listeners and pending answers belong to nobody now.
  ++core.page_generation;
  core.page_listeners.clear();
  core.dropped_calls.clear();
}

// Navigations inside the document (fragments, the history API) keep the page and move its address.
void on_uri_changed(GObject*, GParamSpec*, gpointer data) noexcept {
  WindowCore& core = *core_from(data);
  // During a provisional load the change is the next page's address, which on_load_changed takes
  // at the commit.
  if (core.provisional_load || core.webview == nullptr) return;
  const char* uri = webkit_web_view_get_uri(core.webview);
  core.committed_address = uri ? uri : "";
}

}  // namespace

telmi::expected<void, std::string> check_label(std::string_view label) {
  if (label.empty()) return telmi::unexpected(std::string("a window label must not be empty"));
  if (!std::all_of(label.begin(), label.end(), is_name_char)) {
    return telmi::unexpected("invalid window label `" + std::string(label) +
                             "`: only ASCII letters, digits, '-', '/', ':' and '_' are allowed");
  }
  return {};
}

std::string WindowCore::page_address() const {
  if (!committed_address.empty() || webview == nullptr) return committed_address;
  const char* uri = webkit_web_view_get_uri(webview);
  return uri ? uri : "";
}

std::string local_page_address(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  // Exactly one slash follows the origin: "//a/b.html" ends in "/a/b.html", and an empty path in
  // "/".
  return std::string(ipc::kLocalOrigin) + "/" + std::string(path);
}

telmi::expected<WindowRef, std::string> build_window(AppCore& app, WindowSpec spec) {
  g_assert(on_main_thread());
  // The checks come before any widget exists, so a failure leaves no window or core to undo.
  if (auto checked = check_label(spec.label); !checked) return telmi::unexpected(std::move(checked).error());
  if (app.find_window(spec.label)) {
    return telmi::unexpected("a window with the label `" + spec.label + "` already exists");
  }
  auto data_directory = prepare_data_directory(app.context.settings.identifier);
  if (!data_directory) return telmi::unexpected(std::move(data_directory).error());
  WebKitWebContext* context = web_context(app, *data_directory);

  auto core = std::make_shared<WindowCore>(app, spec.label);

  auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  add_top_frame_script(manager.get(), app.page_api_script);
  add_top_frame_script(manager.get(), app.message_world_script, kMessageWorld);
  // Added last, so that they run after the page API script and can use it.
  for (const std::string& script : spec.init_scripts) add_top_frame_script(manager.get(), script);
  connect_message_road(manager.get(), core);

  // Both properties can only be set at construction, hence g_object_new.
  auto* webview = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager.get(), nullptr));
  attach_core(webview, core);

  GtkWidget* window = gtk_application_window_new(app.gtk_app.get());
  core->window = GTK_WINDOW(window);
  core->webview = webview;
  gtk_window_set_title(core->window, spec.title.c_str());
  gtk_window_set_default_size(core->window, static_cast<int>(std::lround(spec.width)),
                              static_cast<int>(std::lround(spec.height)));
  // The minimum is set on the webview, not the window, so it bounds the content without a title
  // bar. Sizes are rounded: 400.5 becomes 401.
  if (spec.min_size) {
    gtk_widget_set_size_request(GTK_WIDGET(webview), static_cast<int>(std::lround(spec.min_size->first)),
                                static_cast<int>(std::lround(spec.min_size->second)));
  }
  gtk_window_set_icon(core->window, default_icon(app));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), core.get());
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), core.get());
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), core.get());
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), core.get());
  // After the toolkit's own handler, which shows or hides the title bar it draws itself.
  g_signal_connect_after(window, "window-state-event", G_CALLBACK(on_window_state), core.get());
  // Before the toolkit's own handler, which ends the signal's emission.
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), core.get());
  g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), core.get());
  g_signal_connect(webview, "notify::uri", G_CALLBACK(on_uri_changed), core.get());

  if (spec.drag_drop_handling) start_drag_drop(*core);

  {
    // The list's reference keeps the core alive after this function returns. It is taken before
    // the load starts, so that the window is already listed when its page begins to run.
    const std::lock_guard lock(app.windows_lock);
    app.windows.push_back(core);
  }

  if (const auto* url = std::get_if<weburl::Url>(&spec.content)) {
    const std::string href(url->href());
    webkit_web_view_load_uri(webview, href.c_str());
  } else {
    const std::string address = local_page_address(std::get<LocalPage>(spec.content).path);
    webkit_web_view_load_uri(webview, address.c_str());
  }

  // Asked for before the window is shown, so that it opens maximized.
  if (spec.maximized) gtk_window_maximize(core->window);
  // The toolkit reads this when the window is mapped, so it must be set before the window is
  // shown.
  if (!spec.focused) gtk_window_set_focus_on_map(core->window, FALSE);
  // Done even for a window that stays hidden, so that later only the window itself has to be
  // shown.
  gtk_widget_show(GTK_WIDGET(webview));
  if (spec.visible) {
    gtk_widget_show(window);
    if (spec.focused) {
      gtk_window_present(core->window);
      gtk_widget_grab_focus(GTK_WIDGET(webview));
    }
  }
  return WindowRef{core};
}

}  // namespace shell::detail
