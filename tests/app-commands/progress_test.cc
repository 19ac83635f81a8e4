#include <gtest/gtest.h>

#include <limits>

#include "progress.h"

namespace telmi::update {
namespace {

TEST(ProgressPercent, RoundsHalfAwayFromZeroAndStopsAt100) {
  const struct {
    std::uint64_t received, total;
    std::int32_t percent;
  } cases[] = {
      {1, 3, 33},   {2, 3, 67},  {1, 200, 1},  {199, 200, 100}, {300, 400, 75}, {0, 400, 0},
      {401, 400, 100}, {std::numeric_limits<std::uint64_t>::max(), 1, 100}, {5, 0, -1}, {0, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
  }
}

TEST(ProgressJson, IsCompactWithItsMembersInOrder) {
  EXPECT_EQ(progress_json({300, 400, 75}), R"({"received":300,"total":400,"percent":75})");
  EXPECT_EQ(progress_json({12, 0, -1}), R"({"received":12,"total":0,"percent":-1})");
  EXPECT_EQ(progress_json({18446744073709551615u, 1, 100}),
            R"({"received":18446744073709551615,"total":1,"percent":100})");
}

}  // namespace
}  // namespace telmi::update
