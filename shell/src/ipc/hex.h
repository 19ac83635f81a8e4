// One hexadecimal digit, as both readers of page input (the command header's percent escapes
// and the JSON reader's \u escapes) take it.
#pragma once

namespace shell::ipc {

// The digit's value, or -1 when the byte is not a hexadecimal digit (either letter case).
constexpr int hex_value(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace shell::ipc
