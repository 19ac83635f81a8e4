/*
 * Rethrows the exception being handled to learn its type and text, and writes it as one line on
 * standard error, without letting a second exception out.
 */
#include "escaped_exception.h"

#include <cstdio>
#include <exception>

namespace shell::detail {

std::optional<std::string> escaped_exception_text() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    // Copying the text may run out of memory, and an exception leaving this noexcept function
    // would end the process.
    try {
      return std::string(e.what());
    } catch (...) {
      return std::nullopt;
    }
  } catch (...) {
    return std::nullopt;
  }
}

void report_escaped_exception(std::string_view where, std::string_view name) noexcept {
  const auto text = escaped_exception_text();
  std::fprintf(stderr, "%.*s%s%.*s ended with an exception%s%s\n", static_cast<int>(where.size()), where.data(),
               name.empty() ? "" : " ", static_cast<int>(name.size()), name.data(), text ? ": " : "",
               text ? text->c_str() : "");
}

}  // namespace shell::detail
