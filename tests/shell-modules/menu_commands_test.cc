// The menu commands on one webview's table, as a page calls them.
#include <gtest/gtest.h>

#include "modules/image_resource.h"
#include "modules/menu_commands.h"

namespace {

using shell::Json;
using shell::detail::MenuKind;
using shell::detail::MenuNode;
using shell::detail::ResourceTable;

// Each test gets a fresh table that its commands share, so an id returned by one call can be
// passed to the next. Tests use run when they expect an error or need the changed flag, ok when
// the command should succeed, and node to look at the object behind an answer.
class MenuCommands : public testing::Test {
 protected:
  telmi::expected<Json, std::string> run(const std::string& command, const Json& body, bool* changed = nullptr) {
    const std::string name = "plugin:menu|" + command;
    // The last argument is the application name, which comes back in the default menu's About
    // item.
    auto outcome = shell::detail::run_menu_command(command, shell::argread::ArgSource{name, &body}, table_, "Telmi-marovi");
    // No outcome at all means that the command is not handled here; a handled command that fails
    // carries its error inside the answer.
    if (!outcome) return telmi::unexpected(std::string("not handled"));
    // The flag is written only for handled commands, so callers set it to false beforehand.
    if (changed) *changed = outcome->changed;
    return outcome->answer;
  }
  Json ok(const std::string& command, const Json& body) {
    auto answer = run(command, body);
    EXPECT_TRUE(answer) << command << " " << body.dump() << ": " << answer.error();
    // A failure is recorded without ending the test, and the caller goes on with a null value.
    return answer ? *answer : Json();
  }
  std::shared_ptr<MenuNode> node(const Json& described) {
    return table_.get<MenuNode>(described.at("rid").get<std::uint64_t>(), "menu item").value();
  }
  ResourceTable table_;
};

TEST_F(MenuCommands, NewBuildsATreeAndTellsTheKindFromTheDescription) {
  // No item names its kind except the separator: nested items make "File" a submenu, and a checked
  // state makes "Dark" a check item, whatever its value. The outer object has items but no text,
  // which makes it a menu.
  const Json menu = ok("new", Json::parse(R"({"items": [
      {"text": "File", "id": "file", "items": [{"text": "Open", "id": "open", "accelerator": "Ctrl+O"},
                                               {"kind": "separator"},
                                               {"predefined": "quit"}]},
      {"text": "Dark", "checked": true},
      {"text": "Plain", "enabled": false}]})"));
  EXPECT_EQ(menu["kind"], "menu");
  auto root = node(menu);
  ASSERT_EQ(root->items.size(), 3u);
  const auto& file = root->items[0];
  EXPECT_EQ(file->kind, MenuKind::Submenu);
  // The page's spelling "Ctrl+O" is turned into the toolkit's form, with the key in lower case.
  EXPECT_EQ(file->items[0]->accelerator->toolkit, "<Control>o");
  EXPECT_TRUE(file->items[1]->is_separator());
  // The description gave only "quit"; the text and the shortcut come from the predefined item.
  EXPECT_EQ(file->items[2]->text, "Quit");
  EXPECT_EQ(file->items[2]->accelerator->toolkit, "<Control>q");
  EXPECT_EQ(root->items[1]->kind, MenuKind::Check);
  EXPECT_TRUE(root->items[1]->checked);
  EXPECT_FALSE(root->items[2]->enabled);
  // Every node is a resource of the webview; an item without an id takes its rid.
  EXPECT_EQ(table_.size(), 7u);
  EXPECT_EQ(root->items[1]->id, std::to_string(root->items[1]->rid()));

  // Text decides between the two containers: an empty object is a menu, while text with an empty
  // item list is a submenu.
  const struct {
    const char* body;
    const char* kind;
  } kinds[] = {{"{}", "menu"},           {R"({"text": "x"})", "item"},    {R"({"text": "x", "items": []})", "submenu"},
               {R"({"checked": false})", "check"}, {R"({"kind": "separator"})", "predefined"}};
  for (const auto& k : kinds) EXPECT_EQ(ok("new", Json::parse(k.body))["kind"], k.kind) << k.body;
}

