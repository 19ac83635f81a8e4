#include "ipc/invoke_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "telmi/os_error.h"

namespace shell::ipc {

telmi::expected<InvokeKey, std::string> InvokeKey::generate() {
  std::array<std::uint8_t, kBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return telmi::unexpected("cannot draw the invoke key: " + telmi::os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  InvokeKey key = from_bytes(bytes);
  std::memset(bytes.data(), 0, bytes.size());
  return key;
}

InvokeKey InvokeKey::from_bytes(const std::array<std::uint8_t, kBytes>& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(kTextLength, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 0x0f];
  }
  return InvokeKey{std::move(text)};
}

bool InvokeKey::matches(std::string_view candidate) const noexcept {
  // The length is no secret (every key has the same one); only the content must not leak.
  if (candidate.size() != text_.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    difference |= static_cast<unsigned>(static_cast<unsigned char>(candidate[i]) ^
                                        static_cast<unsigned char>(text_[i]));
  }
  // Keeps the compiler from turning the loop into an early-exit comparison.
  asm volatile("" : "+r"(difference));
  return difference == 0;
}

}  // namespace shell::ipc
