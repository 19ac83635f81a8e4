/*
 * Checks how the sign-in directory is chosen from the environment, how the signed-out marker in it
 * is read, and how the device lock file is taken, waited for, taken over and released. The tests
 * work on real files in scratch directories. The lock tests imitate another holder by writing the
 * lock file by hand and shifting its modification time, since a lock's age decides whether it may
 * be taken over. The checks on foreign owners run only as root, because they hand files to another
 * user id.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "signin/directory.h"
#include "test_support.h"

namespace signin {
namespace {

using namespace std::chrono_literals;
using testing_support::read_file;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;
using testing_support::set_mtime_from_now;
using testing_support::write_file;

using Env = std::optional<std::string>;
// Stands for a variable that is absent, which the table keeps apart from one set to an empty
// string.
constexpr std::nullopt_t unset = std::nullopt;

struct DirCase {
  const char* name;
  Env signin_dir, runtime_dir, tmpdir, home;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const DirCase& c, std::ostream* os) { *os << c.name; }

class SigninDir : public testing::TestWithParam<DirCase> {};

TEST_P(SigninDir, ResolvesFromTheEnvironment) {
  const DirCase& c = GetParam();
  ScopedEnv env;
  env.set("TELMI_SIGNIN_DIR", c.signin_dir).set("XDG_RUNTIME_DIR", c.runtime_dir).set("TMPDIR", c.tmpdir).set("HOME", c.home);
  // Comparing text, not paths, makes the exact spelling count: path equality would accept a
  // doubled slash after /run/user/1/.
  EXPECT_EQ(signin_dir().string(), c.expected);
}

// The first usable of TELMI_SIGNIN_DIR, XDG_RUNTIME_DIR, TMPDIR and /tmp wins, and only the first
// is taken without a suffix. Empty values differ: the first two are passed over, while an empty
// TMPDIR is used and leaves a relative name. The suffix follows HOME: /root gives the same one
// under three different bases, and an unset, empty or non-UTF-8 HOME share another.
INSTANTIATE_TEST_SUITE_P(
    Table, SigninDir,
    testing::Values(
        DirCase{"explicit_dir_is_used_as_is", "/srv/x/", "/run/user/1", "/var/tmp", "/root", "/srv/x/"},
        DirCase{"explicit_relative_dir", "rel/dir", unset, unset, unset, "rel/dir"},
        DirCase{"explicit_empty_is_ignored", "", "/run/user/1", unset, "/root", "/run/user/1/telmi-signin-d5b83f0a"},
        DirCase{"runtime_dir_with_slash", unset, "/run/user/1/", unset, "/home/user", "/run/user/1/telmi-signin-09ba673d"},
        DirCase{"runtime_dir_empty_falls_to_tmpdir", unset, "", "/var/tmp", "/root", "/var/tmp/telmi-signin-d5b83f0a"},
        DirCase{"nothing_set", unset, unset, unset, unset, "/tmp/telmi-signin-84222325"},
        DirCase{"home_empty", unset, unset, unset, "", "/tmp/telmi-signin-84222325"},
        DirCase{"home_not_utf8", unset, unset, unset, "/home/\xff", "/tmp/telmi-signin-84222325"},
        DirCase{"tmpdir_empty_gives_bare_name", unset, unset, "", "/root", "telmi-signin-d5b83f0a"}),
    [](const testing::TestParamInfo<DirCase>& param_info) { return std::string(param_info.param.name); });

struct MarkerCase {
  std::string content;
  std::int64_t value;
};

TEST(SignedOutAt, MarkerTextsReadAsValues) {
  // White space around the number, Unicode spaces included, is dropped; then one optional sign and
  // decimal digits must fill the rest and fit 64 bits, or the result is 0. The size rows straddle
  // the limit: 1048574 newlines plus two digits make exactly 1 MiB and give 42, one more byte
  // gives 0. The split literals stop the hex and octal escapes from swallowing the digits that
  // follow, and the length 3 keeps the NUL byte.
  const MarkerCase cases[] = {
      {"42\n", 42}, {"+42", 42}, {" \t-7 \r\n", -7}, {"007\n", 7}, {"\xC2\xA0" "42\xE2\x80\x83", 42},
      {"\f42\v", 42}, {"9223372036854775807\n", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
      {"", 0}, {"\n", 0}, {"4 2", 0}, {"42ms", 0}, {"+", 0}, {"-", 0}, {"+-5", 0}, {"--5", 0},
      {"9223372036854775808", 0}, {"0x10", 0}, {"42\xff", 0}, {std::string("4\0" "2", 3), 0},
      // The whole file counts, however much white space comes first, up to 1 MiB.
      {std::string(5000, ' ') + "99999999999999\n", 99999999999999},
      {std::string(1048576 - 2, '\n') + "42", 42}, {std::string(1048576 - 1, '\n') + "42", 0},
      {"42" + std::string(5000, ' ') + "x", 0},
  };
  ScratchDir dir;
  for (const MarkerCase& c : cases) {
    write_file(dir.path() / "signed-out-at", c.content);
    EXPECT_EQ(read_signed_out_at(dir.path()), c.value) << '"' << c.content.substr(0, 40) << "\" of " << c.content.size();
  }
}

TEST(SignedOutAt, MissingOrForeignMarkerReadsZero) {
  ScratchDir dir;
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);
  EXPECT_EQ(read_signed_out_at(dir.path() / "absent"), 0);

  // A link planted in the directory is not followed.
  write_file(dir.path() / "elsewhere", "99\n");
  std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "signed-out-at");
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);

  // A link of this user's own standing for the directory is followed; not a link of another
  // user, nor one to a directory of another user.
  std::filesystem::remove(dir.path() / "signed-out-at");
  write_file(dir.path() / "signed-out-at", "99\n");
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "link");
  EXPECT_EQ(read_signed_out_at(dir.path() / "link"), 99);
  EXPECT_EQ(read_signed_out_at(dir.path()), 99);
  // Only root can give files to another user, so other users skip these checks.
  if (geteuid() == 0) {
    // lchown changes the link itself; chown would follow it to the directory.
    ASSERT_EQ(lchown((dir.path() / "link").c_str(), 12345, 12345), 0);
    EXPECT_EQ(read_signed_out_at(dir.path() / "link"), 0);
    ASSERT_EQ(lchown((dir.path() / "link").c_str(), 0, 0), 0);
    ASSERT_EQ(chown(dir.path().c_str(), 12345, 12345), 0);
    EXPECT_EQ(read_signed_out_at(dir.path()), 0);
    EXPECT_EQ(read_signed_out_at(dir.path() / "link"), 0);
    ASSERT_EQ(chown(dir.path().c_str(), 0, 0), 0);
  }
}

TEST(NowMs, IsTheWallClockInMilliseconds) {
  const auto system = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(std::abs(now_ms() - system), 1000);
}

class DeviceLockTest : public testing::Test {
 protected:
  std::filesystem::path lock_dir() const { return scratch_.path() / "signin"; }
  std::filesystem::path lock_file() const { return lock_dir() / "device.lock"; }
  // Imitates a holder elsewhere: 19.5 dates the file 19.5 seconds back, a negative age puts it in
  // the future. The time is set last because writing the file would renew it.
  void plant_lock(double age_seconds) {
    std::filesystem::create_directories(lock_dir());
    write_file(lock_file(), "1\n");
    set_mtime_from_now(lock_file(), -age_seconds);
  }
  ScratchDir scratch_;
};

TEST_F(DeviceLockTest, FreeLockIsTakenWithZeroWaitAndCreatesThePrivateDirectory) {
  const auto deep = lock_dir() / "a" / "b";
  auto lock = acquire_device_lock(deep, 0ms);
  ASSERT_TRUE(lock) << lock.error().text;
  EXPECT_TRUE(lock->held());
  EXPECT_EQ(read_file(deep / "device.lock"), std::to_string(getpid()) + "\n");
  struct stat st {};
  ASSERT_EQ(stat(deep.c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits too, so the mode must be 0700 exactly.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(DeviceLockTest, ReleaseRemovesTheFileOnce) {
  auto lock = acquire_device_lock(lock_dir(), 0ms);
  ASSERT_TRUE(lock);
  lock->release();
  EXPECT_FALSE(std::filesystem::exists(lock_file()));
  EXPECT_FALSE(lock->held());
  // A released lock must not touch a file that appears later under the same name.
  write_file(lock_file(), "someone else\n");
  lock->release();
  EXPECT_TRUE(std::filesystem::exists(lock_file()));
  {
    std::filesystem::remove(lock_file());
    auto scoped = acquire_device_lock(lock_dir(), 0ms);
    ASSERT_TRUE(scoped);
    // Ownership moves along: the file goes when the new object is destroyed, and the emptied one
    // must not remove anything.
    DeviceLock moved = std::move(*scoped);
    EXPECT_TRUE(std::filesystem::exists(lock_file()));
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

TEST_F(DeviceLockTest, LiveLockTimesOut) {
  plant_lock(0);
  EXPECT_EQ(acquire_device_lock(lock_dir(), 0ms).error().kind, LockError::Kind::Timeout);
  const auto start = std::chrono::steady_clock::now();
  const auto result = acquire_device_lock(lock_dir(), 150ms);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, LockError::Kind::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  EXPECT_EQ(read_file(lock_file()), "1\n");
}

TEST_F(DeviceLockTest, StaleRuleOnTheWallClock) {
  plant_lock(19.5);  // just under the limit: still live
  EXPECT_FALSE(acquire_device_lock(lock_dir(), 0ms));
  for (const double age : {20.5, 3600.0}) {
    plant_lock(age);
    auto lock = acquire_device_lock(lock_dir(), 0ms);
    ASSERT_TRUE(lock) << age;
    EXPECT_EQ(read_file(lock_file()), std::to_string(getpid()) + "\n");
  }
  plant_lock(-3600);  // a time in the future never turns stale before the clock passes it
  EXPECT_FALSE(acquire_device_lock(lock_dir(), 0ms));
}

TEST_F(DeviceLockTest, LockThatTurnsStaleWhileWaitingIsTakenOver) {
  plant_lock(19.7);
  const auto start = std::chrono::steady_clock::now();
  // The file starts just under the limit and passes it during the wait, so its age must be looked
  // at again, not only on entry.
  auto lock = acquire_device_lock(lock_dir(), 3s);
  ASSERT_TRUE(lock);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(DeviceLockTest, ReleaseLeavesALockTakenOverByAnother) {
  auto first = acquire_device_lock(lock_dir(), 0ms);
  ASSERT_TRUE(first);
  // Makes the first lock look abandoned while its object is still alive.
  set_mtime_from_now(lock_file(), -30);
  std::this_thread::sleep_for(20ms);  // past the file system's time granularity
  // Both holders are this process and write the same pid, so release cannot tell them apart by the
  // file's text.
  auto second = acquire_device_lock(lock_dir(), 0ms);
  ASSERT_TRUE(second);
  first->release();
  EXPECT_TRUE(std::filesystem::exists(lock_file()));
  second->release();
  EXPECT_FALSE(std::filesystem::exists(lock_file()));
}

TEST_F(DeviceLockTest, UnusableDirectoryIsAnIoError) {
  write_file(scratch_.path() / "plain-file", "");
  auto on_file = acquire_device_lock(scratch_.path() / "plain-file", 0ms);
  ASSERT_FALSE(on_file);
  EXPECT_EQ(on_file.error().kind, LockError::Kind::Io);
  EXPECT_FALSE(on_file.error().text.empty());

  std::filesystem::create_directories(lock_dir());
  std::filesystem::create_directory_symlink(lock_dir(), scratch_.path() / "link");
  {
    // A link of the user's own is followed, so the lock file turns up in the real directory.
    auto through_own_link = acquire_device_lock(scratch_.path() / "link", 0ms);
    ASSERT_TRUE(through_own_link) << through_own_link.error().text;
    EXPECT_TRUE(std::filesystem::exists(lock_file()));
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file()));

  if (geteuid() == 0) {
    ASSERT_EQ(lchown((scratch_.path() / "link").c_str(), 12345, 12345), 0);
    auto through_foreign_link = acquire_device_lock(scratch_.path() / "link", 0ms);
    ASSERT_FALSE(through_foreign_link);
    EXPECT_EQ(through_foreign_link.error().kind, LockError::Kind::Io);
    EXPECT_FALSE(through_foreign_link.error().text.empty());
    EXPECT_FALSE(std::filesystem::exists(lock_file()));

    ASSERT_EQ(chown(lock_dir().c_str(), 12345, 12345), 0);
    auto foreign = acquire_device_lock(lock_dir(), 0ms);
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error().kind, LockError::Kind::Io);
    EXPECT_FALSE(std::filesystem::exists(lock_file()));
  }
}

}  // namespace
}  // namespace signin
