// An operating-system error as the shell reports it: the system's description of the error
// followed by " (os error N)".
#pragma once

#include <string>

namespace shell::ipc {

std::string os_error_text(int error_number);

}  // namespace shell::ipc
