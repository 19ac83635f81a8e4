#include <gtest/gtest.h>

#include "weburl/url.h"

namespace weburl {
namespace {

TEST(UrlParse, Placeholder) { EXPECT_TRUE(parse("https://example.com/").has_value()); }

}  // namespace
}  // namespace weburl
