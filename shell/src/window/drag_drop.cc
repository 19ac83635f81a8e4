/*
 * Takes file drags over the webview away from the page and reports them as events to the page and
 * to native listeners. The four signal handlers share one DragState in the window's core: the
 * first motion claims the drag and asks for its uri-list, the arriving data reports enter, and
 * later motions report over. A drop asks for the data again, and its arrival reports the drop and
 * ends the drag. Returning FALSE, or letting an emission run on, hands the drag to the webview's
 * own handlers.
 */
#include "window/drag_drop.h"

#include "app_core.h"
#include "window/events.h"
#include "shell/gobject.h"

namespace shell::detail {

namespace {

constexpr const char* kUriList = "text/uri-list";

WindowCore& core_from(gpointer data) { return *static_cast<WindowCore*>(data); }

bool carries_files(GtkWidget* widget, GdkDragContext* context) {
  // A drag that starts in the page itself (a link, a selection) stays the page's.
  if (gtk_drag_get_source_widget(context) == widget) return false;
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add(targets, gdk_atom_intern_static_string(kUriList), 0, 0);
  const GdkAtom found = gtk_drag_dest_find_target(widget, context, targets);
  gtk_target_list_unref(targets);
  return found != GDK_NONE;
}

Json position(const WindowCore& w, int x, int y) {
  // Turns logical pixels into physical ones: (100, 50) at scale 2 becomes (200, 100).
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w.webview));
  return Json{{"x", x * scale}, {"y", y * scale}};
}

void emit(WindowCore& w, std::string_view event, const Json& payload) {
  deliver_to_page(w, event, payload);
  deliver_to_native(w.app, event, payload);
}

void reset(WindowCore& w) {
  // The id lives in the state that is wiped next, so the source has to go first or it could no
  // longer be cancelled.
  if (w.drag.leave_source != 0) g_source_remove(w.drag.leave_source);
  w.drag = DragState{};
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) noexcept {
  WindowCore& w = core_from(data);
  // A declined drag still offers a uri-list, so without this test each motion would claim it and
  // ask for the data again.
  if (w.drag.declined == context) return FALSE;
  if (!w.drag.inside && !carries_files(widget, context)) return FALSE;  // the page's own drag
  if (w.drag.leave_source != 0) {  // left and came back before the leave was reported
    g_source_remove(w.drag.leave_source);
    w.drag.leave_source = 0;
  }
  w.drag.last_x = x;
  w.drag.last_y = y;
  if (!w.drag.inside) {
    // Must be set before the data comes, since on_data ignores data while no drag is inside.
    w.drag.inside = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);  // enter follows the data
  } else if (w.drag.paths_known) {
    // Waits for the paths, so that no over is reported ahead of its enter.
    emit(w, kDragOver, Json{{"paths", w.drag.paths}, {"position", position(w, x, y)}});
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean report_leave(gpointer data) noexcept {
  WindowCore& w = core_from(data);
  w.drag.leave_source = 0;
  if (w.drag.inside && !w.drag.dropping) {
    emit(w, kDragLeave, nullptr);
    reset(w);
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) noexcept {
  WindowCore& w = core_from(data);
  if (w.drag.declined == context) w.drag.declined = nullptr;  // the next drag is judged afresh
  if (!w.drag.inside) return;
  // This signal has no return value to claim it with, hence the explicit stop.
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // The toolkit sends a leave right before every drop: report it only when no drop follows.
  if (w.drag.leave_source == 0) w.drag.leave_source = g_idle_add(report_leave, &w);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) noexcept {
  WindowCore& w = core_from(data);
  if (!w.drag.inside) return FALSE;
  if (w.drag.leave_source != 0) {
    g_source_remove(w.drag.leave_source);
    w.drag.leave_source = 0;
  }
  w.drag.dropping = true;
  w.drag.last_x = x;
  w.drag.last_y = y;
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string(kUriList), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) noexcept {
  WindowCore& w = core_from(data);
  if (!w.drag.inside) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* raw = gtk_selection_data_get_data(selection);
  const gint length = gtk_selection_data_get_length(selection);
  // A failed transfer has a negative length and yields an empty text, hence no paths.
  const std::string_view text = raw != nullptr && length > 0
                                    ? std::string_view(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(length))
                                    : std::string_view();
  w.drag.paths = paths_of_uri_list(text);
  w.drag.paths_known = true;
  // A drop without paths does not end here: it is reported with an empty list and finished below.
  if (!w.drag.dropping && w.drag.paths.empty()) {
    // No file among the entries: from its next motion on the drag is the page's.
    reset(w);
    // Set after reset, which would clear it.
    w.drag.declined = context;
    return;
  }
  const Json payload{{"paths", w.drag.paths}, {"position", position(w, w.drag.last_x, w.drag.last_y)}};
  if (w.drag.dropping) {
    emit(w, kDragDrop, payload);
    // The second flag is FALSE: the source is not asked to delete its files, as it would be after
    // a move.
    gtk_drag_finish(context, TRUE, FALSE, time);
    reset(w);
  } else {
    emit(w, kDragEnter, payload);
  }
}

}  // namespace

std::vector<std::string> paths_of_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    if (end == std::string_view::npos) end = uri_list.size();
    std::string_view line = uri_list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;  // comments are allowed in uri lists
    const std::string uri(line);
    const GCharPtr path(g_filename_from_uri(uri.c_str(), nullptr, nullptr));
    if (path) paths.emplace_back(path.get());
  }
  return paths;
}

void start_drag_drop(WindowCore& w) {
  // Connected ahead of the webview's own handlers, which never see a drag the shell takes.
  g_signal_connect(w.webview, "drag-motion", G_CALLBACK(on_motion), &w);
  g_signal_connect(w.webview, "drag-leave", G_CALLBACK(on_leave), &w);
  g_signal_connect(w.webview, "drag-drop", G_CALLBACK(on_drop), &w);
  g_signal_connect(w.webview, "drag-data-received", G_CALLBACK(on_data), &w);
}

// Clears the drag state and a queued leave only; the signal handlers stay connected until
// on_destroy disconnects everything bound to the core.
void stop_drag_drop(WindowCore& w) { reset(w); }

}  // namespace shell::detail
