// The command-line modes end to end: the driver process on a real keyring and the test
// platform (session.sh --platform), its one line, its exit status and what it changed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

#include "signin/directory.h"
#include "signin/modes.h"
#include "signin/store.h"
#include "odd_files.h"
#include "test_platform.h"
#include "test_support.h"

namespace signin {
namespace {

using testing_support::ProcessResult;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::TestPlatform;
using testing_support::write_file;
using namespace std::chrono_literals;

// At 19 bytes this is above the 16-byte minimum for a token and uses only token characters, so
// SharedRecord::create accepts it and store_valid_record can dereference the result.
const std::string kToken = "rt-0123456789abcdef";

// An option counts only as an exact, whole element, so "--telmi-signout=1", upper case and a
// leading or trailing blank all give None. When both options are present SigninState wins in
// either order, which keeps a mixed command line from signing anyone out.
TEST(CommandLineMode, ScanOfEveryElement) {
  using M = CommandLineMode;
  const std::pair<std::vector<const char*>, M> cases[] = {
      {{"orlenda"}, M::None},
      {{"orlenda", "https://x"}, M::None},
      {{"orlenda", "a", "--telmi-signin-state"}, M::SigninState},
      {{"orlenda", "--telmi-signout", "--telmi-signin-state"}, M::SigninState},
      {{"orlenda", "--telmi-signin-state", "--telmi-signout"}, M::SigninState},
      {{"--telmi-signout"}, M::Signout},
      {{"orlenda", "x", "--telmi-signout"}, M::Signout},
      {{"orlenda", "--telmi-signout=1", "--TELMI-SIGNIN-STATE", "--telmi-signin-state "}, M::None},
      {{}, M::None},
      // The application's own program name.
      {{"telmi-marovi"}, M::None},
      {{"telmi-marovi", "https://app.telmi.test/x"}, M::None},
      {{"telmi-marovi", "a", "b", "--telmi-signin-state"}, M::SigninState},
      {{"telmi-marovi", "--telmi-signout", "--telmi-signin-state"}, M::SigninState},
      {{"telmi-marovi", "--telmi-signin-state", "--telmi-signout"}, M::SigninState},
      {{"telmi-marovi", "x", "--telmi-signout"}, M::Signout},
      {{"telmi-marovi", "--telmi-signout=1"}, M::None},
      {{"telmi-marovi", "--TELMI-SIGNIN-STATE"}, M::None},
      {{"telmi-marovi", " --telmi-signout"}, M::None},
  };
  for (const auto& [arguments, mode] : cases) {
    // The span is built from pointer and size, so the row without any element becomes a span of
    // length zero and the scan must not assume that a program name exists.
    EXPECT_EQ(command_line_mode(std::span<const char* const>(arguments.data(), arguments.size())), mode)
        << testing::PrintToString(arguments);
  }
}

// Every test gets its own scratch folder, but the keyring entry and the test platform outlive a
// single test. That is why SetUp clears both before the test and TearDown removes the record
// again.
class ModesTest : public testing::Test {
 protected:
  void SetUp() override {
    platform_ = TestPlatform::from_environment();
    // The skip returns from SetUp before the keyring is touched, so a run outside the session does
    // not reach the delete below.
    if (!platform_ || !std::getenv("SIGNIN_TEST_SECRET_SERVICE")) GTEST_SKIP() << "needs session.sh --platform";
    platform_->reset();
    // The default answer lets a logout succeed; a test that needs another behaviour calls script()
    // again before it starts the driver.
    platform_->script({{"/api/auth/logout", TestPlatform::answer(200, "{}")}});
    // Deleting has to report success with nothing stored too, since the TearDown of the test
    // before has usually removed the entry already.
    ASSERT_TRUE(delete_shared_record(shared_record_key()));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when platform_ may be empty. The result is dropped
    // because the next SetUp deletes again and checks it.
    if (platform_) (void)delete_shared_record(shared_record_key());
  }

