/*
 * Reads typed arguments out of a command's JSON body and words the errors for those that do not
 * fit. Two lookups carry the readers: member tells a raw-bytes body, an absent key and a found
 * value apart, and optional_member also folds JSON null into absent. The typed readers then check
 * the JSON kind and convert, passing lookup errors on unchanged. Pointers they return lead into
 * the caller's body, so that body must outlive them and stay unmodified.
 */
#include "arg_reader.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace shell::argread {

namespace {

using Json = nlohmann::json;
using Kind = Json::value_t;

// Text the way a debugging print quotes it: quotes and backslashes escaped, control characters
// spelled out, everything else (non-ASCII text included) as it is.
std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
          char buffer[12];
          std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(byte));
          out += buffer;
        } else {
          out += c;
        }
      }
    }
  }
  out += '"';
  return out;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string reason = "command ";
  reason.append(command).append(" expected a value for key ").append(key);
  reason += " but the IPC call used a bytes payload";
  return reason;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string reason = "command ";
  reason.append(command).append(" missing required key ").append(key);
  return reason;
}

// The member named key exactly: null when absent (a body that is not an object has no members).
Taken<const Json*> member(ArgSource source, std::string_view key) {
  // Raw bytes have no keys at all, so this is an error even for optional arguments instead of
  // quietly giving their default.
  if (source.body == nullptr) {
    return telmi::unexpected(argument_error(source.command, key, bytes_payload_reason(source.command, key)));
  }
  if (!source.body->is_object()) return nullptr;
  const auto found = source.body->find(key);
  if (found == source.body->end()) return nullptr;
  return &*found;
}

// The member when it counts as present: absent and JSON null both give the default.
Taken<const Json*> optional_member(ArgSource source, std::string_view key) {
  auto found = member(source, key);
  // The order matters: an error has no pointer to look at, and a null pointer must not be
  // dereferenced to ask whether the JSON value is null.
  if (found && *found != nullptr && (*found)->is_null()) return nullptr;
  return found;
}

// Shared by the double and float readers; wanted is the type name that appears in the error text.
Taken<std::optional<double>> take_number(ArgSource source, std::string_view key, std::string_view wanted) {
  auto found = optional_member(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  if (*found == nullptr) return std::nullopt;
  const Json& value = **found;
  if (!value.is_number()) {
    return telmi::unexpected(argument_error(source.command, key, type_mismatch(value, wanted)));
  }
  // Integers are accepted and converted too: 7 gives 7.0, and integers beyond 2^53 may be rounded
  // to the nearest double.
  return value.get<double>();
}

}  // namespace

// Wraps a reason with the key and the command. For key count, command open and the value 5.0 read
// as u64, the whole text is: invalid args `count` for command `open`: invalid type: floating point
// `5.0`, expected u64.
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Kind::null: return "null";
    case Kind::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Kind::number_integer:
    case Kind::number_unsigned: return "integer `" + value.dump() + "`";
    // The serializer's shortest form keeps ".0" on whole values, so 5.0 reads as a float.
    case Kind::number_float: return "floating point `" + value.dump() + "`";
    case Kind::string: return "string " + quoted(value.get_ref<const std::string&>());
    case Kind::array: return "sequence";
    case Kind::object: return "map";
    case Kind::binary: return "byte array";
    case Kind::discarded: break;
  }
  return "unit value";
}

std::string type_mismatch(const Json& found, std::string_view wanted) {
  std::string text = "invalid type: ";
  text.append(describe_value(found)).append(", expected ").append(wanted);
  return text;
}

