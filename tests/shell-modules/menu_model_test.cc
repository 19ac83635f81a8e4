// The menu tree's own rules: accelerators, what goes where, and which kind has which property.
#include <gtest/gtest.h>

#include "modules/menu_model.h"

namespace {

using shell::detail::MenuKind;
using shell::detail::MenuNode;
using shell::detail::PredefinedItem;

// Ownership is shared because a test keeps its own handle to a node that a tree also holds. The id
// stays empty unless the test looks the node up by it.
std::shared_ptr<MenuNode> node(MenuKind kind, std::string id = "") {
  return std::make_shared<MenuNode>(kind, std::move(id));
}

// Runs accepted spellings first, then refused ones. `Ctrl` and `ctrl` mean the same, modifiers
// come out as bracketed tags, and a single letter is lowered, so `Ctrl+Shift+Q` ends in `q`.
TEST(MenuAccelerator, ReadsWhatPagesWriteInTheToolkitsForm) {
  // `Ctrl++` has the plus sign itself as its key, so the text cannot simply be cut at each plus.
  // In `ctrl+control+s` both words name one modifier, which must appear once in the output.
  const struct {
    const char* text;
    const char* toolkit;
  } cases[] = {
      {"Ctrl+Shift+Q", "<Control><Shift>q"},
      {"CmdOrCtrl+N", "<Control>n"},
      {"CommandOrControl+Alt+F5", "<Control><Alt>F5"},
      {"ctrl+control+s", "<Control>s"},
      {"Super+Enter", "<Super>Return"},
      {"Alt+PageDown", "<Alt>Page_Down"},
      {"Ctrl++", "<Control>plus"},
      {"Ctrl+,", "<Control>comma"},
      {"F24", "F24"},
      {"Escape", "Escape"},
  };
  for (const auto& c : cases) {
    auto parsed = shell::detail::parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->toolkit, c.toolkit) << c.text;
    EXPECT_EQ(parsed->text, c.text);
  }
  // The last piece is read as the key, so `Ctrl+Shift` fails on `Shift` as an unknown key, not as
  // a modifier.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"", "invalid accelerator ``: it is empty"},
      {"Ctrl+", "invalid accelerator `Ctrl+`: no key after the modifiers"},
      {"Hyper+A", "invalid accelerator `Hyper+A`: unknown modifier `Hyper`"},
      {"Ctrl+F25", "invalid accelerator `Ctrl+F25`: unknown key `F25`"},
      {"Ctrl+Shift", "invalid accelerator `Ctrl+Shift`: unknown key `Shift`"},
      {"Ctrl+é", "invalid accelerator `Ctrl+é`: unknown key `é`"},
  };
  for (const auto& r : refused) EXPECT_EQ(shell::detail::parse_accelerator(r.text).error(), r.error);
}

TEST(MenuTree, InsertKeepsTheTreeFinite) {
  auto menu = node(MenuKind::Menu);
  auto file = node(MenuKind::Submenu);
  auto recent = node(MenuKind::Submenu);
  ASSERT_TRUE(menu->insert(0, file));
  ASSERT_TRUE(file->insert(0, recent));

  // `file` already holds `recent`, so this insert would close a loop and a walk down the tree
  // would not end. The check must look below the node being inserted, not only compare it with the
  // target.
  EXPECT_EQ(recent->insert(0, file).error(), "a submenu cannot be put inside itself");
  EXPECT_EQ(file->insert(0, file).error(), "a submenu cannot be put inside itself");
  EXPECT_EQ(file->insert(0, node(MenuKind::Menu)).error(), "a menu cannot be an item; use a submenu");
  EXPECT_EQ(node(MenuKind::Item)->insert(0, node(MenuKind::Item)).error(), "an item has no items");
  // With one item in the menu, positions 0 and 1 are valid; 1 appends, as the insert of `shared`
  // below does.
  EXPECT_EQ(menu->insert(2, node(MenuKind::Item)).error(), "position 2 is past the end of the menu (1 items)");
  EXPECT_EQ(menu->insert(0, file).error(), "item 0 is already in this menu");
  // The same item may sit in two menus.
  auto shared = node(MenuKind::Item);
  EXPECT_TRUE(menu->insert(1, shared));
  EXPECT_TRUE(file->insert(0, shared));
}

// Two items share the id `open`: one inside `file` at position 0, the other directly in the menu
// at position 1. Depth-first search enters `file` first and returns the nested one; a search level
// by level would return `second_open`.
TEST(MenuTree, RemovesAndFindsDepthFirst) {
  auto menu = node(MenuKind::Menu);
  auto file = node(MenuKind::Submenu, "file");
  auto open = node(MenuKind::Item, "open");
  auto second_open = node(MenuKind::Item, "open");
  ASSERT_TRUE(menu->insert(0, file));
  ASSERT_TRUE(file->insert(0, open));
  ASSERT_TRUE(menu->insert(1, second_open));

  EXPECT_EQ(menu->find("open"), open);
  EXPECT_EQ(menu->find("file"), file);
  EXPECT_EQ(menu->find("nothing"), nullptr);

  // A position past the end gives null and removes nothing, so the next line still finds
  // `second_open` at 1.
  EXPECT_EQ(menu->remove_at(5), nullptr);
  EXPECT_EQ(menu->remove_at(1), second_open);
  EXPECT_FALSE(menu->remove(*open)) << "only direct items are removed";
  EXPECT_TRUE(file->remove(*open));
  EXPECT_TRUE(file->items.empty());
}

TEST(MenuTree, EachKindHasItsOwnProperties) {
  auto separator = node(MenuKind::Predefined);
  separator->predefined = PredefinedItem::Separator;
  // The predefined kind alone does not settle the properties: a copy item takes text and a
  // separator does not, so both are tried.
  auto copy = node(MenuKind::Predefined);
  copy->predefined = PredefinedItem::Copy;
  // text, enabled, checked, accelerator, icon
  const struct {
    std::shared_ptr<MenuNode> node;
    std::array<bool, 5> allowed;
  } cases[] = {
      {node(MenuKind::Menu), {false, false, false, false, false}},
      {node(MenuKind::Submenu), {true, true, false, false, false}},
      {node(MenuKind::Item), {true, true, false, true, false}},
      {node(MenuKind::Check), {true, true, true, true, false}},
      {node(MenuKind::Icon), {true, true, false, true, true}},
      {copy, {true, true, false, true, false}},
      {separator, {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(shell::detail::kind_text(c.node->kind)));
    const MenuNode& n = *c.node;
    EXPECT_EQ(n.can_have_text().has_value(), c.allowed[0]);
    EXPECT_EQ(n.can_be_enabled().has_value(), c.allowed[1]);
    EXPECT_EQ(n.can_be_checked().has_value(), c.allowed[2]);
    EXPECT_EQ(n.can_have_accelerator().has_value(), c.allowed[3]);
    EXPECT_EQ(n.can_have_icon().has_value(), c.allowed[4]);
  }
  EXPECT_EQ(separator->can_have_text().error(), "a separator has no text");
  EXPECT_EQ(node(MenuKind::Item)->can_be_checked().error(), "an item has no checked state");
}

}  // namespace
