/*
 * Puts a FIFO, a directory, a socket file or a broken link at a path, and times a call that may
 * get stuck on one. Planting reports trouble by exception, so a test does not run against a path
 * that was never prepared. The timing half runs the call on a worker and can free it through the
 * FIFO.
 */
#include "odd_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace telmi::testing {

std::string_view name_of(OddFile kind) {
  switch (kind) {
    case OddFile::Fifo:
      return "FIFO";
    case OddFile::Directory:
      return "directory";
    case OddFile::Socket:
      return "socket";
    case OddFile::DanglingLink:
      return "dangling link";
  }
  return "?";
}

namespace {

void plant_socket(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The name needs room for its NUL, so a text as long as sun_path is already refused; the copy of
  // size + 1 bytes below then fits.
  if (text.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // bind creates the file, which stays when the descriptor is closed. The result is tested after
  // the close, so a failure leaks no descriptor.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  if (bound != 0) throw std::runtime_error("cannot bind " + text);
}

}  // namespace

void plant_odd_file(const std::filesystem::path& path, OddFile kind) {
  switch (kind) {
    case OddFile::Fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make a FIFO at " + path.string());
      return;
    case OddFile::Directory:
      std::filesystem::create_directory(path);
      return;
    case OddFile::Socket:
      plant_socket(path);
      return;
    case OddFile::DanglingLink:
      std::filesystem::create_symlink(path.string() + ".missing", path);
      return;
  }
}

bool returns_within(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::filesystem::path& fifo) {
  std::promise<void> done;
  std::future<void> returned = done.get_future();
  // The references hold because the worker is joined before this function returns. The call must
  // not throw: an exception leaving a thread ends the process.
  std::thread worker([&call, &done] {
    call();
    done.set_value();
  });
  const bool in_time = returned.wait_for(limit) == std::future_status::ready;
  int other_end = -1;
  // Opened for reading and writing, a FIFO never waits, and it releases an open of either kind.
  if (!in_time && !fifo.empty()) other_end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // The verdict is already fixed, so a call freed late still counts as late. The FIFO stays open
  // until the worker is back.
  worker.join();
  if (other_end >= 0) ::close(other_end);
  return in_time;
}

}  // namespace telmi::testing