float nearest_float(double value) noexcept {
  constexpr auto kMax = static_cast<double>(std::numeric_limits<float>::max());
  // Halfway between the largest float and the next power of two: from here on, rounding to
  // nearest (ties to even, and the largest float is odd) gives infinity.
  constexpr double kOverflow = kMax + 0x1p103;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (std::fabs(value) >= kOverflow) {
    return std::signbit(value) ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
  }
  // Between the largest float and kOverflow the nearest float is still the largest one, but the
  // value is outside float's range, so it is chosen by hand instead of by a cast. The largest
  // float plus 2^102 comes back as the largest float; plus 2^103 it is infinity.
  if (std::fabs(value) > kMax) return std::signbit(value) ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

// JSON null gets past required_value and fails the string test here, so it is reported as an
// invalid type, while an absent key is reported as missing.
Taken<const Json*> required_text_member(ArgSource source, std::string_view key) {
  auto found = required_value(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  if (!(*found)->is_string()) {
    return telmi::unexpected(argument_error(source.command, key, type_mismatch(**found, "a string")));
  }
  return found;
}

Taken<std::string> required_text(ArgSource source, std::string_view key) {
  auto text = required_text_member(source, key);
  if (!text) return telmi::unexpected(std::move(text).error());
  return (*text)->get<std::string>();
}

Taken<std::optional<std::string>> optional_text(ArgSource source, std::string_view key) {
  auto found = optional_member(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  if (*found == nullptr) return std::nullopt;
  const Json& value = **found;
  if (!value.is_string()) {
    return telmi::unexpected(argument_error(source.command, key, type_mismatch(value, "a string")));
  }
  return value.get<std::string>();
}

Taken<std::optional<double>> optional_number(ArgSource source, std::string_view key) {
  return take_number(source, key, "f64");
}

Taken<std::optional<float>> optional_float(ArgSource source, std::string_view key) {
  auto number = take_number(source, key, "f32");
  if (!number) return telmi::unexpected(std::move(number).error());
  if (!*number) return std::nullopt;
  // A number too large for a float is not an error: 1e39 comes back as infinity.
  return nearest_float(**number);
}

// Accepts whole numbers by how they were written, not by their value: 5 is taken, 5.0 and 5e0 are
// type mismatches, and -3 is an invalid value. 18446744073709551616, one past the maximum, arrives
// as a float and is refused as a mismatch.
Taken<std::optional<std::uint64_t>> optional_u64(ArgSource source, std::string_view key) {
  auto found = optional_member(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  if (*found == nullptr) return std::nullopt;
  const Json& value = **found;
  // The parser's kind tells how the number was written: a decimal point or an exponent makes a
  // float whatever its value, and integers beyond 2^64 - 1 arrive as floats too.
  switch (value.type()) {
    case Kind::number_unsigned: return value.get<std::uint64_t>();
    // Besides parsed negatives, JSON built in code from a signed int has this kind, so values from
    // zero up are accepted here as well.
    case Kind::number_integer: {
      const auto signed_value = value.get<std::int64_t>();
      if (signed_value >= 0) return static_cast<std::uint64_t>(signed_value);  // "-0" is zero
      return telmi::unexpected(
          argument_error(source.command, key, "invalid value: " + describe_value(value) + ", expected u64"));
    }
    default: return telmi::unexpected(argument_error(source.command, key, type_mismatch(value, "u64")));
  }
}

Taken<std::uint64_t> required_u64(ArgSource source, std::string_view key) {
  auto value = optional_u64(source, key);
  if (!value) return telmi::unexpected(std::move(value).error());
  // optional_u64 has already merged null with absent, so a null argument is reported as a missing
  // key here, unlike in required_value.
  if (!*value) return telmi::unexpected(argument_error(source.command, key, missing_key_reason(source.command, key)));
  return **value;
}

// An empty array is valid and gives an empty list.
Taken<std::vector<std::string>> required_text_list(ArgSource source, std::string_view key) {
  auto found = required_value(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  const Json& value = **found;
  if (!value.is_array()) {
    return telmi::unexpected(argument_error(source.command, key, type_mismatch(value, "a sequence")));
  }
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const Json& item : value) {
    // The first item that is not text fails the whole list, and the error names the key but not
    // the position: ["a", 5] gives: invalid type: integer `5`, expected a string.
    if (!item.is_string()) {
      return telmi::unexpected(argument_error(source.command, key, type_mismatch(item, "a string")));
    }
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

// Uses member rather than optional_member, so JSON null comes back as a real value. A null pointer
// is turned into an error, which means a successful result can be dereferenced without a further
// check.
Taken<const Json*> required_value(ArgSource source, std::string_view key) {
  auto found = member(source, key);
  if (found && *found == nullptr) {
    return telmi::unexpected(argument_error(source.command, key, missing_key_reason(source.command, key)));
  }
  return found;
}

// Turns the null pointer into nullopt, so a pointer inside the optional is never null.
Taken<std::optional<const Json*>> optional_value(ArgSource source, std::string_view key) {
  auto found = optional_member(source, key);
  if (!found) return telmi::unexpected(std::move(found).error());
  if (*found == nullptr) return std::nullopt;
  return *found;
}

}  // namespace shell::argread
