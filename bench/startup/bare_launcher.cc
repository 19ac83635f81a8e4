// The yardstick of the start-up benchmark: the least a WebKitGTK 4.1 launcher does to show a
// page, in a window shaped like the application's (1280 x 800, maximized), with one
// document-start script in the top frame.
//
//   bare-webkit-launcher [--sandbox] [--exit-after-load-ms N] URL
//
// Prints one COLD line with milestones in ms since BENCH_T0_NS (CLOCK_MONOTONIC ns taken by
// the launcher just before it spawned us), or since main() without it. Stays up until killed
// unless --exit-after-load-ms is given.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bare_webkit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// All times but exit_after_ms are milliseconds on the clock of now_ms. -1 marks a milestone not
// reached, and is printed as such if the load finishes first; for exit_after_ms a negative value
// means no timed exit.
struct Run {
  double start_ms = 0;
  double mapped_ms = -1;
  double committed_ms = -1;
  int exit_after_ms = -1;
  double since_start() const { return bench::now_ms() - start_ms; }
};
Run run;

// Only the first mapping counts, so hiding and showing the window again leaves the milestone
// alone. FALSE lets GTK go on handling the event.
gboolean on_map(GtkWidget*, GdkEvent*, gpointer) noexcept {
  if (run.mapped_ms < 0) run.mapped_ms = run.since_start();
  return FALSE;
}

gboolean quit_loop(gpointer) noexcept {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// WebKit reports a commit before the finish of the same load, so committed_ms is set by the time
// the line is printed.
void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) noexcept {
  if (event == WEBKIT_LOAD_COMMITTED) run.committed_ms = run.since_start();
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Asked of the view's own context instead of taken from the command line, so the line reports
  // the setting in force.
  const bool sandbox = webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(view)) != FALSE;
  std::printf("COLD sandbox=%d window_mapped_ms=%.1f committed_ms=%.1f finished_ms=%.1f uri=%s\n",
              sandbox ? 1 : 0, run.mapped_ms, run.committed_ms, run.since_start(), webkit_web_view_get_uri(view));
  std::fflush(stdout);
  // Zero is a valid delay: it quits on a later turn of the main loop, not inside this signal.
  if (run.exit_after_ms >= 0) g_timeout_add(static_cast<guint>(run.exit_after_ms), quit_loop, nullptr);
}

// WebKit emits this before the finished event of the same load, so exiting here keeps a failed
// load from printing a COLD line.
void on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer) noexcept {
  std::fprintf(stderr, "FAILED %s: %s\n", uri, error->message);
  std::exit(1);
}

gboolean give_up(gpointer) noexcept {
  std::fprintf(stderr, "TIMEOUT: no load finished within 60 s\n");
  std::exit(1);
}

// g_signal_connect takes an untyped callback, and the compiler does not check the signature
// against the signal. Each handler passed through here must therefore match its signal's
// parameters, or take fewer, as gtk_main_quit does.
template <typename F>
GCallback callback(F* fn) {
  return reinterpret_cast<GCallback>(fn);
}

}  // namespace

int main(int argc, char** argv) {
  // Read before anything else, so that start_to_main_ms holds process creation and loading but no
  // GTK work.
  const double main_ms = bench::now_ms();
  const char* t0 = std::getenv("BENCH_T0_NS");
  // Nanoseconds become milliseconds: 5000000000 gives 5000, and if main_ms is 5012.5 the START
  // line shows 12.5. Without the variable both are the same reading and it shows 0.0.
  run.start_ms = t0 ? std::strtod(t0, nullptr) / 1e6 : main_ms;

  // Takes GTK's own options out of argv, so the loop below sees only what is left.
  gtk_init(&argc, &argv);
  bool sandbox = false;
  const char* uri = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sandbox") {
      sandbox = true;
    } else if (arg == "--exit-after-load-ms" && i + 1 < argc) {
      run.exit_after_ms = std::atoi(argv[++i]);
    } else {
      uri = argv[i];
    }
  }
  if (!uri) {
    std::fprintf(stderr, "usage: bare-webkit-launcher [--sandbox] [--exit-after-load-ms N] URL\n");
    return 2;
  }
  std::printf("START start_to_main_ms=%.1f gtk_init_done_ms=%.1f\n", main_ms - run.start_ms, run.since_start());

  WebKitWebContext* context = webkit_web_context_get_default();
  // Has to precede the creation of the view, as the sandbox cannot be switched once a web process
  // has started.
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new("window.__bare_launcher = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gtk_window = reinterpret_cast<GtkWindow*>(window);
  gtk_window_set_title(gtk_window, "bare WebKitGTK launcher");
  gtk_window_set_default_size(gtk_window, 1280, 800);
  gtk_window_maximize(gtk_window);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  // The view holds its own reference to the manager, so the one from its creation can go.
  g_object_unref(content);
  gtk_container_add(reinterpret_cast<GtkContainer*>(window), view);
  // Connected before the window is shown and the load begins, so that neither the first mapping
  // nor an early load event is missed.
  g_signal_connect(window, "map-event", callback(on_map), nullptr);
  g_signal_connect(window, "destroy", callback(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", callback(on_load), nullptr);
  g_signal_connect(view, "load-failed", callback(on_load_failed), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(reinterpret_cast<WebKitWebView*>(view), uri);
  g_timeout_add_seconds(60, give_up, nullptr);
  gtk_main();
  return 0;
}
