// An operating-system error as pages and logs read it: the system's description of the error
// followed by " (os error N)".
#pragma once

#include <cstring>
#include <string>

namespace telmi {

inline std::string os_error_text(int error_number) {
  char buffer[256] = {};
  // The GNU strerror_r returns the text, which may or may not live in buffer.
  const char* description = ::strerror_r(error_number, buffer, sizeof buffer);
  return std::string(description) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace telmi
