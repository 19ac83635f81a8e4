// Starting helper programs (the speech client, `which`, installers) with a choice of standard
// streams, and either waiting for them or letting them run on their own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "telmi/expected.h"

namespace telmi {

enum class OutputStreams {
  Inherited,   // the application's own standard output and error
  NullDevice,  // both on /dev/null
};

struct ProcessSpec {
  // argv[0] is the program: found through PATH when it holds no "/", else taken as a path.
  std::vector<std::string> argv;
  OutputStreams output = OutputStreams::Inherited;
};

// How a waited-for process ended.
struct ProcessEnd {
  bool exited_normally = false;
  int exit_status = 0;
  bool succeeded() const noexcept { return exited_normally && exit_status == 0; }
};

// Starts the process with the application's standard input and environment. The error is the
// errno value of the failed start.
[[nodiscard]] telmi::expected<pid_t, int> start_process(const ProcessSpec& spec);

// Waits for a process started above; an error is the errno value of waitpid.
[[nodiscard]] telmi::expected<ProcessEnd, int> wait_for_process(pid_t pid);

// Collects the process's exit in the background so that it never lingers as a zombie, without
// touching the status of any other child (no SIGCHLD handler is installed).
void reap_when_done(pid_t pid);

// Starts the process and waits for it to end.
[[nodiscard]] telmi::expected<ProcessEnd, int> run_to_end(const ProcessSpec& spec);

// Starts the process and lets it run on its own; it is reaped when it ends.
[[nodiscard]] telmi::expected<void, int> start_detached(const ProcessSpec& spec);

}  // namespace telmi