TEST_F(MenuCommands, ABadDescriptionLeavesNothingBehind) {
  // A fault at the top level is reported under its own key. A fault in a nested item is reported
  // under `items`, followed by the inner key, as with `accelerator` and `checked`.
  const struct {
    const char* body;
    const char* error;
  } refused[] = {
      {R"({"kind": "window"})", "invalid args `kind` for command `plugin:menu|new`: unknown kind \"window\""},
      {R"({"text": 5})", "invalid args `text` for command `plugin:menu|new`: invalid type: integer `5`, expected a string"},
      {R"({"items": [{"text": "a"}, {"text": "b", "accelerator": "Ctrl+"}]})",
       "invalid args `items` for command `plugin:menu|new`: `accelerator`: invalid accelerator `Ctrl+`: no key after "
       "the modifiers"},
      {R"({"items": [{"text": "a", "checked": "yes"}]})",
       "invalid args `items` for command `plugin:menu|new`: `checked`: invalid type: string \"yes\", expected a boolean"},
      {R"({"kind": "item", "text": "a", "checked": true})",
       "invalid args `checked` for command `plugin:menu|new`: an item has no checked state"},
      {R"({"items": [{"predefined": "services"}]})",
       "invalid args `items` for command `plugin:menu|new`: `predefined`: unknown predefined item \"services\""},
      {R"({"items": [{"kind": "menu"}]})",
       "invalid args `items` for command `plugin:menu|new`: a menu cannot be an item; use a submenu"},
      {R"({"text": "a", "colour": "red"})", "invalid args `colour` for command `plugin:menu|new`: unknown option"},
      {R"({"kind": "icon", "icon": 999999999})",
       "invalid args `icon` for command `plugin:menu|new`: resource id 999999999 is not valid"},
  };
  for (const auto& r : refused) {
    auto answer = run("new", Json::parse(r.body));
    ASSERT_FALSE(answer) << r.body;
    EXPECT_EQ(answer.error(), r.error);
  }
  // In the third row item "a" is valid and only "b" fails, so an empty table shows that nodes
  // already accepted are not left registered.
  EXPECT_EQ(table_.size(), 0u);
}

TEST_F(MenuCommands, AppendPrependInsertAndRemove) {
  const Json menu = ok("new", Json::object());
  const auto rid = menu["rid"];
  const Json existing = ok("new", Json{{"text", "Existing"}, {"id", "existing"}});
  bool changed = false;
  // The list mixes a description, which creates an item, with the id of an item that exists
  // already. The answer describes both in the order given.
  auto appended = run("append", Json{{"rid", rid}, {"items", {{{"text", "B"}, {"id", "b"}}, existing["rid"]}}}, &changed);
  ASSERT_TRUE(appended) << appended.error();
  EXPECT_TRUE(changed);
  ASSERT_EQ(appended->size(), 2u);
  // The same description comes back, id included, so the existing item was attached and not
  // copied.
  EXPECT_EQ((*appended)[1], existing);
  // Here `items` is a single description without a list around it, which is accepted too.
  ok("prepend", Json{{"rid", rid}, {"items", {{"text", "A"}, {"id", "a"}}}});
  // Positions count from zero, so 1 puts the new item between "a" and "b".
  ok("insert", Json{{"rid", rid}, {"position", 1}, {"items", {{{"text", "A2"}, {"id", "a2"}}}}});
  // The ids are read back through the "items" command at each call, so they show the menu as it is
  // at that moment.
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& item : ok("items", Json{{"rid", rid}})) out.push_back(item["id"]);
    return out;
  };
  EXPECT_EQ(ids(), (std::vector<std::string>{"a", "a2", "b", "existing"}));

  // All or nothing: the second item is already there, so the first is not added either.
  const std::size_t before = table_.size();
  auto refused = run("append", Json{{"rid", rid}, {"items", {{{"text", "C"}}, existing["rid"]}}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid args `items` for command `plugin:menu|append`: item " +
                                 std::to_string(existing["rid"].get<std::uint64_t>()) + " is already in this menu");
  EXPECT_EQ(ids().size(), 4u);
  // The unchanged size shows that the node for "C" was not left in the table after the refusal.
  EXPECT_EQ(table_.size(), before);
  EXPECT_EQ(run("insert", Json{{"rid", rid}, {"position", 9}, {"items", {{"text", "Z"}}}}).error(),
            "invalid args `items` for command `plugin:menu|insert`: position 9 is past the end of the menu (4 items)");

  EXPECT_EQ(ok("remove_at", Json{{"rid", rid}, {"position", 0}})["id"], "a");
  // Removing past the end gives null, while inserting past the end is an error.
  EXPECT_EQ(ok("remove_at", Json{{"rid", rid}, {"position", 7}}), Json(nullptr));
  // Removal takes the item out of the menu but not out of the table. That is why the append to it
  // below is refused for being an item and not for an invalid id.
  EXPECT_EQ(ok("remove", Json{{"rid", rid}, {"item", existing["rid"]}}), Json(nullptr));
  // The item is no longer in the menu, so removing it a second time is an error, unlike an empty
  // position.
  EXPECT_FALSE(run("remove", Json{{"rid", rid}, {"item", existing["rid"]}}));
  EXPECT_EQ(ids(), (std::vector<std::string>{"a2", "b"}));
  EXPECT_EQ(run("append", Json{{"rid", existing["rid"]}, {"items", {{"text", "x"}}}}).error(),
            "resource id " + std::to_string(existing["rid"].get<std::uint64_t>()) + " is an item, which has no items");
}

