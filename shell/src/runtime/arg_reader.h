// Taking a command's arguments out of its body: one rule for every command, free of the shell's
// windows and responders so that it can be exercised on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "telmi/expected.h"

namespace shell::argread {

// What the arguments are read from. `body` is null when the call carried raw bytes.
struct ArgSource {
  std::string_view command;
  const nlohmann::json* body;
};

template <class T>
using Taken = telmi::expected<T, std::string>;

Taken<std::string> required_text(ArgSource source, std::string_view key);
// The member itself, once it is known to be a string: for a caller that takes the text out.
Taken<const nlohmann::json*> required_text_member(ArgSource source, std::string_view key);
Taken<std::optional<std::string>> optional_text(ArgSource source, std::string_view key);
Taken<std::optional<double>> optional_number(ArgSource source, std::string_view key);
Taken<std::optional<float>> optional_float(ArgSource source, std::string_view key);
Taken<std::optional<std::uint64_t>> optional_u64(ArgSource source, std::string_view key);
// Absent and JSON null both count as missing.
Taken<std::uint64_t> required_u64(ArgSource source, std::string_view key);
// A sequence of texts, such as the parts of a path to join.
Taken<std::vector<std::string>> required_text_list(ArgSource source, std::string_view key);
// The member itself, for arguments of more than one kind: required (JSON null included, for the
// caller to judge) or optional (absent or null give nullopt).
Taken<const nlohmann::json*> required_value(ArgSource source, std::string_view key);
Taken<std::optional<const nlohmann::json*>> optional_value(ArgSource source, std::string_view key);

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);
// The JSON reader's words for a value of the wrong kind: "invalid type: FOUND, expected WANTED".
std::string type_mismatch(const nlohmann::json& found, std::string_view wanted);
// How the JSON reader names a value it did not expect: "integer `5`", "string \"x\"", ...
std::string describe_value(const nlohmann::json& value);

// Rounds to the nearest single-precision value; magnitudes beyond its range become infinity of
// the same sign, as an IEEE conversion does (a plain cast would be undefined there).
float nearest_float(double value) noexcept;

}  // namespace shell::argread
