#include "modules/menu_view.h"

#include <cmath>

#include "window/events.h"
#include "modules/image_resource.h"
#include "runtime/escaped_exception.h"

namespace shell::detail {

namespace {

constexpr const char* kBarKey = "telmi-shell-menu-bar";
constexpr int kIconSize = 16;

// What an item's click needs; freed with the item's signal connection.
struct ItemLink {
  std::weak_ptr<MenuNode> node;
  std::weak_ptr<WindowCore> window;
  App app;
};

struct BarView {
  std::shared_ptr<MenuNode> menu;
  GRef<GtkWidget> bar;
  GRef<GtkAccelGroup> accelerators;
  App app;
};

GtkWidget* widget(GtkWindow* window) { return reinterpret_cast<GtkWidget*>(window); }
GtkWidget* widget(WebKitWebView* webview) { return reinterpret_cast<GtkWidget*>(webview); }
GtkMenuShell* shell_of(GtkWidget* menu) { return reinterpret_cast<GtkMenuShell*>(menu); }
GtkMenuItem* menu_item(GtkWidget* item) { return reinterpret_cast<GtkMenuItem*>(item); }
GObject* object(gpointer p) { return static_cast<GObject*>(p); }

void run_predefined(PredefinedItem item, WindowCore& window, const App& app) {
  auto edit = [&window](const char* command) { webkit_web_view_execute_editing_command(window.webview, command); };
  switch (item) {
    case PredefinedItem::Separator: break;
    case PredefinedItem::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedItem::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::Minimize: gtk_window_iconify(window.window); break;
    case PredefinedItem::Maximize:
      if (gtk_window_is_maximized(window.window)) {
        gtk_window_unmaximize(window.window);
      } else {
        gtk_window_maximize(window.window);
      }
      break;
    case PredefinedItem::Fullscreen:
      if (window.state & GDK_WINDOW_STATE_FULLSCREEN) {
        gtk_window_unfullscreen(window.window);
      } else {
        gtk_window_fullscreen(window.window);
      }
      break;
    case PredefinedItem::CloseWindow: gtk_window_close(window.window); break;
    case PredefinedItem::Quit: app.request_exit(0); break;
    case PredefinedItem::About: {
      const auto& settings = app.context().settings;
      gtk_show_about_dialog(window.window, "program-name", settings.product_name.c_str(), "version",
                            settings.version.c_str(), nullptr);
      break;
    }
  }
}

gboolean refresh_later(gpointer data) noexcept {
  if (auto window = static_cast<std::weak_ptr<WindowCore>*>(data)->lock(); window && window->window != nullptr) {
    refresh_menu_bar(*window);
  }
  return G_SOURCE_REMOVE;
}

void on_activate(GtkMenuItem* item, gpointer data) noexcept {
  const ItemLink& link = *static_cast<const ItemLink*>(data);
  auto node = link.node.lock();
  auto window = link.window.lock();
  if (!node || !window || window->window == nullptr) return;
  try {
    if (node->kind == MenuKind::Predefined) {
      run_predefined(node->predefined, *window, link.app);
      return;
    }
    if (node->kind == MenuKind::Check) {
      // The toolkit has toggled the item already; the model follows, and a menu bar that shows
      // the same item follows once this click is over.
      node->checked = gtk_check_menu_item_get_active(reinterpret_cast<GtkCheckMenuItem*>(item)) != FALSE;
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, refresh_later,
                      std::make_unique<std::weak_ptr<WindowCore>>(window).release(), free_weak_core);
    }
    deliver_to_page(*window, kMenuEvent, Json{{"id", node->id}});
  } catch (...) {
    report_escaped_exception("a menu item's click");
  }
}

void free_link(gpointer data, GClosure*) noexcept { const std::unique_ptr<ItemLink> owned(static_cast<ItemLink*>(data)); }

GtkWidget* icon_item(const MenuNode& node) {
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (node.icon) {
    auto pixbuf = pixbuf_of(node.icon);
    GRef<GdkPixbuf> shown = pixbuf;
    if (node.icon->width != kIconSize || node.icon->height != kIconSize) {
      shown = GRef<GdkPixbuf>::adopt(gdk_pixbuf_scale_simple(pixbuf.get(), kIconSize, kIconSize, GDK_INTERP_BILINEAR));
    }
    gtk_box_pack_start(reinterpret_cast<GtkBox*>(box), gtk_image_new_from_pixbuf(shown.get()), FALSE, FALSE, 0);
  }
  GtkWidget* label = gtk_accel_label_new(node.text.c_str());
  gtk_label_set_xalign(reinterpret_cast<GtkLabel*>(label), 0.0F);
  gtk_accel_label_set_accel_widget(reinterpret_cast<GtkAccelLabel*>(label), item);
  gtk_box_pack_end(reinterpret_cast<GtkBox*>(box), label, TRUE, TRUE, 0);
  gtk_container_add(reinterpret_cast<GtkContainer*>(item), box);
  return item;
}

GtkAccelLabel* accel_label_of(GtkWidget* item) {
  GtkWidget* child = gtk_bin_get_child(reinterpret_cast<GtkBin*>(item));
  if (child != nullptr && GTK_IS_BOX(child)) {
    GList* children = gtk_container_get_children(reinterpret_cast<GtkContainer*>(child));
    GtkWidget* last = children != nullptr ? static_cast<GtkWidget*>(g_list_last(children)->data) : nullptr;
    g_list_free(children);
    child = last;
  }
  return child != nullptr && GTK_IS_ACCEL_LABEL(child) ? reinterpret_cast<GtkAccelLabel*>(child) : nullptr;
}

struct Build {
  std::weak_ptr<WindowCore> window;
  App app;
  GtkAccelGroup* accelerators;  // a menu bar's shortcuts; popups only show theirs
};

void fill(GtkMenuShell* shell, const MenuNode& menu, const Build& build);

GtkWidget* item_widget(const std::shared_ptr<MenuNode>& node, const Build& build) {
  if (node->is_separator()) return gtk_separator_menu_item_new();
  GtkWidget* item = nullptr;
  switch (node->kind) {
    case MenuKind::Check:
      item = gtk_check_menu_item_new_with_label(node->text.c_str());
      // Before the click handler is connected: setting the state activates the item.
      gtk_check_menu_item_set_active(reinterpret_cast<GtkCheckMenuItem*>(item), node->checked);
      break;
    case MenuKind::Icon: item = icon_item(*node); break;
    default: item = gtk_menu_item_new_with_label(node->text.c_str()); break;
  }
  gtk_widget_set_sensitive(item, node->enabled);
  if (node->kind == MenuKind::Submenu || node->kind == MenuKind::Menu) {
    GtkWidget* submenu = gtk_menu_new();
    if (build.accelerators != nullptr) gtk_menu_set_accel_group(reinterpret_cast<GtkMenu*>(submenu), build.accelerators);
    fill(shell_of(submenu), *node, build);
    gtk_menu_item_set_submenu(menu_item(item), submenu);
    return item;
  }
  if (node->accelerator) {
    guint key = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    gtk_accelerator_parse(node->accelerator->toolkit.c_str(), &key, &modifiers);
    if (key != 0 && build.accelerators != nullptr) {
      gtk_widget_add_accelerator(item, "activate", build.accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
    } else if (key != 0) {
      if (GtkAccelLabel* label = accel_label_of(item)) gtk_accel_label_set_accel(label, key, modifiers);
    }
  }
  auto link = std::make_unique<ItemLink>(ItemLink{node, build.window, build.app});
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), link.release(), free_link, GConnectFlags(0));
  return item;
}

