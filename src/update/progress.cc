#include "progress.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace telmi::update {

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  const double percent = std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<std::int32_t>(std::min(percent, 100.0));
}

std::string progress_json(const UpdateProgress& progress) {
  // ordered_json: the member order is part of the payload, and nlohmann::json sorts its keys.
  const nlohmann::ordered_json payload{
      {"received", progress.received}, {"total", progress.total}, {"percent", progress.percent}};
  return payload.dump();
}

}  // namespace telmi::update
