// Opening a file that must be a regular file, never waiting for anyone. A FIFO planted where a
// regular file belongs would hold the thread in open() until some other process opens its
// other end, and a device could do the same in a later read or write; so the open does not
// block, and whatever it opened is refused unless it is a regular file. A symbolic link is
// never followed.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "telmi/expected.h"

namespace telmi {

// The descriptor (the caller closes it), or an errno value: the open's own (ELOOP for a link,
// ENXIO for a socket or for a FIFO without a reader opened for writing, EISDIR for a directory
// opened for writing), EISDIR for a directory opened for reading, and ENXIO for a FIFO or a
// device that did open, as the system itself answers for a FIFO it cannot open at once.
// O_NONBLOCK stays set: it changes nothing for a regular file.
[[nodiscard]] inline telmi::expected<int, int> open_regular_file(int dir_fd, const char* path, int flags,
                                                                 mode_t mode = 0) noexcept {
  const int fd = ::openat(dir_fd, path, flags | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return telmi::unexpected(errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    error = ENXIO;
  }
  if (error == 0) return fd;
  ::close(fd);
  return telmi::unexpected(error);
}

}  // namespace telmi
