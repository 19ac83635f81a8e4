#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace shell::detail {

// Whether every byte is below 0x80. The message road asks this of every installer piece it
// reads, megabytes at a time, so it looks at 32 bytes a step.
inline bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 32 <= text.size(); i += 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + i, sizeof words);
    seen |= words[0] | words[1] | words[2] | words[3];
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & kHighBits) == 0;
}

}  // namespace shell::detail
