// The jobs' answers that need neither a keyring nor a platform: the empty argument, the device
// lock held by someone else, the runtime gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>

#include "scoped_env.h"
#include "scratch_dir.h"
#include "shell/tasks.h"
#include "signin/directory.h"
#include "signin/jobs.h"

namespace {

using telmi::testing::ScopedEnv;
using telmi::testing::ScratchDir;

// What a job returned, the complete stderr output it produced and how long it ran.
struct Outcome {
  telmi::JobResult result;
  std::string log;
  std::chrono::milliseconds took;
};

template <class Job>
Outcome run(Job&& job) {
  // Capturing starts before the job and ends after it, so the log holds what was written in
  // between and nothing from earlier jobs.
  testing::internal::CaptureStderr();
  const auto t0 = std::chrono::steady_clock::now();
  telmi::JobResult result = job();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  return Outcome{std::move(result), testing::internal::GetCapturedStderr(), took};
}

// Expects the job to have logged exactly one line and nothing else. The ASSERT leaves only this
// helper, so the calling test carries on after a failure.
void expect_failure(const Outcome& outcome, std::string_view code, const std::string& log) {
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().code(), code);
  EXPECT_EQ(outcome.log, "[telmi-signin] " + log + "\n");
}

// A sign-in directory whose device lock this test holds.
class HeldLock : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(held_.has_value()); }
  const std::filesystem::path& dir() const { return dir_.path(); }

 private:
  ScratchDir dir_;
  // Declared after dir_ because the lock is taken inside that folder. The zero wait is enough, as
  // nobody else uses a new scratch folder.
  telmi::expected<signin::DeviceLock, signin::LockError> held_ =
      signin::acquire_device_lock(dir_.path(), std::chrono::milliseconds(0));
};

TEST_F(HeldLock, EmptyArgumentsFailBeforeTheLock) {
  // The argument is made of white space alone, including U+3000, and counts as empty.
  const Outcome mint = run([&] { return telmi::mint_shared_record(" \t\u3000", dir()); });
  expect_failure(mint, "bad-token", "mint: bad-token");
  EXPECT_LT(mint.took, std::chrono::milliseconds(1000));  // it did not wait for the held lock
  expect_failure(run([&] { return telmi::adopt_shared_record("", dir()); }), "bad-ticket", "adopt: bad-ticket");
}

TEST_F(HeldLock, IsBusyForEveryJob) {
  // The lock is held by this same process, so it must also shut out a second holder within one
  // process.
  expect_failure(run([&] { return telmi::mint_shared_record("at-token", dir()); }), "busy", "mint: busy");
  expect_failure(run([&] { return telmi::adopt_shared_record("tk-ticket", dir()); }), "busy", "adopt: busy");
  expect_failure(run([&] { return telmi::forget_shared_record(dir()); }), "busy", "forget: busy");
}

TEST(SigninJobs, ForgetIsNoWithoutAJobWhenSharedSigninIsOff) {
  const ScopedEnv off("TELMI_SHARED_SIGNIN", "0");
  // The callback may run on another thread, so its answer is passed back through a promise.
  std::promise<telmi::JobResult> done;
  telmi::forget_shared_in_background([&](telmi::JobResult r) { done.set_value(std::move(r)); });
  const telmi::JobResult result = done.get_future().get();
  ASSERT_TRUE(result.has_value());
  // Switched off is a success holding false, not an error.
  EXPECT_FALSE(*result);
}

// Runs alone in its process (each test does under ctest): the shared runtime stays shut down.
TEST(SigninJobs, AJobTheRuntimeDroppedAnswersWorker) {
  const ScratchDir dir;
  const ScopedEnv on("TELMI_SHARED_SIGNIN", std::nullopt);
  const ScopedEnv where("TELMI_SIGNIN_DIR", dir.path().string());
  // Shut down before the job is submitted, so the job cannot run. Its callback must be called all
  // the same, or the get() below would wait for ever.
  shell::TaskRuntime::get().shutdown();
  std::promise<telmi::JobResult> done;
  telmi::forget_shared_in_background([&](telmi::JobResult r) { done.set_value(std::move(r)); });
  const telmi::JobResult result = done.get_future().get();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code(), "worker");
  // The marker file is absent, which shows that the job's own work never began.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "signed-out-at"));
}

}  // namespace
