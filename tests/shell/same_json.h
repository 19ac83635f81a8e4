// Equal JSON values of equal kinds all the way down: nlohmann's == takes 1 and 1.0, or 0.0 and
// -0.0, as equal, where a reader that stands in for nlohmann's must build the same thing.
#pragma once

#include "shell/body.h"

namespace shell::test_support {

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

}  // namespace shell::test_support
