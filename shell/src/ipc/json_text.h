// The JSON reader for what pages send. It accepts the text that nlohmann's parser accepts and
// builds the same values, but reads the long strings of large bodies (installer pieces) eight
// bytes at a time instead of one character at a time. One difference: nlohmann takes a NUL byte
// after the value as the end of the text and ignores what follows; here the text ends where its
// bytes end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "shell/body.h"

namespace shell::ipc {

// The value of `text` (RFC 8259, a UTF-8 byte order mark allowed in front), or nothing when it
// is not JSON or opens more than `max_depth` arrays and objects one inside another. Numbers
// keep nlohmann's kinds: unsigned or signed 64-bit integers where they fit, finite doubles
// otherwise; a later duplicate key replaces an earlier one.
std::optional<Json> parse_json_text(std::span<const std::uint8_t> text, std::size_t max_depth);

}  // namespace shell::ipc
