// Turns what a page sent on either IPC road into a command name and a body. Pure, so that it
// can be tested and fuzzed on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/body.h"
#include "telmi/expected.h"

namespace shell::ipc {

// The request headers of the URI-scheme road.
inline constexpr std::string_view kKeyHeader = "Telmi-Invoke-Key";
inline constexpr std::string_view kCommandHeader = "Telmi-Command";
inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";

enum class BodyKind { Json, Bytes };

// From the Content-Type of the scheme road or the `kind` member of the message road; media
// type parameters (";charset=...") are ignored and letter case does not count.
telmi::expected<BodyKind, std::string> body_kind(std::optional<std::string_view> content_type);

// Commands copy and write their arguments with recursive code, so a body nested deeper than
// this would run the main thread out of stack. No page API call comes near it.
inline constexpr std::size_t kMaxJsonNesting = 1000;

// JSON arguments (an empty body means no arguments: an empty object) or raw bytes.
telmi::expected<Body, std::string> decode_body(BodyKind kind, std::span<const std::uint8_t> bytes);

struct DecodedCall {
  std::string command;
  Body body;
};

// The whole request past its key: command header, content type and body.
telmi::expected<DecodedCall, std::string> decode_call(std::optional<std::string_view> command_header,
                                                      std::optional<std::string_view> content_type,
                                                      std::span<const std::uint8_t> body);

}  // namespace shell::ipc
