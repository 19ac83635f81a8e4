// The keyboard of a Wayland session under mutter, for the scenarios: a headless compositor has
// no keyboard of its own, so no window would ever get the keyboard focus. This opens a remote
// desktop session of mutter (which adds a virtual keyboard to its seat) and types the key
// chords it reads, one a line, from a FIFO: "alt+Tab", "alt+F4", names as GDK spells them.
//
//   e2e-wayland-keys FIFO READY-FILE
//
// READY-FILE is created once the keyboard is there. Runs until killed; the remote desktop
// session ends with it.
#include <fcntl.h>
#include <unistd.h>

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

struct Unref {
  void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
struct VariantUnref {
  void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
struct ErrorFree {
  void operator()(GError* e) const noexcept { g_error_free(e); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

Variant call(GDBusConnection* bus, const std::string& path, const char* interface, const char* method,
             GVariant* args) {
  GError* raw = nullptr;
  Variant out(g_dbus_connection_call_sync(bus, kService, path.c_str(), interface, method, args, nullptr,
                                          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &raw));
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (!out) std::fprintf(stderr, "e2e-wayland-keys: %s: %s\n", method, error ? error->message : "failed");
  return out;
}

bool press(GDBusConnection* bus, const std::string& session, guint keysym, bool down) {
  return call(bus, session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
              g_variant_new("(ub)", keysym, down ? TRUE : FALSE)) != nullptr;
}

// "alt+Tab": Alt down, Tab down, Tab up, Alt up.
void type_chord(GDBusConnection* bus, const std::string& session, const std::string& chord) {
  std::vector<guint> keys;
  std::istringstream parts(chord);
  for (std::string name; std::getline(parts, name, '+');) {
    if (name == "alt") name = "Alt_L";
    if (name == "ctrl") name = "Control_L";
    if (name == "shift") name = "Shift_L";
    if (name == "super") name = "Super_L";
    const guint keysym = gdk_keyval_from_name(name.c_str());
    if (keysym == GDK_KEY_VoidSymbol) {
      std::fprintf(stderr, "e2e-wayland-keys: no key named %s\n", name.c_str());
      return;
    }
    keys.push_back(keysym);
  }
  for (guint key : keys) press(bus, session, key, true);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) press(bus, session, *key, false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: e2e-wayland-keys FIFO READY-FILE\n");
    return 2;
  }
  GError* raw = nullptr;
  std::unique_ptr<GDBusConnection, Unref> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  std::unique_ptr<GError, ErrorFree> error(raw);
  if (!bus) {
    std::fprintf(stderr, "e2e-wayland-keys: no session bus: %s\n", error ? error->message : "");
    return 1;
  }
  auto created = call(bus.get(), "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession", nullptr);
  if (!created) return 1;
  const gchar* path = nullptr;
  g_variant_get(created.get(), "(&o)", &path);
  const std::string session = path;
  if (!call(bus.get(), session, "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr)) return 1;
  // The virtual keyboard comes with the first key; a modifier alone changes nothing.
  press(bus.get(), session, GDK_KEY_Shift_L, true);
  press(bus.get(), session, GDK_KEY_Shift_L, false);

  // Open for reading and writing: a writer that closes its end is no end of input.
  const int fd = open(argv[1], O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::perror("e2e-wayland-keys: open FIFO");
    return 1;
  }
  if (FILE* ready = std::fopen(argv[2], "w")) std::fclose(ready);
  std::string pending;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string chord = pending.substr(0, end);
      if (!chord.empty()) type_chord(bus.get(), session, chord);
    }
  }
  close(fd);
  return 0;
}
