// One table per webview: typed look-up, closing, and ids that mean nothing in another table.
#include <gtest/gtest.h>

#include "modules/resource_table.h"

namespace {

using shell::detail::Resource;
using shell::detail::ResourceTable;

// The kind name goes into the error texts, so a wrong look-up on a `Thing` says that the id "is an
// image".
struct Thing final : Resource {
  std::string_view kind_name() const override { return "image"; }
};
struct Other final : Resource {
  std::string_view kind_name() const override { return "menu"; }
};

TEST(ResourceTable, FindsByIdAndKindAndForgetsOnClose) {
  ResourceTable table;
  auto thing = std::make_shared<Thing>();
  const auto id = table.add(thing);
  EXPECT_EQ(thing->rid(), id);
  EXPECT_EQ(table.get<Thing>(id, "image").value(), thing);
  // The id is live but belongs to a `Thing`, so the error names both kinds instead of calling the
  // id invalid.
  EXPECT_EQ(table.get<Other>(id, "menu").error(), "resource id " + std::to_string(id) + " is an image, not a menu");

  ASSERT_TRUE(table.close(id));
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.get<Thing>(id, "image").error(), "resource id " + std::to_string(id) + " is not valid");
  EXPECT_EQ(table.close(id).error(), "resource id " + std::to_string(id) + " is not valid");
  // Only the test's own pointer may remain; a higher count would mean that closing kept the
  // resource alive.
  EXPECT_EQ(thing.use_count(), 1) << "the table still holds a closed resource";
}

TEST(ResourceTable, IdsOfOneTableNameNothingInAnother) {
  ResourceTable mine, theirs;
  const auto their_id = theirs.add(std::make_shared<Thing>());
  const auto my_id = mine.add(std::make_shared<Thing>());
  // Both are the first id of a fresh table, so numbering that started at the same value in each
  // table would fail here.
  EXPECT_NE(their_id, my_id);
  EXPECT_FALSE(mine.find(their_id));
  EXPECT_FALSE(mine.close(their_id));
  EXPECT_TRUE(theirs.find(their_id)) << "closing a foreign id must not reach the other table";
}

TEST(ResourceTable, RestoreHoldsAClosedResourceUnderItsOwnId) {
  ResourceTable table;
  auto thing = std::make_shared<Thing>();
  const auto id = table.add(thing);
  ASSERT_TRUE(table.close(id));
  table.restore(thing);
  // The second restore changes nothing: the size stays 1 and the id given by `add` still finds the
  // resource.
  table.restore(thing);
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get<Thing>(id, "image").value(), thing);
}

}  // namespace
