// The paths a file drop reports.
#include <gtest/gtest.h>

#include "window/drag_drop.h"

namespace shell::detail {
namespace {

TEST(DragDrop, UriListGivesLocalPathsOnly) {
  const std::string list =
      "# a comment\r\n"
      "file:///home/user/a%20b.txt\r\n"
      "https://example.com/not-a-file\r\n"
      "\r\n"
      "file:///tmp/%D9%81.png\n"
      "file:///last";
  // %20 becomes a space and %D9%81 two raw bytes. Comment, https and blank lines give nothing; a
  // bare \n also ends a line, and the last needs no ending.
  EXPECT_EQ(paths_of_uri_list(list), (std::vector<std::string>{"/home/user/a b.txt", "/tmp/\xd9\x81.png", "/last"}));
  EXPECT_TRUE(paths_of_uri_list("").empty());
}

}  // namespace
}  // namespace shell::detail
