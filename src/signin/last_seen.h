// The sign-out time this process last acted on or took as known at start-up.
#pragma once

#include <atomic>
#include <cstdint>

namespace telmi {

// Process-wide, initially 0. Writers swap a value in; the watch loads and compares.
std::atomic<std::int64_t>& last_seen_signed_out_at() noexcept;

}  // namespace telmi
