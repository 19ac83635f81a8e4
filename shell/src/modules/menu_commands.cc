/*
 * Carries out the menu commands against a table of resources. run_menu_command picks the function;
 * those that create nodes go through a NodeBuilder, which turns JSON descriptions into MenuNode
 * trees and puts them in the table only on commit. Other commands find existing nodes by resource
 * id and change or describe them. The outcome pairs the answer with a flag saying whether a menu
 * may have changed. Commands that belong to no branch give nullopt, so the caller can tell them
 * from failures.
 */
#include "modules/menu_commands.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace shell::detail {

namespace {

using Answer = telmi::expected<Json, std::string>;
using NodeResult = telmi::expected<std::shared_ptr<MenuNode>, std::string>;
using argread::ArgSource;

std::string error_of(ArgSource source, std::string_view key, std::string_view reason) {
  return argread::argument_error(source.command, key, reason);
}

argread::Taken<bool> required_bool(ArgSource source, std::string_view key) {
  auto found = argread::required_value(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  // Nothing is converted: 1 or "true" is a type error, not true.
  if (!(*found)->is_boolean()) return telmi::unexpected(error_of(source, key, argread::type_mismatch(**found, "a boolean")));
  return (*found)->get<bool>();
}

// Builds nodes from the page's descriptions. Nothing reaches the table until the whole call has
// succeeded, so that a description that fails half way leaves no stray resources behind.
class NodeBuilder {
 public:
  // The builder keeps references to the table and views of the rest, so it must not outlive the
  // call whose arguments it was given.
  NodeBuilder(ArgSource source, ResourceTable& table, std::string_view app_name)
      : source_(source), table_(table), app_name_(app_name) {}

  // A description object, or the id of a node the page made before.
  NodeResult item(const Json& value, std::string_view key) {
    // This is the existing node itself, not a copy, and it is not recorded in made_: commit
    // neither adds it again nor touches its id.
    if (value.is_number_unsigned()) return table_.get<MenuNode>(value.get<ResourceId>(), "menu item");
    if (value.is_object()) return node(value, key, true);
    return telmi::unexpected(error_of(source_, key, argread::type_mismatch(value, "a menu item or its id")));
  }

  // One description, or a sequence of them.
  telmi::expected<std::vector<std::shared_ptr<MenuNode>>, std::string> items(const Json& value, std::string_view key) {
    std::vector<std::shared_ptr<MenuNode>> nodes;
    if (!value.is_array()) {
      auto one = item(value, key);
      if (!one) return telmi::unexpected(std::move(one).error());
      nodes.push_back(std::move(*one));
      return nodes;
    }
    // The order given is kept. The first failure ends the call, and the nodes already built are
    // dropped with the builder, as the table has not seen them.
    for (const Json& each : value) {
      auto one = item(each, key);
      if (!one) return telmi::unexpected(std::move(one).error());
      nodes.push_back(std::move(*one));
    }
    return nodes;
  }

  // key: the argument the description came in; empty when the description is the whole body.
  NodeResult node(const Json& spec, std::string_view key, bool nested) {
    auto fail = [&](std::string_view reason) { return telmi::unexpected(field_error(key, "kind", reason)); };
    // An option that is null is treated like one that is absent. The pointer leads into spec and
    // is good only while spec lives.
    auto field = [&spec](std::string_view name) -> const Json* {
      auto found = spec.find(name);
      return found == spec.end() || found->is_null() ? nullptr : &*found;
    };
    auto text_field = [&](std::string_view name) -> telmi::expected<std::optional<std::string>, std::string> {
      const Json* value = field(name);
      if (value == nullptr) return std::nullopt;
      if (!value->is_string()) return telmi::unexpected(field_error(key, name, argread::type_mismatch(*value, "a string")));
      return value->get<std::string>();
    };
    auto kind_name = text_field("kind");
    if (!kind_name) return telmi::unexpected(std::move(kind_name).error());
    auto predefined_name = text_field("predefined");
    if (!predefined_name) return telmi::unexpected(std::move(predefined_name).error());

    std::optional<PredefinedItem> predefined;
    if (*predefined_name) {
      predefined = predefined_from_text(**predefined_name);
      if (!predefined) {
        return telmi::unexpected(field_error(key, "predefined", "unknown predefined item \"" + **predefined_name + "\""));
      }
    }
    // An explicit kind wins; without one, the options decide, in the order predefined, items,
    // checked, icon. {"text": "Open"} stays an Item, and {"text": "File", "items": []} becomes a
    // Submenu. An empty description is a Menu at the top level but an Item inside another menu.
    MenuKind kind = MenuKind::Item;
    if (*kind_name == "separator") {
      kind = MenuKind::Predefined;
      // The kind "separator" is shorthand: it needs no `predefined`, and replaces one that was
      // given.
      predefined = PredefinedItem::Separator;
    } else if (*kind_name) {
      auto known = kind_from_text(**kind_name);
      if (!known) return fail("unknown kind \"" + **kind_name + "\"");
      kind = *known;
    } else if (predefined) {
      kind = MenuKind::Predefined;
    } else if (field("items") != nullptr) {
      // A menu has no title, so text marks a top-level description with items as a submenu; a
      // nested one is a submenu either way.
      kind = nested || field("text") != nullptr ? MenuKind::Submenu : MenuKind::Menu;
    } else if (field("checked") != nullptr) {
      kind = MenuKind::Check;
    } else if (field("icon") != nullptr) {
      kind = MenuKind::Icon;
    } else if (!nested && field("text") == nullptr) {
      kind = MenuKind::Menu;
    }
    // Reached when the page names the predefined kind outright but does not say which item it
    // wants.
    if (kind == MenuKind::Predefined && !predefined) return fail("a predefined item needs `predefined`");

    auto id = text_field("id");
    if (!id) return telmi::unexpected(std::move(id).error());
    // A missing id is left empty here, because the resource id that replaces it is known only at
    // commit.
    auto node = std::make_shared<MenuNode>(kind, id->value_or(""));
    // Defaults go in before apply_options, so that text or an accelerator from the page can
    // replace them where the node allows it.
    if (predefined) {
      node->predefined = *predefined;
      node->text = default_text(*predefined, app_name_);
      node->accelerator = default_accelerator(*predefined);
    }
    if (auto set = apply_options(*node, spec, key); !set) return telmi::unexpected(std::move(set).error());

    if (const Json* items_value = field("items")) {
      // Errors in children need an argument to name. When the description is the whole body, that
      // is "items"; otherwise the outer key is carried down through every level.
      const std::string_view items_key = key.empty() ? std::string_view("items") : key;
      auto fail_items = [&](std::string_view reason) { return telmi::unexpected(field_error(key, "items", reason)); };
      if (!node->holds_items()) return fail_items(with_article(kind_text(kind)) + " has no items");
      if (!items_value->is_array()) return fail_items(argread::type_mismatch(*items_value, "a sequence"));
      // Each child is complete, with its own children, before it is inserted at the end, so the
      // order of the description is kept. A child may also be the id of an existing node.
      for (const Json& each : *items_value) {
        auto child = item(each, items_key);
        if (!child) return child;
        if (auto put = node->insert(node->items.size(), std::move(*child)); !put) return fail_items(put.error());
      }
    }
    // Recorded only once complete, so children come before their parent and a node that failed is
    // never listed.
    made_.push_back(node);
    return node;
  }

  // The made nodes go into the table; ids the page left out become the resource ids.
  void commit() {
    for (const auto& node : made_) {
      // add comes first because the fallback id is taken from rid(): a node that gets resource id
      // 7 and has no id of its own is called "7".
      table_.add(node);
      if (node->id.empty()) node->id = std::to_string(node->rid());
    }
    // Emptied so that a second commit would not add the same nodes again.
    made_.clear();
  }

 private:
  static std::optional<Accelerator> default_accelerator(PredefinedItem item) {
    std::string_view text;
    switch (item) {
      case PredefinedItem::Copy: text = "Ctrl+C"; break;
      case PredefinedItem::Cut: text = "Ctrl+X"; break;
      case PredefinedItem::Paste: text = "Ctrl+V"; break;
      case PredefinedItem::SelectAll: text = "Ctrl+A"; break;
      case PredefinedItem::Undo: text = "Ctrl+Z"; break;
      case PredefinedItem::Redo: text = "Ctrl+Shift+Z"; break;
      case PredefinedItem::Fullscreen: text = "F11"; break;
      case PredefinedItem::Quit: text = "Ctrl+Q"; break;
      // The remaining predefined items start without a shortcut.
      default: return std::nullopt;
    }
    // The result is taken without a check because the texts are fixed above; a new one has to be a
    // text parse_accelerator accepts.
    return parse_accelerator(text).value();
  }

  // With an empty key the field is itself the argument, and the error names it directly. Otherwise
  // the error names the outer argument and the field goes into the reason: a bad `text` under
  // "items" is reported for "items" as "`text`: ...".
  std::string field_error(std::string_view key, std::string_view field, std::string_view reason) const {
    if (key.empty()) return error_of(source_, field, reason);
    return error_of(source_, key, "`" + std::string(field) + "`: " + std::string(reason));
  }

  telmi::expected<void, std::string> apply_options(MenuNode& node, const Json& spec, std::string_view key) {
    auto fail = [&](std::string_view name, std::string_view reason) {
      return telmi::unexpected(field_error(key, name, reason));
    };
    // Walks what the page sent rather than a list of known options, so that a misspelt one is
    // refused instead of ignored. A failure can leave the node half set; the builder then never
    // records it.
    for (const auto& [name, value] : spec.items()) {
      // kind, predefined, id and items are dealt with in node(). A null value is skipped whatever
      // its name, even an unknown one.
      if (value.is_null() || name == "kind" || name == "predefined" || name == "id" || name == "items") continue;
      if (name == "text") {
        if (auto ok = node.can_have_text(); !ok) return fail(name, ok.error());
        if (!value.is_string()) return fail(name, argread::type_mismatch(value, "a string"));
        node.text = value.get<std::string>();
      } else if (name == "enabled" || name == "checked") {
        // Each option asks the node first and looks at the value second, so an option that does
        // not suit the kind is reported as such even when its value is malformed too.
        auto ok = name == "enabled" ? node.can_be_enabled() : node.can_be_checked();
        if (!ok) return fail(name, ok.error());
        if (!value.is_boolean()) return fail(name, argread::type_mismatch(value, "a boolean"));
        (name == "enabled" ? node.enabled : node.checked) = value.get<bool>();
      } else if (name == "accelerator") {
        if (auto ok = node.can_have_accelerator(); !ok) return fail(name, ok.error());
        if (!value.is_string()) return fail(name, argread::type_mismatch(value, "a string"));
        auto accelerator = parse_accelerator(value.get<std::string>());
        if (!accelerator) return fail(name, accelerator.error());
        node.accelerator = std::move(*accelerator);
      } else if (name == "icon") {
        if (auto ok = node.can_have_icon(); !ok) return fail(name, ok.error());
        if (!value.is_number_unsigned()) return fail(name, argread::type_mismatch(value, "an image id"));
        auto image = table_.get<Image>(value.get<ResourceId>(), "image");
        if (!image) return fail(name, image.error());
        // The node holds the image itself rather than its id, so later drawing needs no lookup in
        // the table.
        node.icon = std::move(*image);
      } else {
        return fail(name, "unknown option");
      }
    }
    return {};
  }

  ArgSource source_;
  ResourceTable& table_;
  std::string_view app_name_;
  // Finished nodes waiting for commit, children before parents.
  std::vector<std::shared_ptr<MenuNode>> made_;
};

// The key is "rid" for the node a command works on, and "item" where a second node is named beside
// it.
NodeResult node_argument(ArgSource source, const ResourceTable& table, std::string_view key = "rid") {
  auto rid = required_id(source, key);
  if (!rid) return telmi::unexpected(std::move(rid).error());
  return table.get<MenuNode>(*rid, "menu item");
}

NodeResult container_argument(ArgSource source, const ResourceTable& table) {
  auto node = node_argument(source, table);
  // An id that leads to a node of the wrong kind gets its own message, apart from the lookup
  // failure, which is returned as it is.
  if (node && !(*node)->holds_items()) {
    return telmi::unexpected("resource id " + std::to_string((*node)->rid()) + " is " +
                             with_article(kind_text((*node)->kind)) + ", which has no items");
  }
  return node;
}

Answer add_items(std::string_view command, ArgSource source, ResourceTable& table, std::string_view app_name) {
  auto menu = container_argument(source, table);
  if (!menu) return telmi::unexpected(std::move(menu).error());
  // "prepend" keeps this zero; the other two commands set their own position.
  std::size_t position = 0;
  if (command == "append") {
    position = (*menu)->items.size();
  } else if (command == "insert") {
    auto at = argread::required_u64(source, "position");
    if (!at) return telmi::unexpected(std::move(at).error());
    position = static_cast<std::size_t>(*at);
  }
  auto given = argread::required_value(source, "items");
  if (!given) return telmi::unexpected(std::move(given).error());
  NodeBuilder builder(source, table, app_name);
  // All items are built before the menu is touched, so a bad description leaves it as it was.
  auto nodes = builder.items(**given, "items");
  if (!nodes) return telmi::unexpected(std::move(nodes).error());
  // All or nothing: the menu is put back when one of the items does not fit.
  auto before = (*menu)->items;
  // Adding i keeps the given order. Prepending A and B to a menu holding C puts A at 0 and B at 1,
  // giving A, B, C; inserting both at 0 would turn them round.
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    if (auto put = (*menu)->insert(position + i, (*nodes)[i]); !put) {
      (*menu)->items = std::move(before);
      return telmi::unexpected(error_of(source, "items", put.error()));
    }
  }
  // Comes after the last insert that can fail, so refused items never get ids, and before the
  // answer, which needs the ids it hands out.
  builder.commit();
  Json added = Json::array();
  for (const auto& node : *nodes) added.push_back(describe_node(node, table));
  return added;
}

// Removes by position or by node. By position, an empty result is answered with null and a removed
// node is described, so the page can go on using it; by node, the page already has the id and gets
// null, or the error from remove.
Answer remove_item(std::string_view command, ArgSource source, ResourceTable& table) {
  auto menu = container_argument(source, table);
  if (!menu) return telmi::unexpected(std::move(menu).error());
  if (command == "remove_at") {
    auto at = argread::required_u64(source, "position");
    if (!at) return telmi::unexpected(std::move(at).error());
    auto removed = (*menu)->remove_at(static_cast<std::size_t>(*at));
    return removed ? describe_node(removed, table) : Json(nullptr);
  }
  auto item = node_argument(source, table, "item");
  if (!item) return telmi::unexpected(std::move(item).error());
  if (auto removed = (*menu)->remove(**item); !removed) return telmi::unexpected(std::move(removed).error());
  return Json(nullptr);
}

// "get" looks for one item by its text id, not its resource id, and answers null when there is
// none. "items" describes the entries held directly by this menu; a submenu is one entry, whose
// own items are asked for with its rid.
Answer list_items(std::string_view command, ArgSource source, ResourceTable& table) {
  auto menu = container_argument(source, table);
  if (!menu) return telmi::unexpected(std::move(menu).error());
  if (command == "get") {
    auto id = argread::required_text(source, "id");
    if (!id) return telmi::unexpected(std::move(id).error());
    auto found = (*menu)->find(*id);
    return found ? describe_node(found, table) : Json(nullptr);
  }
  Json list = Json::array();
  for (const auto& item : (*menu)->items) list.push_back(describe_node(item, table));
  return list;
}

// The usual menu bar of a desktop application, built from predefined items.
Answer default_menu(ArgSource source, ResourceTable& table, std::string_view app_name) {
  // The menu is written as the description a page could send, so it is built and checked by the
  // same code. Each name must be known to predefined_from_text, as a single unknown one fails the
  // whole menu.
  auto submenu = [](std::string text, std::initializer_list<std::string_view> items) {
    Json list = Json::array();
    for (const auto item : items) list.push_back(Json{{"predefined", item}});
    return Json{{"kind", "submenu"}, {"text", std::move(text)}, {"items", std::move(list)}};
  };
  const Json spec{{"kind", "menu"},
                  {"items", Json::array({
                                submenu("File", {"close_window", "separator", "quit"}),
                                submenu("Edit", {"undo", "redo", "separator", "cut", "copy", "paste", "separator",
                                                 "select_all"}),
                                submenu("View", {"fullscreen"}),
                                submenu("Window", {"minimize", "maximize", "separator", "close_window"}),
                                submenu("Help", {"about"}),
                            })}};
  // A fresh set of nodes is made on every call; two default menus share no items.
  NodeBuilder builder(source, table, app_name);
  auto menu = builder.node(spec, "", false);
  if (!menu) return telmi::unexpected(std::move(menu).error());
  builder.commit();
  return describe_node(*menu, table);
}

Answer new_node(ArgSource source, ResourceTable& table, std::string_view app_name) {
  // Without a body there is no description to read. required_value is called only for its error,
  // so the page sees the usual message about a missing "kind".
  if (source.body == nullptr) return telmi::unexpected(argread::required_value(source, "kind").error());
  static const Json kEmpty = Json::object();
  // A body that is not an object counts as an empty description, which at the top level makes an
  // empty Menu. The empty object is static so that the reference stays valid.
  const Json& spec = source.body->is_object() ? *source.body : kEmpty;
  NodeBuilder builder(source, table, app_name);
  auto node = builder.node(spec, "", false);
  if (!node) return telmi::unexpected(std::move(node).error());
  builder.commit();
  return describe_node(*node, table);
}

// text, is_enabled, is_checked and their setters, set_accelerator and set_icon.
std::optional<MenuOutcome> property(std::string_view command, ArgSource source, ResourceTable& table) {
  static constexpr std::string_view kProperties[] = {"text",        "set_text",    "is_enabled",      "set_enabled",
                                                     "is_checked",  "set_checked", "set_accelerator", "set_icon"};
  // Decided before the arguments are read, so that an unknown command gives nullopt and not a
  // complaint about its rid. A new property needs both an entry in the list and a branch below.
  if (std::find(std::begin(kProperties), std::end(kProperties), command) == std::end(kProperties)) return std::nullopt;
  auto node = node_argument(source, table);
  if (!node) return MenuOutcome{telmi::unexpected(std::move(node).error())};
  MenuNode& n = **node;
  // Runs the second step only if the node's kind allows the property, so a setter on the wrong
  // kind fails before its argument is read.
  auto check = [](telmi::expected<void, std::string> allowed, auto&& then) -> MenuOutcome {
    if (!allowed) return MenuOutcome{telmi::unexpected(std::move(allowed).error())};
    return then();
  };
  auto set_bool = [&](std::string_view key, bool& target) -> MenuOutcome {
    auto value = required_bool(source, key);
    if (!value) return MenuOutcome{telmi::unexpected(std::move(value).error())};
    target = *value;
    // The second member marks a change. Setters give true once the new value is stored, even if it
    // equals the old one; getters and failures leave it at its default.
    return MenuOutcome{Json(nullptr), true};
  };
  if (command == "text") return check(n.can_have_text(), [&] { return MenuOutcome{Json(n.text)}; });
  if (command == "is_enabled") return check(n.can_be_enabled(), [&] { return MenuOutcome{Json(n.enabled)}; });
  if (command == "is_checked") return check(n.can_be_checked(), [&] { return MenuOutcome{Json(n.checked)}; });
  if (command == "set_enabled") return check(n.can_be_enabled(), [&] { return set_bool("enabled", n.enabled); });
  if (command == "set_checked") return check(n.can_be_checked(), [&] { return set_bool("checked", n.checked); });
  if (command == "set_text") {
    return check(n.can_have_text(), [&] {
      auto text = argread::required_text(source, "text");
      if (!text) return MenuOutcome{telmi::unexpected(std::move(text).error())};
      n.text = std::move(*text);
      return MenuOutcome{Json(nullptr), true};
    });
  }
  if (command == "set_accelerator") {
    return check(n.can_have_accelerator(), [&] {
      auto text = argread::optional_text(source, "accelerator");
      if (!text) return MenuOutcome{telmi::unexpected(std::move(text).error())};
      // Leaving the argument out is how a page removes the shortcut.
      if (!*text) {
        n.accelerator.reset();
        return MenuOutcome{Json(nullptr), true};
      }
      auto accelerator = parse_accelerator(**text);
      // The node is changed only after the text has parsed, so a bad shortcut leaves the old one
      // in place.
      if (!accelerator) return MenuOutcome{telmi::unexpected(error_of(source, "accelerator", accelerator.error()))};
      n.accelerator = std::move(*accelerator);
      return MenuOutcome{Json(nullptr), true};
    });
  }
  if (command == "set_icon") {
    return check(n.can_have_icon(), [&] {
      auto rid = argread::optional_u64(source, "icon");
      if (!rid) return MenuOutcome{telmi::unexpected(std::move(rid).error())};
      // As with the accelerator, no id means that the icon is taken away.
      if (!*rid) {
        n.icon.reset();
        return MenuOutcome{Json(nullptr), true};
      }
      auto image = table.get<Image>(**rid, "image");
      if (!image) return MenuOutcome{telmi::unexpected(std::move(image).error())};
      n.icon = std::move(*image);
      return MenuOutcome{Json(nullptr), true};
    });
  }
  // Every name in kProperties returns from a branch above; this line only completes the function.
  return std::nullopt;
}

}  // namespace

