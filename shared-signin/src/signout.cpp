#include "signin/signout.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <system_error>

#include "own_directory.h"
#include "signin/directory.h"
#include "signin/net.h"
#include "signin/store.h"
#include "telmi/regular_file.h"

namespace signin {
namespace {

// The marker only grows. At the largest value there is no successor, so it stays there
// rather than wrapping to a negative time that every app would read as "long ago".
std::int64_t next_signed_out_at(std::int64_t now, std::int64_t previous) noexcept {
  const std::int64_t successor = previous == std::numeric_limits<std::int64_t>::max() ? previous : previous + 1;
  return std::max(now, successor);
}

// Best effort by design: a failure here leaves the sign-out successful. A link planted in the
// directory is not followed, so the truncation can never reach some other file, and a FIFO or
// a device in the marker's place is left alone rather than waited for.
void write_marker(const std::filesystem::path& dir, std::int64_t value) noexcept {
  if (!detail::is_own_directory(dir)) return;
  const std::filesystem::path marker = dir / "signed-out-at";
  const auto fd = telmi::open_regular_file(AT_FDCWD, marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd) return;
  const std::string line = std::to_string(value) + "\n";
  [[maybe_unused]] const ssize_t written = ::write(*fd, line.data(), line.size());
  ::close(*fd);
}

}  // namespace

telmi::expected<bool, SigninError> sign_out_shared(SigninContext& context) {
  auto lock = acquire_device_lock(context.dir, context.lock_wait);
  if (!lock) return telmi::unexpected(SigninError::busy());

  const auto stored = read_shared_record(context.key);
  if (!stored) return telmi::unexpected(SigninError::no_vault());
  const bool had_record = stored->has_value();
  if (had_record) logout_everywhere(context.client, (*stored)->refresh_token());

  // Also without a valid record: an entry holding an invalid secret goes as well.
  if (!delete_shared_record(context.key)) return telmi::unexpected(SigninError::no_vault());

  std::error_code ignored;
  std::filesystem::create_directories(context.dir, ignored);
  write_marker(context.dir, next_signed_out_at(now_ms(), read_signed_out_at(context.dir)));
  return had_record;
}

}  // namespace signin
