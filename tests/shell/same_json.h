// What the IPC's JSON reader must agree with nlohmann's parser on, for the unit test and the
// fuzz target alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ipc/json_text.h"
#include "shell/body.h"

namespace shell::test_support {

// Equal JSON values of equal kinds all the way down: nlohmann's == takes 1 and 1.0, or 0.0 and
// -0.0, as equal, where a reader that stands in for nlohmann's must build the same thing.

inline bool same_json(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array() || a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(), other = b.begin(); it != a.end(); ++it, ++other) {
      if ((a.is_object() && it.key() != other.key()) || !same_json(*it, *other)) return false;
    }
    return true;
  }
  return a.dump() == b.dump();
}

// Empty when both readers agree on `text`, else what differs.
inline std::string disagreement(std::string_view text, std::size_t max_depth) {
  const Json expected = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  const auto got =
      ipc::parse_json_text({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, max_depth);
  if (!expected.is_discarded() && text.find('\0') != std::string_view::npos) {
    // nlohmann stops at a NUL after the value; this reader refuses what follows the value.
    return got ? "accepted a NUL after the value" : "";
  }
  if (expected.is_discarded() && !got) return {};
  if (expected.is_discarded()) return "accepted what nlohmann refuses: " + got->dump();
  if (!got) return "refused what nlohmann reads as " + expected.dump();
  if (!same_json(*got, expected)) return "read " + got->dump() + " where nlohmann reads " + expected.dump();
  return {};
}

}  // namespace shell::test_support
