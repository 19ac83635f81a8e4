#pragma once

#include <string>

namespace telmi {

// An operating-system error as pages and logs read it: the system's description followed by
// " (os error N)".
std::string os_error_text(int error_number);

}  // namespace telmi