void fill(GtkMenuShell* shell, const MenuNode& menu, const Build& build) {
  for (const auto& node : menu.items) gtk_menu_shell_append(shell, item_widget(node, build));
}

BarView* bar_view_of(WindowCore& window) {
  return static_cast<BarView*>(g_object_get_data(object(window.window), kBarKey));
}

void free_bar_view(gpointer data) noexcept { const std::unique_ptr<BarView> owned(static_cast<BarView*>(data)); }

// The window holds its webview directly until a menu bar comes; then a box holds both.
BarView& make_bar_view(WindowCore& window, const App& app) {
  GtkWidget* webview = widget(window.webview);
  const bool had_focus = gtk_widget_has_focus(webview);
  g_object_ref(webview);
  gtk_container_remove(reinterpret_cast<GtkContainer*>(window.window), webview);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  auto view = std::make_unique<BarView>();
  view->bar = GRef<GtkWidget>::retain(gtk_menu_bar_new());
  view->app = app;
  gtk_box_pack_start(reinterpret_cast<GtkBox*>(box), view->bar.get(), FALSE, FALSE, 0);
  gtk_box_pack_start(reinterpret_cast<GtkBox*>(box), webview, TRUE, TRUE, 0);
  g_object_unref(webview);
  gtk_container_add(reinterpret_cast<GtkContainer*>(window.window), box);
  gtk_widget_show(box);
  gtk_widget_show(view->bar.get());
  if (had_focus) gtk_widget_grab_focus(webview);
  BarView& made = *view;
  g_object_set_data_full(object(window.window), kBarKey, view.release(), free_bar_view);
  return made;
}

