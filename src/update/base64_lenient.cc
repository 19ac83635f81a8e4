#include "base64_lenient.h"

#include <array>

#include "base64_wide.h"

namespace telmi::update {

namespace {

constexpr std::int8_t kSkip = -2;
constexpr std::int8_t kInvalid = -1;

constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> table{};
  table.fill(kInvalid);
  for (int i = 0; i < 26; ++i) {
    table[static_cast<std::size_t>('A' + i)] = static_cast<std::int8_t>(i);
    table[static_cast<std::size_t>('a' + i)] = static_cast<std::int8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) table[static_cast<std::size_t>('0' + i)] = static_cast<std::int8_t>(52 + i);
  table[static_cast<std::size_t>('+')] = 62;
  table[static_cast<std::size_t>('/')] = 63;
  for (char c : {'\t', '\n', '\r', ' '}) table[static_cast<std::size_t>(c)] = kSkip;
  return table;
}

constexpr std::array<std::int8_t, 256> kTable = make_table();

// Writes the bytes from `out` on and answers how many, or nothing for a byte outside the rules.
// `out` may be the front of `text` itself: a byte is written only after the symbols it comes
// from are read, and a wide block is stored only after the 32 symbols it comes from are loaded.
std::optional<std::size_t> decode_into(std::string_view text, std::uint8_t* const out, const std::uint8_t* out_end) {
  std::uint8_t* write = out;
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = at + text.size();
  std::uint32_t bits = 0;
  int pending = 0;
  for (;;) {
    // Whole groups of four alphabet characters, the bulk of every piece, go three bytes at a
    // time; anything else takes the character-by-character road below.
    if (pending == 0) {
      decode_wide_blocks(at, end, write, out_end);
      while (end - at >= 4) {
        const int a = kTable[at[0]], b = kTable[at[1]], c = kTable[at[2]], d = kTable[at[3]];
        if ((a | b | c | d) < 0) break;
        const auto group = static_cast<std::uint32_t>(a << 18 | b << 12 | c << 6 | d);
        write[0] = static_cast<std::uint8_t>(group >> 16);
        write[1] = static_cast<std::uint8_t>(group >> 8);
        write[2] = static_cast<std::uint8_t>(group);
        write += 3;
        at += 4;
      }
    }
    if (at == end) break;
    const unsigned char c = *at++;
    if (c == '=') break;
    const std::int8_t value = kTable[c];
    if (value == kSkip) continue;
    if (value == kInvalid) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    pending += 6;
    if (pending >= 8) {
      pending -= 8;
      *write++ = static_cast<std::uint8_t>(bits >> pending);
      bits &= (1u << pending) - 1u;
    }
  }
  return static_cast<std::size_t>(write - out);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64_lenient(std::string_view text) {
  // Every four characters make at most three bytes, skipped ones none.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  const auto size = decode_into(text, out.data(), out.data() + out.size());
  if (!size) return std::nullopt;
  out.resize(*size);
  return out;
}

std::optional<std::span<const std::uint8_t>> decode_base64_lenient_in_place(std::string& text) {
  auto* const out = reinterpret_cast<std::uint8_t*>(text.data());
  const auto size = decode_into(text, out, out + text.size());
  if (!size) return std::nullopt;
  return std::span<const std::uint8_t>(out, *size);
}

}  // namespace telmi::update
