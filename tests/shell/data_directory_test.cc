// The webview data directory: where it lies and how it is made.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "web_context.h"

namespace shell::detail {
namespace {

class DataDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("shell-data-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_);
    save("XDG_DATA_HOME", saved_data_);
    save("HOME", saved_home_);
  }
  void TearDown() override {
    restore("XDG_DATA_HOME", saved_data_);
    restore("HOME", saved_home_);
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(root_);
  }
  static void save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  static void restore(const char* name, const std::optional<std::string>& slot) {
    if (slot) {
      ::setenv(name, slot->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::filesystem::path root_;
  std::optional<std::string> saved_data_, saved_home_;
};

TEST_F(DataDirectory, AbsoluteXdgDataHomeWinsAndMissingParentsAreMade) {
  const std::string base = (root_ / "deep" / "data").string();
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_TRUE(directory) << directory.error();
  EXPECT_EQ(*directory, base + "/io.telmi.desktop.marovi");
  EXPECT_TRUE(std::filesystem::is_directory(*directory));
}

TEST_F(DataDirectory, UnsetEmptyOrRelativeXdgDataHomeFallsBackToHome) {
  const std::string home = (root_ / "home").string();
  ::setenv("HOME", home.c_str(), 1);
  for (const char* value : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    if (value) {
      ::setenv("XDG_DATA_HOME", value, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    auto directory = prepare_data_directory("io.telmi.desktop.marovi");
    ASSERT_TRUE(directory) << directory.error();
    EXPECT_EQ(*directory, home + "/.local/share/io.telmi.desktop.marovi") << (value ? value : "(unset)");
  }
}

TEST_F(DataDirectory, FailureCarriesTheSystemsErrorText) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  std::filesystem::create_directories(root_ / "locked");
  std::filesystem::permissions(root_ / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string base = (root_ / "locked" / "data").string();
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "Permission denied (os error 13)");
}

TEST_F(DataDirectory, AFileInTheWayIsReported) {
  std::FILE* blocker = std::fopen((root_ / "file").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  const std::string base = (root_ / "file").string();
  ::setenv("XDG_DATA_HOME", base.c_str(), 1);
  auto directory = prepare_data_directory("io.telmi.desktop.marovi");
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace shell::detail