void rebuild(WindowCore& window, BarView& view) {
  GtkContainer* bar = reinterpret_cast<GtkContainer*>(view.bar.get());
  GList* old = gtk_container_get_children(bar);
  for (GList* each = old; each != nullptr; each = each->next) gtk_widget_destroy(static_cast<GtkWidget*>(each->data));
  g_list_free(old);
  if (view.accelerators) gtk_window_remove_accel_group(window.window, view.accelerators.get());
  view.accelerators = GRef<GtkAccelGroup>::adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(window.window, view.accelerators.get());
  auto core = core_of(window.webview);
  fill(shell_of(view.bar.get()), *view.menu, Build{core, view.app, view.accelerators.get()});
  gtk_widget_show_all(view.bar.get());
}

// A popup lives until it has closed and its click, which comes after, has been handled.
gboolean destroy_popup(gpointer data) noexcept {
  gtk_widget_destroy(static_cast<GtkWidget*>(data));
  return G_SOURCE_REMOVE;
}

void on_popup_deactivate(GtkMenuShell* menu, gpointer) noexcept {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, destroy_popup, g_object_ref(menu), g_object_unref);
}

}  // namespace

telmi::expected<void, std::string> popup_menu(WindowCore& window, const std::shared_ptr<MenuNode>& menu,
                                              std::optional<std::pair<double, double>> at, const App& app) {
  GdkWindow* surface = gtk_widget_get_window(widget(window.window));
  if (surface == nullptr || !gtk_widget_get_mapped(widget(window.window))) {
    return telmi::unexpected(std::string("the window is not shown, so a menu cannot pop up in it"));
  }
  GtkWidget* popup = gtk_menu_new();
  fill(shell_of(popup), *menu, Build{core_of(window.webview), app, nullptr});
  gtk_widget_show_all(popup);
  gtk_menu_attach_to_widget(reinterpret_cast<GtkMenu*>(popup), widget(window.window), nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_deactivate), nullptr);

  GdkRectangle point{0, 0, 1, 1};
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (at) {
    gtk_widget_translate_coordinates(widget(window.webview), widget(window.window),
                                     static_cast<int>(std::lround(at->first)), static_cast<int>(std::lround(at->second)),
                                     &point.x, &point.y);
  } else if (pointer != nullptr) {
    gdk_window_get_device_position(surface, pointer, &point.x, &point.y, nullptr);
  }
  // The call came over IPC, not from an input event: the toolkit still wants one to say which
  // window and device the menu belongs to.
  const std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> trigger(gdk_event_new(GDK_BUTTON_PRESS), gdk_event_free);
  trigger->button.window = static_cast<GdkWindow*>(g_object_ref(surface));
  trigger->button.time = GDK_CURRENT_TIME;
  if (pointer != nullptr) gdk_event_set_device(trigger.get(), pointer);
  gtk_menu_popup_at_rect(reinterpret_cast<GtkMenu*>(popup), surface, &point, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger.get());
  return {};
}

void set_menu_bar(WindowCore& window, const std::shared_ptr<MenuNode>& menu, const App& app) {
  BarView* view = bar_view_of(window);
  if (view == nullptr) view = &make_bar_view(window, app);
  view->menu = menu;
  rebuild(window, *view);
}

void refresh_menu_bar(WindowCore& window) {
  if (window.window == nullptr) return;
  if (BarView* view = bar_view_of(window); view != nullptr && view->menu) rebuild(window, *view);
}

}  // namespace shell::detail
