// What the shell does with an exception that escapes code it calls back (a command, a listener,
// a posted call): it never takes the loop or a thread down, it is written on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::detail {

// Inside a catch block: the text of the exception being handled, or none when it is not a
// std::exception.
std::optional<std::string> escaped_exception_text() noexcept;

// Inside a catch block: "WHERE NAME ended with an exception" (NAME and its space only when
// given), with ": " and the exception's text when it has one.
void report_escaped_exception(std::string_view where, std::string_view name = {}) noexcept;

}  // namespace shell::detail