  // argv is the complete argument vector including element 0, so callers pass a program name
  // themselves. The folder variable is added here, which points each driver process at this test's
  // scratch folder.
  ProcessResult run(std::vector<std::string> argv, std::vector<std::string> env = {}) {
    env.push_back("TELMI_SIGNIN_DIR=" + dir().string());
    return testing_support::run_process(SIGNIN_MODES_DRIVER, argv, env);
  }
  std::filesystem::path dir() const { return scratch_.path() / "signin"; }
  // Gives the raw text with its newline, so tests can compare it whole, as in "5\n".
  std::optional<std::string> marker() const { return read_file(dir() / "signed-out-at"); }
  // The ASSERT ends only this helper: after a failed store the calling test goes on, already
  // marked as failed.
  void store_valid_record() { ASSERT_TRUE(store_shared_record(shared_record_key(), SharedRecord::create("u1", kToken)->to_json())); }
  // There are two layers to the answer: the outer one says whether the keyring could be read, the
  // inner one whether it held a record.
  bool record_stored() { return read_shared_record(shared_record_key()).value().has_value(); }
  std::size_t logout_requests() {
    std::size_t count = 0;
    // The comparison adds 1 for a logout and 0 for any other path, counted over what the platform
    // has received since its last reset.
    for (const auto& request : platform_->requests()) count += request["path"] == "/api/auth/logout";
    return count;
  }

