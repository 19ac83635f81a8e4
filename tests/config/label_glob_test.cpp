#include <gtest/gtest.h>

#include <string_view>

#include "config/permissions.h"

namespace {

struct GlobCase {
  std::string_view pattern;
  std::string_view label;
  bool matches;
};

TEST(LabelGlob, MatchesWholeLabelCaseSensitive) {
  const GlobCase cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"telmi-vorta-*", "telmi-vorta-", true},
      {"telmi-vorta-*", "telmi-vorta-7", true},
      {"telmi-vorta-*", "telmi-vorta", false},
      {"telmi-vorta-*", "TELMI-VORTA-1", false},
      {"telmi-vorta-*", "x-telmi-vorta-1", false},
      {"private-*", "private-", true},
      {"private-*", "private-a-b", true},
      {"private-*", "private", false},
      {"*", "", true},
      {"*", "anything", true},
      {"", "", true},
      {"", "a", false},
      {"*-x", "a-x", true},
      {"*-x", "-x", true},
      {"*-x", "a-y", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "acb", false},
      // The head and the tail may not share characters of the label.
      {"ab*ba", "aba", false},
      {"ab*ba", "abba", true},
      // A middle piece taken at its leftmost place must not hide a later match.
      {"*ab*ab", "abab", true},
      {"*ab*ab", "aab", false},
      {"a**b", "ab", true},
      {"a.b", "a.b", true},
      {"a.b", "axb", false},
  };
  for (const auto& c : cases) {
    auto glob = config::LabelGlob::compile(c.pattern);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob->matches(c.label), c.matches) << "pattern " << c.pattern << " label " << c.label;
    EXPECT_EQ(glob->text(), c.pattern);
  }
}

TEST(LabelGlob, RefusesMetacharactersItDoesNotImplement) {
  for (std::string_view pattern : {"main?", "[ab]", "a]", "{a,b}", "x}", "a\\*"}) {
    EXPECT_FALSE(config::LabelGlob::compile(pattern)) << pattern;
  }
}

}  // namespace
