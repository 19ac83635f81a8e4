/*
 * Talks to the test fixture over HTTP and runs child programs for the sign-in tests. A
 * TestPlatform exists only when the environment names the fixture's address; its public methods
 * then go through one helper that makes a single blocking request with a fresh curl handle. The
 * process runner is independent of it: it spawns a program with both outputs piped, drains them
 * until end of file, and only then collects the exit status.
 */
#include "test_platform.h"

#include <curl/curl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace signin::testing_support {
namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

std::optional<TestPlatform> TestPlatform::from_environment() {
  const char* control = std::getenv("SIGNIN_FIXTURE_CONTROL");
  if (!control) return std::nullopt;
  return TestPlatform(control);
}

std::string TestPlatform::call(const std::string& method, const std::string& path, const std::string& body) {
  CURL* easy = curl_easy_init();
  std::string reply;
  const std::string url = "http://" + control_ + path;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // The wildcard turns proxies off for this request, so proxy variables set for the code under
  // test cannot divert the control traffic.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  // curl keeps only the pointer to the body, which is enough because the transfer ends before this
  // function returns.
  if (method == "POST") curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
  const CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  // Only transport failures throw; an HTTP error status still returns its body as the reply.
  if (result != CURLE_OK) throw std::runtime_error("test platform control failed");
  return reply;
}

void TestPlatform::reset() { call("POST", "/reset", "{}"); }

void TestPlatform::script(const nlohmann::json& rules, const std::string& proxy) {
  call("POST", "/script", nlohmann::json{{"rules", rules}, {"proxy", proxy}}.dump());
}

nlohmann::json TestPlatform::requests() { return nlohmann::json::parse(call("GET", "/requests")); }

ProcessResult run_process(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& extra_env) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, err_pipe[0]);

  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  for (const std::string& extra : extra_env) {
    // The name keeps its '=', so "HOME=/x" replaces "HOME=/root" but leaves "HOMEPAGE=1" alone.
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(env_strings, [&](const std::string& s) { return s.starts_with(name); });
    env_strings.push_back(extra);
  }
  std::vector<char*> envp, args;
  // These pointers refer into env_strings, which must not grow or change from here until the
  // spawn.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (std::string& s : argv_copy) args.push_back(s.data());
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, the read loop would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) throw std::runtime_error("posix_spawn failed");

  ProcessResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  while (open_fds > 0) {
    // Waiting on both pipes keeps the child from blocking on a full one while the other is being
    // read.
    poll(fds, 2, -1);
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe stays in its slot.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace signin::testing_support
