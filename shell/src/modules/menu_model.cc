#include "modules/menu_model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace shell::detail {

namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kKinds{{
    {MenuKind::Menu, "menu"},
    {MenuKind::Submenu, "submenu"},
    {MenuKind::Item, "item"},
    {MenuKind::Check, "check"},
    {MenuKind::Icon, "icon"},
    {MenuKind::Predefined, "predefined"},
}};

constexpr std::array<std::pair<PredefinedItem, std::string_view>, 13> kPredefined{{
    {PredefinedItem::Separator, "separator"},
    {PredefinedItem::Copy, "copy"},
    {PredefinedItem::Cut, "cut"},
    {PredefinedItem::Paste, "paste"},
    {PredefinedItem::SelectAll, "select_all"},
    {PredefinedItem::Undo, "undo"},
    {PredefinedItem::Redo, "redo"},
    {PredefinedItem::Minimize, "minimize"},
    {PredefinedItem::Maximize, "maximize"},
    {PredefinedItem::Fullscreen, "fullscreen"},
    {PredefinedItem::CloseWindow, "close_window"},
    {PredefinedItem::Quit, "quit"},
    {PredefinedItem::About, "about"},
}};

// The names pages use for kinds and predefined items, both ways.
template <class E, std::size_t N>
std::string_view name_in(const std::array<std::pair<E, std::string_view>, N>& table, E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return table.front().second;
}

template <class E, std::size_t N>
std::optional<E> value_in(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view name) {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

std::optional<std::string_view> modifier(std::string_view lowered) {
  // Linux has no Command key: the combinations written for both desktops take Control.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kModifiers{{
      {"ctrl", "<Control>"}, {"control", "<Control>"}, {"cmdorctrl", "<Control>"}, {"cmdorcontrol", "<Control>"},
      {"commandorctrl", "<Control>"}, {"commandorcontrol", "<Control>"}, {"shift", "<Shift>"}, {"alt", "<Alt>"},
      {"option", "<Alt>"}, {"super", "<Super>"}, {"meta", "<Super>"}, {"cmd", "<Super>"}, {"command", "<Super>"},
  }};
  for (const auto& [name, toolkit] : kModifiers) {
    if (name == lowered) return toolkit;
  }
  return std::nullopt;
}

std::optional<std::string> key_name(std::string_view key) {
  if (key.size() == 1) {
    const char c = key.front();
    if (std::isalnum(static_cast<unsigned char>(c))) return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    static constexpr std::array<std::pair<char, std::string_view>, 12> kSigns{{
        {',', "comma"}, {'.', "period"}, {'/', "slash"}, {';', "semicolon"}, {'=', "equal"}, {'-', "minus"},
        {'+', "plus"}, {'[', "bracketleft"}, {']', "bracketright"}, {'\\', "backslash"}, {'\'', "apostrophe"},
        {'`', "grave"},
    }};
    for (const auto& [sign, name] : kSigns) {
      if (sign == c) return std::string(name);
    }
    return std::nullopt;
  }
  const std::string lowered = lower(key);
  if (lowered.size() >= 2 && lowered.size() <= 3 && lowered.front() == 'f' &&
      std::all_of(lowered.begin() + 1, lowered.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int number = std::stoi(lowered.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
    return std::nullopt;
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kNamed{{
      {"enter", "Return"}, {"return", "Return"}, {"escape", "Escape"}, {"esc", "Escape"}, {"tab", "Tab"},
      {"space", "space"}, {"backspace", "BackSpace"}, {"delete", "Delete"}, {"del", "Delete"},
      {"insert", "Insert"}, {"home", "Home"}, {"end", "End"}, {"pageup", "Page_Up"}, {"pagedown", "Page_Down"},
      {"up", "Up"}, {"down", "Down"}, {"left", "Left"}, {"right", "Right"}, {"plus", "plus"},
  }};
  for (const auto& [name, toolkit] : kNamed) {
    if (name == lowered) return std::string(toolkit);
  }
  return std::nullopt;
}

telmi::expected<void, std::string> refuse(const MenuNode& node, std::string_view what) {
  return telmi::unexpected(with_article(node.is_separator() ? "separator" : kind_text(node.kind)) + " has no " +
                           std::string(what));
}

}  // namespace

std::string_view kind_text(MenuKind kind) { return name_in(kKinds, kind); }
std::optional<MenuKind> kind_from_text(std::string_view text) { return value_in(kKinds, text); }
std::optional<PredefinedItem> predefined_from_text(std::string_view text) { return value_in(kPredefined, text); }

telmi::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  auto invalid = [text](std::string_view why) {
    return telmi::unexpected("invalid accelerator `" + std::string(text) + "`: " + std::string(why));
  };
  std::vector<std::string_view> parts;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto plus = rest.find('+');
    // A '+' that ends the text, right after another one, is the key itself ("Ctrl++").
    if (plus == std::string_view::npos || (plus == 0 && rest.size() == 1)) {
      parts.push_back(rest);
      break;
    }
    parts.push_back(rest.substr(0, plus));
    rest.remove_prefix(plus + 1);
    if (rest.empty()) parts.emplace_back();
  }
  if (parts.empty()) return invalid("it is empty");
  std::string toolkit;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    auto found = modifier(lower(parts[i]));
    if (!found) return invalid("unknown modifier `" + std::string(parts[i]) + "`");
    if (toolkit.find(*found) == std::string::npos) toolkit.append(*found);
  }
  if (parts.back().empty()) return invalid("no key after the modifiers");
  auto key = key_name(parts.back());
  if (!key) return invalid("unknown key `" + std::string(parts.back()) + "`");
  toolkit.append(*key);
  return Accelerator{std::string(text), std::move(toolkit)};
}