Json describe_node(const std::shared_ptr<MenuNode>& node, ResourceTable& table) {
  // Comes before rid() is read, so the answer carries the id the node has after the table has
  // dealt with it. This matters for nodes that live on in a menu while the page may have closed
  // their resource.
  table.restore(node);
  return Json{{"rid", node->rid()}, {"id", node->id}, {"kind", kind_text(node->kind)}};
}

std::optional<MenuOutcome> run_menu_command(std::string_view command, ArgSource source, ResourceTable& table,
                                            std::string_view app_name) {
  if (command == "new") return MenuOutcome{new_node(source, table, app_name)};
  if (command == "create_default") return MenuOutcome{default_menu(source, table, app_name)};
  if (command == "append" || command == "prepend" || command == "insert") {
    auto answer = add_items(command, source, table, app_name);
    // Read before the answer is moved into the outcome on the next line. Adding is all or nothing,
    // so a failed answer means that the menu is as it was.
    const bool changed = answer.has_value();
    return MenuOutcome{std::move(answer), changed};
  }
  if (command == "remove" || command == "remove_at") {
    auto answer = remove_item(command, source, table);
    const bool changed = answer.has_value();
    return MenuOutcome{std::move(answer), changed};
  }
  if (command == "items" || command == "get") return MenuOutcome{list_items(command, source, table)};
  // These two names are recognised so that the page gets a reason; nullopt would make them look
  // like unknown commands.
  if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp") {
    return MenuOutcome{telmi::unexpected(std::string(command) +
                                         " is not supported on Linux: it exists only for the macOS application menu")};
  }
  // Comes last and gives nullopt itself for names it does not know, so it also settles what
  // happens to every other command.
  return property(command, source, table);
}

}  // namespace shell::detail
