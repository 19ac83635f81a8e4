// The JSON reader for what pages send. It accepts the text that nlohmann's parser accepts and
// builds the same values, but reads the long strings of large bodies (installer pieces) eight
// bytes at a time instead of one character at a time. One difference: nlohmann takes a NUL byte
// after the value as the end of the text and ignores what follows; here the text ends where its
// bytes end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/body.h"
#include "telmi/expected.h"

namespace shell::ipc {

enum class JsonTextError {
  NotJson,
  // More than the limit of arrays and objects one inside another, reached before the text
  // stopped being JSON. The reader recurses, so the limit is what keeps it on its stack.
  TooDeep,
};

// The value of `text` (RFC 8259, a UTF-8 byte order mark allowed in front). Numbers keep
// nlohmann's kinds: unsigned or signed 64-bit integers where they fit, finite doubles
// otherwise; a later duplicate key replaces an earlier one.
telmi::expected<Json, JsonTextError> parse_json_text(std::span<const std::uint8_t> text, std::size_t max_depth);

}  // namespace shell::ipc
