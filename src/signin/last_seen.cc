/*
 * Keeps the value in a function-local static, created on first use and shared by every caller.
 */
#include "signin/last_seen.h"

namespace telmi {

std::atomic<std::int64_t>& last_seen_signed_out_at() noexcept {
  static std::atomic<std::int64_t> value{0};
  return value;
}

}  // namespace telmi
