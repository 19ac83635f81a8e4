// Native menus as a page builds them: a tree of nodes, free of the toolkit, that the menu view
// turns into GtkMenu and GtkMenuBar widgets. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/image_resource.h"
#include "modules/resource_table.h"

namespace shell::detail {

enum class MenuKind { Menu, Submenu, Item, Check, Icon, Predefined };

// Items whose action the shell knows; a click runs the action and sends no event.
enum class PredefinedItem {
  Separator, Copy, Cut, Paste, SelectAll, Undo, Redo,
  Minimize, Maximize, Fullscreen, CloseWindow, Quit, About,
};

std::string_view kind_text(MenuKind kind);
std::optional<MenuKind> kind_from_text(std::string_view text);
std::optional<PredefinedItem> predefined_from_text(std::string_view text);

// A key combination as the page writes it ("Ctrl+Shift+Q", "CmdOrCtrl+F11") and in the form
// gtk_accelerator_parse() reads ("<Control><Shift>q").
struct Accelerator {
  std::string text;
  std::string toolkit;
};
telmi::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

class MenuNode final : public Resource {
 public:
  MenuNode(MenuKind kind_in, std::string id_in) : kind(kind_in), id(std::move(id_in)) {}
  std::string_view kind_name() const override { return kind == MenuKind::Menu ? "menu" : "menu item"; }

  const MenuKind kind;
  std::string id;  // what activation events carry
  std::string text;
  bool enabled = true;
  bool checked = false;  // Check items
  std::optional<Accelerator> accelerator;
  std::shared_ptr<const Image> icon;  // Icon items
  PredefinedItem predefined = PredefinedItem::Separator;  // Predefined items
  std::vector<std::shared_ptr<MenuNode>> items;  // Menu and Submenu

  bool holds_items() const noexcept { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }
  bool is_separator() const noexcept { return kind == MenuKind::Predefined && predefined == PredefinedItem::Separator; }
  // Whether node is this one or lies anywhere below it.
  bool contains(const MenuNode& node) const;
  // The first node below this one, depth first, whose id is `wanted`.
  std::shared_ptr<MenuNode> find(std::string_view wanted) const;

  // What the model allows, with the text a page sees when it does not.
  telmi::expected<void, std::string> insert(std::size_t position, std::shared_ptr<MenuNode> item);
  telmi::expected<void, std::string> remove(const MenuNode& item);
  std::shared_ptr<MenuNode> remove_at(std::size_t position);
  telmi::expected<void, std::string> can_have_text() const;
  telmi::expected<void, std::string> can_be_enabled() const;
  telmi::expected<void, std::string> can_be_checked() const;
  telmi::expected<void, std::string> can_have_accelerator() const;
  telmi::expected<void, std::string> can_have_icon() const;
};

// The text an item shows when the page gives none.
std::string default_text(PredefinedItem item, std::string_view app_name);

}  // namespace shell::detail
