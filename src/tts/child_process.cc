#include "child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace telmi {

namespace {

class SpawnFileActions {
 public:
  SpawnFileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~SpawnFileActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;

  int null_outputs() {
    if (!ok_) return ENOMEM;
    if (int e = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)) return e;
    return posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
  }
  const posix_spawn_file_actions_t* get() const { return ok_ ? &actions_ : nullptr; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

}  // namespace

telmi::expected<pid_t, int> start_process(const ProcessSpec& spec) {
  if (spec.argv.empty()) return telmi::unexpected(EINVAL);
  // No process argument can carry a NUL byte; the kernel would see a shorter text.
  for (const std::string& arg : spec.argv) {
    if (arg.find('\0') != std::string::npos) return telmi::unexpected(EINVAL);
  }
  std::vector<char*> argv;
  argv.reserve(spec.argv.size() + 1);
  for (const std::string& arg : spec.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  SpawnFileActions actions;
  if (spec.output == OutputStreams::NullDevice) {
    if (int e = actions.null_outputs()) return telmi::unexpected(e);
  }
  pid_t pid = 0;
  // posix_spawnp searches PATH only for names without a slash, like execvp.
  const int e = posix_spawnp(&pid, argv[0], actions.get(), nullptr, argv.data(), environ);
  if (e != 0) return telmi::unexpected(e);
  return pid;
}

telmi::expected<ProcessEnd, int> wait_for_process(pid_t pid) {
  int status = 0;
  pid_t r = 0;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return telmi::unexpected(errno);
  ProcessEnd end;
  end.exited_normally = WIFEXITED(status);
  end.exit_status = end.exited_normally ? WEXITSTATUS(status) : 0;
  return end;
}

void reap_when_done(pid_t pid) {
  // One small waiter per process: a waitpid on this pid alone cannot steal another caller's
  // child, which a process-wide SIGCHLD handler would.
  try {
    std::thread([pid] { (void)wait_for_process(pid); }).detach();
  } catch (const std::system_error&) {
    // Without a thread the process stays unreaped until the application ends; it still runs.
  }
}

telmi::expected<ProcessEnd, int> run_to_end(const ProcessSpec& spec) {
  auto pid = start_process(spec);
  if (!pid) return telmi::unexpected(pid.error());
  return wait_for_process(*pid);
}

telmi::expected<void, int> start_detached(const ProcessSpec& spec) {
  auto pid = start_process(spec);
  if (!pid) return telmi::unexpected(pid.error());
  reap_when_done(*pid);
  return {};
}

}  // namespace telmi
