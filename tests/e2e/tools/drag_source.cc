// A drag source for the drag-and-drop scenarios: a small window that offers files as a file
// manager does (text/uri-list with file: URIs) when a drag with the first button starts on it.
//
//   e2e-drag-source FILE-OR-URI...
//
// A FILE is offered as its file: URI; an argument with a scheme ("https://...") as it is, as
// a browser offers a link.
// The window is titled "e2e drag source" and is 240 x 240. Each step of a drag is printed on
// standard output as one line: "begin", "data", "end", "failed <reason>". Runs until killed.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr const char* kTitle = "e2e drag source";

struct GFreeDeleter {
  void operator()(void* p) const noexcept { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// The URIs handed out with every drag; the vector of pointers ends with nullptr, as
// gtk_selection_data_set_uris expects.
struct Offer {
  std::vector<GCharPtr> uris;
  std::vector<gchar*> view;
};

template <class Fn>
GCallback callback(Fn* fn) {
  return reinterpret_cast<GCallback>(fn);
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

void on_begin(GtkWidget*, GdkDragContext*, gpointer) noexcept { say("begin"); }

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) noexcept {
  auto* offer = static_cast<Offer*>(data);
  gtk_selection_data_set_uris(selection, offer->view.data());
  say("data");
}

void on_end(GtkWidget*, GdkDragContext*, gpointer) noexcept { say("end"); }

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) noexcept {
  std::printf("failed %d\n", static_cast<int>(result));
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-URI...\n", argv[0]);
    return 2;
  }
  Offer offer;
  for (int i = 1; i < argc; ++i) {
    const GCharPtr scheme(g_uri_parse_scheme(argv[i]));
    if (scheme) {
      offer.uris.emplace_back(g_strdup(argv[i]));
      continue;
    }
    const GCharPtr absolute(g_canonicalize_filename(argv[i], nullptr));
    GError* error = nullptr;
    GCharPtr uri(g_filename_to_uri(absolute.get(), nullptr, &error));
    if (!uri) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error->message);
      g_error_free(error);
      return 2;
    }
    offer.uris.push_back(std::move(uri));
  }
  for (const GCharPtr& uri : offer.uris) offer.view.push_back(uri.get());
  offer.view.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(reinterpret_cast<GtkWindow*>(window), kTitle);
  gtk_window_set_default_size(reinterpret_cast<GtkWindow*>(window), 240, 240);
  // An event box: a plain label has no window of its own to take the button press.
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(reinterpret_cast<GtkContainer*>(box), gtk_label_new("drag me"));
  gtk_container_add(reinterpret_cast<GtkContainer*>(window), box);

  GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-begin", callback(on_begin), nullptr);
  g_signal_connect(box, "drag-data-get", callback(on_data_get), &offer);
  g_signal_connect(box, "drag-end", callback(on_end), nullptr);
  g_signal_connect(box, "drag-failed", callback(on_failed), nullptr);
  g_signal_connect(window, "destroy", callback(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