bool MenuNode::contains(const MenuNode& node) const {
  if (&node == this) return true;
  return std::any_of(items.begin(), items.end(), [&node](const auto& item) { return item->contains(node); });
}

std::shared_ptr<MenuNode> MenuNode::find(std::string_view wanted) const {
  for (const auto& item : items) {
    if (item->id == wanted) return item;
    if (auto below = item->find(wanted)) return below;
  }
  return nullptr;
}

telmi::expected<void, std::string> MenuNode::insert(std::size_t position, std::shared_ptr<MenuNode> item) {
  if (!holds_items()) return refuse(*this, "items");
  if (item->kind == MenuKind::Menu) return telmi::unexpected(std::string("a menu cannot be an item; use a submenu"));
  // A menu inside itself would have no end when it is shown.
  if (item->contains(*this)) return telmi::unexpected(std::string("a submenu cannot be put inside itself"));
  if (std::any_of(items.begin(), items.end(), [&item](const auto& held) { return held == item; })) {
    return telmi::unexpected("item " + std::to_string(item->rid()) + " is already in this " + std::string(kind_text(kind)));
  }
  if (position > items.size()) {
    return telmi::unexpected("position " + std::to_string(position) + " is past the end of the " +
                             std::string(kind_text(kind)) + " (" + std::to_string(items.size()) + " items)");
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  return {};
}

telmi::expected<void, std::string> MenuNode::remove(const MenuNode& item) {
  if (!holds_items()) return refuse(*this, "items");
  auto found = std::find_if(items.begin(), items.end(), [&item](const auto& held) { return held.get() == &item; });
  if (found == items.end()) {
    return telmi::unexpected("item " + std::to_string(item.rid()) + " is not in this " + std::string(kind_text(kind)));
  }
  items.erase(found);
  return {};
}

std::shared_ptr<MenuNode> MenuNode::remove_at(std::size_t position) {
  if (position >= items.size()) return nullptr;
  auto item = std::move(items[position]);
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
  return item;
}

telmi::expected<void, std::string> MenuNode::can_have_text() const {
  if (kind == MenuKind::Menu || is_separator()) return refuse(*this, "text");
  return {};
}

telmi::expected<void, std::string> MenuNode::can_be_enabled() const {
  if (kind == MenuKind::Menu || is_separator()) return refuse(*this, "enabled state");
  return {};
}

telmi::expected<void, std::string> MenuNode::can_be_checked() const {
  if (kind != MenuKind::Check) return refuse(*this, "checked state");
  return {};
}

telmi::expected<void, std::string> MenuNode::can_have_accelerator() const {
  if (kind == MenuKind::Menu || kind == MenuKind::Submenu || is_separator()) return refuse(*this, "accelerator");
  return {};
}

telmi::expected<void, std::string> MenuNode::can_have_icon() const {
  if (kind != MenuKind::Icon) return refuse(*this, "icon");
  return {};
}

std::string default_text(PredefinedItem item, std::string_view app_name) {
  switch (item) {
    case PredefinedItem::Separator: return "";
    case PredefinedItem::Copy: return "Copy";
    case PredefinedItem::Cut: return "Cut";
    case PredefinedItem::Paste: return "Paste";
    case PredefinedItem::SelectAll: return "Select All";
    case PredefinedItem::Undo: return "Undo";
    case PredefinedItem::Redo: return "Redo";
    case PredefinedItem::Minimize: return "Minimize";
    case PredefinedItem::Maximize: return "Maximize";
    case PredefinedItem::Fullscreen: return "Toggle Full Screen";
    case PredefinedItem::CloseWindow: return "Close Window";
    case PredefinedItem::Quit: return "Quit";
    case PredefinedItem::About: return "About " + std::string(app_name);
  }
  return "";
}

}  // namespace shell::detail