TEST_F(MenuCommands, GetFindsDeepItemsAndAClosedItemCanBeNamedAgain) {
  const Json menu = ok("new", Json::parse(R"({"items": [{"text": "Edit", "items": [{"text": "Find", "id": "find"}]}]})"));
  // The search goes below the top level, since "find" sits inside the "Edit" submenu.
  const Json found = ok("get", Json{{"rid", menu["rid"]}, {"id", "find"}});
  EXPECT_EQ(found["kind"], "item");
  // An id that matches nothing is an ordinary null answer, not an error.
  EXPECT_EQ(ok("get", Json{{"rid", menu["rid"]}, {"id", "none"}}), Json(nullptr));

  // The page lets go of the item; the menu still shows it, so finding it hands it back.
  ASSERT_TRUE(table_.close(found["rid"].get<std::uint64_t>()));
  EXPECT_FALSE(run("text", Json{{"rid", found["rid"]}}));
  // The whole description has to match, so the item returns under its old rid and a page that kept
  // that number can use it again.
  EXPECT_EQ(ok("get", Json{{"rid", menu["rid"]}, {"id", "find"}}), found);
  EXPECT_EQ(ok("text", Json{{"rid", found["rid"]}}), "Find");
}

TEST_F(MenuCommands, PropertiesReadAndChange) {
  auto image = shell::detail::image_from_rgba(std::vector<std::uint8_t>(4, 255), 1, 1).value();
  // Images and menu items share one table and one range of ids, which is what lets a command be
  // given an id of the wrong type further down.
  const auto image_rid = table_.add(image);
  const Json check = ok("new", Json{{"text", "Dark"}, {"checked", false}});
  const Json icon = ok("new", Json{{"text", "Logo"}, {"icon", image_rid}});
  const Json rid{{"rid", check["rid"]}};
  bool changed = false;

  EXPECT_EQ(ok("text", rid), "Dark");
  ASSERT_TRUE(run("set_text", Json{{"rid", check["rid"]}, {"text", "Night"}}, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(ok("text", rid), "Night");
  ok("set_checked", Json{{"rid", check["rid"]}, {"checked", true}});
  EXPECT_EQ(ok("is_checked", rid), true);
  ok("set_enabled", Json{{"rid", check["rid"]}, {"enabled", false}});
  EXPECT_EQ(ok("is_enabled", rid), false);
  ok("set_accelerator", Json{{"rid", check["rid"]}, {"accelerator", "Ctrl+D"}});
  EXPECT_EQ(node(check)->accelerator->toolkit, "<Control>d");
  // Null clears the shortcut, just as it clears the icon below.
  ok("set_accelerator", Json{{"rid", check["rid"]}, {"accelerator", nullptr}});
  EXPECT_FALSE(node(check)->accelerator);
  // The item refers to the very image that was added to the table, not to a copy.
  EXPECT_EQ(node(icon)->icon, image);
  ok("set_icon", Json{{"rid", icon["rid"]}, {"icon", nullptr}});
  EXPECT_EQ(node(icon)->icon, nullptr);

  // The id is valid, but the item's kind does not have this property, so the message names the
  // kind.
  EXPECT_EQ(run("set_checked", Json{{"rid", icon["rid"]}, {"checked", true}}).error(), "an icon has no checked state");
  // The number 1 is not taken as true; only a JSON boolean will do.
  EXPECT_EQ(run("set_enabled", Json{{"rid", check["rid"]}, {"enabled", 1}}).error(),
            "invalid args `enabled` for command `plugin:menu|set_enabled`: invalid type: integer `1`, expected a boolean");
  // A live id of the wrong type gets a message naming both types, in contrast to "is not valid"
  // for an unknown id.
  EXPECT_EQ(run("set_icon", Json{{"rid", icon["rid"]}, {"icon", check["rid"]}}).error(),
            "resource id " + std::to_string(check["rid"].get<std::uint64_t>()) + " is a menu item, not an image");
  EXPECT_EQ(run("text", Json{{"rid", image_rid}}).error(),
            "resource id " + std::to_string(image_rid) + " is an image, not a menu item");
  EXPECT_EQ(run("set_accelerator", Json{{"rid", check["rid"]}, {"accelerator", "Ctrl+Hyper"}}).error(),
            "invalid args `accelerator` for command `plugin:menu|set_accelerator`: invalid accelerator `Ctrl+Hyper`: "
            "unknown key `Hyper`");
}

TEST_F(MenuCommands, DefaultMenuAndTheMacOnlyCommands) {
  const Json menu = ok("create_default", Json::object());
  std::vector<std::string> titles;
  for (const auto& item : node(menu)->items) titles.push_back(item->text);
  EXPECT_EQ(titles, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
  // Index 4 is "Help", the last menu, and its first item carries the name that run passes in.
  EXPECT_EQ(node(menu)->items[4]->items[0]->text, "About Telmi-marovi");

  // The id names a real menu, so the refusal comes from the platform and not from the argument.
  for (const char* command : {"set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"}) {
    EXPECT_EQ(run(command, Json{{"rid", menu["rid"]}}).error(),
              std::string(command) + " is not supported on Linux: it exists only for the macOS application menu");
  }
  // The text "not handled" is produced by run itself when the dispatcher returns no outcome.
  EXPECT_EQ(run("popup", Json{{"rid", menu["rid"]}}).error(), "not handled") << "popup belongs to the view";
}

TEST_F(MenuCommands, AnotherWebviewsMenuIsOutOfReach) {
  ResourceTable other_webview;
  const Json body = Json::object();
  const std::string name = "plugin:menu|new";
  // The dispatcher is called directly because run is tied to table_.
  const auto theirs =
      shell::detail::run_menu_command("new", shell::argread::ArgSource{name, &body}, other_webview, "x")->answer.value();
  const std::string invalid = "resource id " + std::to_string(theirs["rid"].get<std::uint64_t>()) + " is not valid";
  EXPECT_EQ(run("items", Json{{"rid", theirs["rid"]}}).error(), invalid);
  // This menu is created in table_ after the foreign one, so the next check also needs ids that
  // differ between tables: with equal numbering, the foreign id would name this very menu.
  const Json mine = ok("new", Json::object());
  // The target menu is valid, so only the id in `items` can cause the refusal.
  EXPECT_EQ(run("append", Json{{"rid", mine["rid"]}, {"items", theirs["rid"]}}).error(), invalid);
}

}  // namespace
