#include "signin/signin_log.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace telmi {

void signin_log(std::string_view message) noexcept {
  try {
    std::string line = "[telmi-signin] ";
    line.append(message);
    line.push_back('\n');
    std::size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  } catch (...) {
    // Out of memory for one log line: the line is lost, the sign-in goes on.
  }
}

}  // namespace telmi
