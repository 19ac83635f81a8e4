// The webview data directory: where it lies and how it is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scoped_env.h"
#include "scratch_dir.h"
#include "web_context.h"

namespace shell::detail {
namespace {

class DataDirectory : public ::testing::Test {
 protected:
  telmi::testing::ScratchDir scratch_;
  // Bound to a path inside scratch_, so it must stay declared after it: members are initialised in
  // declaration order.
  const std::filesystem::path& root_ = scratch_.path();
  telmi::testing::ScopedEnv env_;
};

TEST_F(DataDirectory, AbsoluteXdgDataHomeWinsAndMissingParentsAreMade) {
  // Neither "deep" nor "data" exists yet, so the call has to make both before the application's
  // own directory.
  const std::string base = (root_ / "deep" / "data").string();
  env_.set("XDG_DATA_HOME", base);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_TRUE(directory) << directory.error();
  EXPECT_EQ(*directory, base + "/io.telmi.desktop.marovi");
  EXPECT_TRUE(std::filesystem::is_directory(*directory));
}

TEST_F(DataDirectory, UnsetEmptyOrRelativeXdgDataHomeFallsBackToHome) {
  const std::string home = (root_ / "home").string();
  env_.set("HOME", home);
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile. The later rounds find the directory already made and must succeed as well.
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    // Null becomes nullopt, while "" stays a set but empty variable, so the two cases are tested
    // apart.
    env_.set("XDG_DATA_HOME", value ? std::optional<std::string>(value) : std::nullopt);
    auto directory = prepare_data_directory("io.telmi.desktop.marovi");
    ASSERT_TRUE(directory) << directory.error();
    EXPECT_EQ(*directory, home + "/.local/share/io.telmi.desktop.marovi") << (value ? value : "(unset)");
  }
}

TEST_F(DataDirectory, FailureCarriesTheSystemsErrorText) {
  // Root bypasses the permission bits, so the expected failure would not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  std::filesystem::create_directories(root_ / "locked");
  // Read and execute without write: the directory can be entered, but making "data" in it fails
  // with EACCES, which is 13 on Linux.
  std::filesystem::permissions(root_ / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string base = (root_ / "locked" / "data").string();
  env_.set("XDG_DATA_HOME", base);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "Permission denied (os error 13)");
}

TEST_F(DataDirectory, AFileInTheWayIsReported) {
  // A regular file stands where a parent directory is needed, so creating anything below it fails
  // with ENOTDIR, 20 on Linux.
  telmi::testing::write_file(root_ / "file", "");
  const std::string base = (root_ / "file").string();
  env_.set("XDG_DATA_HOME", base);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace shell::detail
