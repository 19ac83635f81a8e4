/*
 * Changes environment variables and notes each old value first, so that the destructor can undo
 * the changes. The environment belongs to the whole process, so other threads see them too.
 */
#include "scoped_env.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>

namespace telmi::testing {

ScopedEnv::ScopedEnv(const std::string& name, std::optional<std::string> value) { set(name, std::move(value)); }

ScopedEnv::~ScopedEnv() {
  // Newest first, so a variable set twice ends as it was before the first change.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

ScopedEnv& ScopedEnv::set(const std::string& name, std::optional<std::string> value) {
  const char* old = ::getenv(name.c_str());
  // Copied before the change, which may invalidate the text old points to; nullopt records a
  // variable that was not set.
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  const int failed = value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  if (failed != 0) throw std::system_error(errno, std::generic_category(), "cannot set " + name);
  return *this;
}

}  // namespace telmi::testing
