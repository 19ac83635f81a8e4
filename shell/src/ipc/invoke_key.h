// The per-process invoke key: the page API carries it with every call, and a call without it
// never reaches admission. It is drawn once per process and never written to a log.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "telmi/expected.h"

namespace shell::ipc {

class InvokeKey {
 public:
  static constexpr std::size_t kBytes = 16;  // 128 bits
  static constexpr std::size_t kTextLength = 2 * kBytes;

  // From the kernel's cryptographic random source; an error text when it cannot be read.
  static telmi::expected<InvokeKey, std::string> generate();
  static InvokeKey from_bytes(const std::array<std::uint8_t, kBytes>& bytes);

  // Lower-case hexadecimal, the form the page sends back.
  const std::string& text() const noexcept { return text_; }
  // Constant-time in the content of the candidate: a wrong key reveals nothing of the right one
  // through timing, whatever prefix it shares with it.
  bool matches(std::string_view candidate) const noexcept;

 private:
  explicit InvokeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace shell::ipc
