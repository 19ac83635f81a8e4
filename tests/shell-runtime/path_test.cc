/*
 * Checks path handling on text and the look-up of well-known directories. The path functions are
 * run over tables that pair each input with the result of every function, so a row shows how they
 * differ on the same path. Resolving takes the working directory as an argument, which keeps those
 * results independent of where the test runs. The directory tests set environment variables first
 * and then compare the located paths.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base_dirs.h"
#include "path_ops.h"
#include "scoped_env.h"

namespace {

namespace pathops = shell::pathops;
namespace basedirs = shell::basedirs;

// One input with what each function makes of it. The functions treat the input separately: for
// `/a//b/./c/`, normalizing gives `/a/b/c/`, but the directory part is `/a//b/.`, cut from the
// text as it was written.
struct OnePath {
  const char* path;
  const char* normalized;
  const char* dirname;
  const char* basename;
  const char* extname;
  bool absolute;
};

TEST(PathOps, OnePathTable) {
  // Normalizing keeps a trailing slash, so `a/../` becomes `./` while `a/..` becomes `.`. At the
  // root `..` has nowhere to go and disappears; in a relative path it stays, as in `../b`. A
  // single leading dot starts no extension, so `.bashrc` has none, but `..index` has `.index` and
  // `name.` has just the dot.
  const OnePath cases[] = {
      {"", ".", ".", "", "", false},
      {"/", "/", "/", "", "", true},
      {"//", "/", "/", "", "", true},
      {".", ".", ".", ".", "", false},
      {"..", "..", ".", "..", "", false},
      {"./", "./", ".", ".", "", false},
      {"a", "a", ".", "a", "", false},
      {"a/b/c.txt", "a/b/c.txt", "a/b", "c.txt", ".txt", false},
      {"/a//b/./c/", "/a/b/c/", "/a//b/.", "c", "", true},
      {"/a/b/../../..", "/", "/a/b/../..", "..", "", true},
      {"a/../../b", "../b", "a/../..", "b", "", false},
      {"a/..", ".", "a", "..", "", false},
      {"a/../", "./", "a", "..", "", false},
      {"/home/u/archive.tar.gz", "/home/u/archive.tar.gz", "/home/u", "archive.tar.gz", ".gz", true},
      {"/home/u/.bashrc", "/home/u/.bashrc", "/home/u", ".bashrc", "", true},
      {"/home/u/.conf.d", "/home/u/.conf.d", "/home/u", ".conf.d", ".d", true},
      {"name.", "name.", ".", "name.", ".", false},
      {"..index", "..index", ".", "..index", ".index", false},
      {"//a", "/a", "/", "a", "", true},
      {"پوشه/فایل.متن", "پوشه/فایل.متن", "پوشه", "فایل.متن", ".متن", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(pathops::normalize(c.path), c.normalized);
    EXPECT_EQ(pathops::dirname(c.path), c.dirname);
    EXPECT_EQ(pathops::basename(c.path), c.basename);
    EXPECT_EQ(pathops::extname(c.path), c.extname);
    EXPECT_EQ(pathops::is_absolute(c.path), c.absolute);
  }
}

// A trailing slash is dropped before the suffix is compared. `.html` stays whole because cutting
// would leave nothing, and `.htm` cuts nothing because the name does not end with it.
TEST(PathOps, BasenameCutsASuffixOnlyWhenSomethingRemains) {
  EXPECT_EQ(pathops::basename("/a/b.html", ".html"), "b");
  EXPECT_EQ(pathops::basename("/a/b.html/", ".html"), "b");
  EXPECT_EQ(pathops::basename("/a/.html", ".html"), ".html");
  EXPECT_EQ(pathops::basename("/a/b.html", ".htm"), "b.html");
  EXPECT_EQ(pathops::basename("/a/b.html", ""), "b.html");
}

struct ManyPaths {
  std::vector<std::string> parts;
  const char* joined;
  const char* resolved;  // from the working directory /work/dir
};

// Joining treats a later absolute part as one more piece, while resolving starts again from it:
// `/first`, `/second`, `c` joins to `/first/second/c` but resolves to `/second/c`. Resolving also
// drops a trailing slash that joining keeps. Three `..` from `/work/dir` climb past the root and
// stop there, giving `/up`.
TEST(PathOps, JoinAndResolveTable) {
  const ManyPaths cases[] = {
      {{}, ".", "/work/dir"},
      {{""}, ".", "/work/dir"},
      {{"a", "b"}, "a/b", "/work/dir/a/b"},
      {{"a/", "/b/"}, "a/b/", "/b"},
      {{"/x", "y", "..", "z"}, "/x/z", "/x/z"},
      {{"a", "", "b"}, "a/b", "/work/dir/a/b"},
      {{"/first", "/second", "c"}, "/first/second/c", "/second/c"},
      {{"..", "..", "..", "up"}, "../../../up", "/up"},
      {{"/"}, "/", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.parts));
    EXPECT_EQ(pathops::join(c.parts), c.joined);
    EXPECT_EQ(pathops::resolve(c.parts, "/work/dir"), c.resolved);
  }
}

// Names are case-sensitive, so "Home" is refused. Numbers have to be JSON integers: 1 and 17 are
// accepted, their outer neighbours 0 and 18 are not, and neither is 1.0.
TEST(BaseDirs, DirectoryByNameOrNumber) {
  using basedirs::Directory;
  const std::pair<const char*, std::optional<Directory>> cases[] = {
      {R"("home")", Directory::Home},         {"1", Directory::Home},
      {R"("app_log")", Directory::AppLog},    {"17", Directory::AppLog},
      {R"("app_config")", Directory::AppConfig},
      {R"("Home")", std::nullopt},            {"0", std::nullopt},
      {"18", std::nullopt},                   {"-1", std::nullopt},
      {"1.0", std::nullopt},                  {"null", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto found = basedirs::directory_from_json(nlohmann::json::parse(text));
    // Must stop the test on a mismatch, because the comparison below dereferences the result.
    ASSERT_EQ(found.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(*found, *expected);
    }
  }
  EXPECT_EQ(basedirs::directory_from_json(nlohmann::json::parse(R"("Home")")).error(),
            R"(unknown directory string "Home")");
  EXPECT_EQ(basedirs::directory_from_json(nlohmann::json::parse("18")).error(), "unknown directory integer `18`");
  EXPECT_EQ(basedirs::directory_from_json(nlohmann::json::parse("true")).error(),
            "invalid type: boolean `true`, expected a directory name or number");
}

class Environment : public ::testing::Test {
 protected:
  telmi::testing::ScopedEnv env_;
};

TEST_F(Environment, BaseDirectoriesFollowTheXdgVariables) {
  using basedirs::Directory;
  env_.set("HOME", "/home/tester");
  // The trailing slash must not survive, or appending the identifier would double it.
  env_.set("XDG_DATA_HOME", "/xdg/data/");
  // A relative value is treated as unset, so the configuration directory falls back to `.config`
  // under `HOME`, just as the unset cache variable falls back to `.cache`.
  env_.set("XDG_CONFIG_HOME", "relative/ignored");
  env_.set("XDG_CACHE_HOME", std::nullopt);
  env_.set("XDG_RUNTIME_DIR", "/run/user/1000");
  env_.set("TMPDIR", std::nullopt);
  const std::string id = "io.telmi.desktop.marovi";
  // The data and local data directories of the application are the same path here, and its logs
  // lie in a `logs` folder below it.
  const std::pair<Directory, const char*> cases[] = {
      {Directory::Home, "/home/tester"},
      {Directory::Data, "/xdg/data"},
      {Directory::Config, "/home/tester/.config"},
      {Directory::Cache, "/home/tester/.cache"},
      {Directory::Temp, "/tmp"},
      {Directory::Runtime, "/run/user/1000"},
      {Directory::AppData, "/xdg/data/io.telmi.desktop.marovi"},
      {Directory::AppLocalData, "/xdg/data/io.telmi.desktop.marovi"},
      {Directory::AppConfig, "/home/tester/.config/io.telmi.desktop.marovi"},
      {Directory::AppCache, "/home/tester/.cache/io.telmi.desktop.marovi"},
      {Directory::AppLog, "/xdg/data/io.telmi.desktop.marovi/logs"},
  };
  for (const auto& [directory, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(directory));
    auto located = basedirs::locate(directory, id);
    ASSERT_TRUE(located) << located.error();
    EXPECT_EQ(*located, expected);
  }
}

TEST_F(Environment, MissingOrUnsafeDirectoriesAreErrors) {
  using basedirs::Directory;
  // The runtime directory has no fallback under `HOME`, so an unset or relative variable is an
  // error here.
  env_.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(basedirs::locate(Directory::Runtime, "id").error(), "the runtime directory is not known");
  env_.set("XDG_RUNTIME_DIR", "run/relative");
  EXPECT_FALSE(basedirs::locate(Directory::Runtime, "id"));
  // The identifier is appended as a single path component. An empty one or `.` would name the
  // shared data directory itself, `..` would lead out of it, and `a/b` would add two levels.
  for (const char* identifier : {"", "..", "a/b", "."}) {
    SCOPED_TRACE(identifier);
    EXPECT_EQ(basedirs::locate(Directory::AppData, identifier).error(), "the application has no usable identifier");
  }
}

}  // namespace
