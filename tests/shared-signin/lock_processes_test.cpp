/*
 * Forks 32 children that each take the same device lock 50 times and bump a shared counter file
 * while holding it. Two checks reveal an overlap: a witness file that must not exist yet, and the
 * counter, whose separate read and write would lose a step. The parent collects the exit statuses
 * and expects a total of 32 * 50 = 1600.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "signin/directory.h"
#include "test_support.h"

namespace signin {
namespace {

using namespace std::chrono_literals;

constexpr int kProcesses = 32;
constexpr int kRounds = 50;

// One child: take the lock, prove it is alone inside (the witness file is created
// exclusively), bump the counter, leave. Exit status 0 only when every round went right.
[[noreturn]] void hammer(const std::filesystem::path& dir) {
  const auto counter = dir / "counter";
  const auto witness = dir / "holder";
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto lock = acquire_device_lock(dir, 60s);
    if (!lock) {
      ++failures;
      continue;
    }
    const int fd = ::open(witness.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) ++failures;
    const long value = std::stol(testing_support::read_file(counter).value_or("0"));
    testing_support::write_file(counter, std::to_string(value + 1));
    // Only the child that created the witness removes it, and before the release, so the next
    // holder finds none.
    if (fd >= 0) {
      ::close(fd);
      ::unlink(witness.c_str());
    }
    lock->release();
  }
  // _exit skips the exit handlers and output buffers inherited from the test process.
  _exit(failures == 0 ? 0 : 1);
}

TEST(DeviceLockProcesses, ThirtyTwoProcessesNeverHoldTogether) {
  testing_support::ScratchDir scratch;
  const auto dir = scratch.path() / "signin";
  std::filesystem::create_directories(dir);
  testing_support::write_file(dir / "counter", "0");
  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // hammer never returns, so a child never forks children of its own.
    if (pid == 0) hammer(dir);
    children.push_back(pid);
  }
  int clean_exits = 0;
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++clean_exits;
  }
  EXPECT_EQ(clean_exits, kProcesses);
  EXPECT_EQ(testing_support::read_file(dir / "counter"), std::to_string(kProcesses * kRounds));
  EXPECT_FALSE(std::filesystem::exists(dir / "device.lock"));
}

}  // namespace
}  // namespace signin
