// What a page's command call carries: JSON arguments, or raw bytes.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

using Json = nlohmann::json;

// The body of a call: the JSON arguments object, or raw bytes when the page passed an
// ArrayBuffer or a typed array.
using Body = std::variant<Json, std::vector<std::uint8_t>>;

}  // namespace shell