  ScratchDir scratch_;
  std::optional<TestPlatform> platform_;
};

// The marker is a decimal count of milliseconds and a newline; stoll stops at the newline. Callers
// take the bounds just before and after the driver runs, and both are inclusive because the whole
// run may fall within one millisecond of either.
void expect_marker_between(const std::optional<std::string>& marker, std::int64_t low, std::int64_t high) {
  ASSERT_TRUE(marker);
  ASSERT_TRUE(marker->ends_with("\n")) << *marker;
  const std::int64_t value = std::stoll(*marker);
  EXPECT_GE(value, low);
  EXPECT_LE(value, high);
}

// Without a record there is no token to send, so no logout goes out, yet the marker is still
// written and the exit status is 0.
TEST_F(ModesTest, SignoutWithNothingStored) {
  const std::int64_t before = now_ms();
  const ProcessResult result = run({"orlenda", "--telmi-signout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed out (no record)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(logout_requests(), 0u);
  expect_marker_between(marker(), before, now_ms());
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
}

TEST_F(ModesTest, SignoutWithAnInvalidSecretRemovesIt) {
  // Everything here is well formed except the version: only v 1 is read as a record, so the driver
  // reports "no record" although the entry exists.
  ASSERT_TRUE(store_shared_record(shared_record_key(), R"({"v":2,"user_id":"u1","refresh_token":"rt-0123456789abcdef"})"));
  const ProcessResult result = run({"orlenda", "--telmi-signout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed out (no record)\n");
  EXPECT_EQ(logout_requests(), 0u);
  // The entry is opened directly instead of through record_stored(), so the check is that the
  // entry itself is gone and not merely that its text is no record.
  auto entry = open_credential_entry(shared_record_key());
  EXPECT_EQ(entry->get_text().error().kind, CredentialEntry::Error::Kind::NoEntry);
}

TEST_F(ModesTest, SignoutWithARecordTellsThePlatformAndRemovesIt) {
  store_valid_record();
  const ProcessResult result = run({"orlenda", "--telmi-signout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(record_stored());
  const auto requests = platform_->requests();
  ASSERT_EQ(requests.size(), 1u);
  // The body is compared as exact text, which fixes the member order as well as the values.
  EXPECT_EQ(requests[0]["body"], R"({"everywhere":true,"refreshToken":")" + kToken + R"("})");
  // Nothing secret on either stream.
  EXPECT_EQ(result.out.find(kToken), std::string::npos);
}

// Telling the platform is a best effort: when the logout cannot be delivered, the record is
// removed, the marker written and status 0 returned all the same.
TEST_F(ModesTest, SignoutWithThePlatformUnreachableStillSignsOut) {
  store_valid_record();
  platform_->script({}, "refuse");
  const std::int64_t before = now_ms();
  const ProcessResult result = run({"orlenda", "--telmi-signout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed out (record removed)\n");
  EXPECT_FALSE(record_stored());
  expect_marker_between(marker(), before, now_ms());
}

TEST_F(ModesTest, SignoutWhileAnotherProcessHoldsTheLock) {
  store_valid_record();
  std::filesystem::create_directories(dir());
  // A new lock file is enough to stand for another holder. It must not be old, since a stale lock
  // is treated differently from a held one.
  write_file(dir() / "device.lock", "1\n");
  write_file(dir() / "signed-out-at", "5\n");
  const auto start = std::chrono::steady_clock::now();
  const ProcessResult result = run({"orlenda", "--telmi-signout"});
  // The driver keeps trying for at least three seconds before it gives up with status 2.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "shared sign-in: sign-out failed (busy)\n");
  // Record, marker, platform and the other holder's lock file are all untouched, so the lock has
  // to be taken before any other step of the sign-out.
  EXPECT_TRUE(record_stored());
  EXPECT_EQ(marker(), "5\n");
  EXPECT_EQ(logout_requests(), 0u);
  EXPECT_EQ(read_file(dir() / "device.lock"), "1\n");
}

TEST_F(ModesTest, MarkerAheadOfTheClockGrowsByOne) {
  std::filesystem::create_directories(dir());
  // The five seconds are the time the driver has to write its marker while the clock is still
  // behind. If it took longer, it would write the clock's value and not ahead + 1.
  const std::int64_t ahead = now_ms() + 5000;
  write_file(dir() / "signed-out-at", std::to_string(ahead) + "\n");
  EXPECT_EQ(run({"orlenda", "--telmi-signout"}).status, 0);
  // The marker must grow with every sign-out even when the clock is behind it: with 5000 ms to go,
  // the new value is the old one plus 1, not the current time.
  EXPECT_EQ(marker(), std::to_string(ahead + 1) + "\n");

  // This is the largest 64-bit signed value. Adding 1 would overflow, so the marker stays where it
  // is and the sign-out still succeeds.
  write_file(dir() / "signed-out-at", "9223372036854775807\n");
  EXPECT_EQ(run({"orlenda", "--telmi-signout"}).status, 0);
  EXPECT_EQ(marker(), "9223372036854775807\n");
}

// Writing through the link would overwrite the file it points to. The sign-out must leave that
// file alone and still end with status 0.
TEST_F(ModesTest, MarkerLinkIsNotFollowed) {
  std::filesystem::create_directories(dir());
  const auto victim = scratch_.path() / "victim";
  write_file(victim, "keep me");
  std::filesystem::create_symlink(victim, dir() / "signed-out-at");
  EXPECT_EQ(run({"orlenda", "--telmi-signout"}).status, 0);
  EXPECT_EQ(read_file(victim), "keep me");
}

// Someone else's file in place of the marker or the lock: every open of it answers at once, as
// for a file that is missing or cannot be read; nothing is waited for and the lock is released.
TEST_F(ModesTest, OddFilesInTheDirectoryAnswerAtOnce) {
  using telmi::testing::OddFile;
  // Opening a FIFO can block until its other end is opened, which is the sort of wait the limit
  // catches. Only for that kind is the planted path handed on; the others pass an empty path.
  const auto within = [](std::chrono::milliseconds limit, const std::filesystem::path& planted, OddFile kind,
                         const std::function<void()>& call) {
    return telmi::testing::returns_within(limit, call, kind == OddFile::Fifo ? planted : std::filesystem::path());
  };
  for (const OddFile kind : telmi::testing::kOddFiles) {
    SCOPED_TRACE(std::string(telmi::testing::name_of(kind)));
    // Each kind starts from an empty folder, because the round before leaves its planted marker
    // and lock behind.
    std::filesystem::remove_all(dir());
    std::filesystem::create_directories(dir());
    const std::filesystem::path marker_path = dir() / "signed-out-at";
    telmi::testing::plant_odd_file(marker_path, kind);

    // Starting at -1 makes the 0 below prove that the call returned and gave 0 for a marker it
    // could not read.
    std::int64_t read = -1;
    EXPECT_TRUE(within(1s, marker_path, kind, [&] { read = read_signed_out_at(dir()); })) << "reading the marker";
    EXPECT_EQ(read, 0);

    // The marker write is given up; the sign-out has succeeded all the same. The process is
    // given more than a second only because it starts and talks to the keyring first.
    store_valid_record();
    ProcessResult result;
    EXPECT_TRUE(within(5s, marker_path, kind, [&] { result = run({"orlenda", "--telmi-signout"}); })) << "sign-out";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "shared sign-in: signed out (record removed)\n");
    EXPECT_FALSE(record_stored());
    EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock")) << "the lock is released";
    EXPECT_FALSE(std::filesystem::exists(marker_path.string() + ".missing")) << "nothing is made behind a link";
    // symlink_status looks at the link itself, not its target. A regular file here would mean that
    // a marker had been written in place of the planted one.
    EXPECT_NE(std::filesystem::symlink_status(marker_path).type(), std::filesystem::file_type::regular);

    // In place of the lock it is a lock held by someone (not stale: it is new).
    const std::filesystem::path lock_path = dir() / "device.lock";
    telmi::testing::plant_odd_file(lock_path, kind);
    // The optional lets the closure construct the result in place, and an empty one afterwards
    // shows that the call never finished.
    std::optional<telmi::expected<DeviceLock, LockError>> lock;
    // With a wait of 0ms the attempt is not repeated for long: an occupied lock path has to come
    // back as Timeout straight away.
    EXPECT_TRUE(within(1s, lock_path, kind, [&] { lock.emplace(acquire_device_lock(dir(), 0ms)); })) << "the lock";
    ASSERT_TRUE(lock);
    ASSERT_FALSE(*lock);
    EXPECT_EQ(lock->error().kind, LockError::Kind::Timeout);
  }
}

// A sign-in folder reached through a link of the user's own is used as it is; through a link
// of another user it is refused: not a lock held by someone, but a folder that cannot be used,
// which the sign-out reports with its one code for a lock not taken.
TEST_F(ModesTest, FolderReachedThroughALink) {
  const std::filesystem::path link = scratch_.path() / "link";
  std::filesystem::create_directories(dir());
  write_file(dir() / "signed-out-at", "5\n");
  std::filesystem::create_directory_symlink(dir(), link);
  store_valid_record();
  // run() always names dir() itself, so the link has to be passed to run_process directly.
  const std::vector<std::string> through_link = {"TELMI_SIGNIN_DIR=" + link.string()};
  const std::int64_t before = now_ms();
  ProcessResult result = testing_support::run_process(SIGNIN_MODES_DRIVER, {"orlenda", "--telmi-signout"}, through_link);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "shared sign-in: signed out (record removed)\n");
  expect_marker_between(marker(), before, now_ms());
  EXPECT_EQ(read_signed_out_at(link), read_signed_out_at(dir()));
  EXPECT_FALSE(std::filesystem::exists(dir() / "device.lock"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));

  // Only root can give the link to another user, so for other accounts the test ends here with the
  // first half checked.
  if (geteuid() != 0) return;
  // The first sign-out removed the record and moved the marker, so both are put back to show that
  // the refused one changes neither.
  store_valid_record();
  write_file(dir() / "signed-out-at", "5\n");
  // lchown changes the owner of the link itself; chown would follow it and change the folder.
  ASSERT_EQ(lchown(link.c_str(), 12345, 12345), 0);
  // The platform still holds the logout of the first half, so the check compares with this count
  // and not with zero.
  const std::size_t logouts_before = logout_requests();
  const auto start = std::chrono::steady_clock::now();
  result = testing_support::run_process(SIGNIN_MODES_DRIVER, {"orlenda", "--telmi-signout"}, through_link);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "a refused folder is not waited for as a held lock";
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "shared sign-in: sign-out failed (busy)\n");
  EXPECT_TRUE(record_stored());
  EXPECT_EQ(marker(), "5\n");
  EXPECT_EQ(logout_requests(), logouts_before);
  // The driver prints "busy" in both cases, so the lock is asked for directly to tell a refused
  // folder (Io) from a held lock (Timeout).
  const auto refused = acquire_device_lock(link, 3s);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LockError::Kind::Io);
}

TEST_F(ModesTest, StateReportsTheStoredRecordWhateverTheSwitch) {
  EXPECT_EQ(run({"orlenda", "--telmi-signin-state"}).out, "shared sign-in: signed out\n");
  store_valid_record();
  // The variable is set to off, on and empty in turn, and the answer follows the keyring alone.
  for (const char* value : {"0", "1", ""}) {
    const ProcessResult result = run({"orlenda", "--telmi-signin-state"}, {std::string("TELMI_SHARED_SIGNIN=") + value});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "shared sign-in: signed in\n");
    EXPECT_EQ(result.err, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir()));  // the state mode creates nothing
}

// The sign-out option comes first here and is still not acted on: the record stays and no logout
// is sent.
TEST_F(ModesTest, BothOptionsRunOnlyTheStateMode) {
  store_valid_record();
  const ProcessResult result = run({"orlenda", "--telmi-signout", "--telmi-signin-state"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed in\n");
  EXPECT_TRUE(record_stored());
  EXPECT_EQ(logout_requests(), 0u);
}

// The only element is element 0, normally the program's name, and the scan must take it as an
// option too.
TEST_F(ModesTest, ProgramNameCountsAsAnOption) {
  const ProcessResult result = run({"--telmi-signout"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "shared sign-in: signed out (no record)\n");
}

// Without any Secret Service on the bus (session.sh --no-secret-service --platform).
class ModesNoVaultTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("SIGNIN_TEST_NO_SECRET_SERVICE")) GTEST_SKIP() << "needs session.sh --no-secret-service";
  }
  ScratchDir scratch_;
};

// Without a keyring the two modes differ: the state mode cannot find a record and reports "signed
// out" with status 0, while the sign-out must not claim success and ends with status 2.
TEST_F(ModesNoVaultTest, StateReadsSignedOutAndSignoutFailsWithNoVault) {
  const auto dir = scratch_.path() / "signin";
  const std::vector<std::string> env{"TELMI_SIGNIN_DIR=" + dir.string()};
  const ProcessResult state = testing_support::run_process(SIGNIN_MODES_DRIVER, {"orlenda", "--telmi-signin-state"}, env);
  EXPECT_EQ(state.status, 0);
  EXPECT_EQ(state.out, "shared sign-in: signed out\n");

  std::filesystem::create_directories(dir);
  write_file(dir / "signed-out-at", "42\n");
  const ProcessResult signout = testing_support::run_process(SIGNIN_MODES_DRIVER, {"orlenda", "--telmi-signout"}, env);
  EXPECT_EQ(signout.status, 2);
  EXPECT_EQ(signout.out, "");
  EXPECT_EQ(signout.err, "shared sign-in: sign-out failed (no-vault)\n");
  // A failed sign-out leaves the old marker in place, and no lock file remains to block the next
  // attempt.
  EXPECT_EQ(read_file(dir / "signed-out-at"), "42\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "device.lock"));
}

}  // namespace
}  // namespace signin
