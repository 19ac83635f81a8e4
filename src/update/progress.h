// The progress of a transfer, as the pages receive it with "telmi://update-progress".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telmi::update {

inline constexpr std::string_view kProgressEvent = "telmi://update-progress";

struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::int32_t percent = -1;
};

// -1 without an announced size; else received / total * 100 in double precision, rounded
// half away from zero, at most 100.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

// Compact JSON with the members in the order received, total, percent.
std::string progress_json(const UpdateProgress& progress);

}  // namespace telmi::update
