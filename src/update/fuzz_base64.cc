// The piece decoder against a plain reference: same acceptance, same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base64_lenient.h"

namespace {

// Gives -1 for "=" and white space too, so the caller has to deal with those first.
int value_of(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Collects the 6-bit values first, then packs them: a different road to the same result.
bool reference(std::string_view text, std::vector<std::uint8_t>& out) {
  std::vector<int> values;
  for (unsigned char c : text) {
    if (c == '=') break;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    const int v = value_of(c);
    if (v < 0) return false;
    values.push_back(v);
  }
  // A lone last symbol carries only 6 bits, too few for a byte, so no group is started for it.
  for (std::size_t i = 0; i + 1 < values.size(); i += 4) {
    const auto at = [&](std::size_t k) { return k < values.size() ? static_cast<unsigned>(values[k]) : 0u; };
    const unsigned group = (at(i) << 18) | (at(i + 1) << 12) | (at(i + 2) << 6) | at(i + 3);
    const std::size_t symbols = values.size() - i < 4 ? values.size() - i : 4;
    // Two symbols give 1 byte, three give 2 and four give 3. "TQ" has the values 19 and 16, the
    // group is 0x4D0000, and only 0x4D is written; the 4 bits left over are dropped.
    const std::size_t bytes = symbols * 6 / 8;
    for (std::size_t b = 0; b < bytes; ++b) out.push_back(static_cast<std::uint8_t>(group >> (16 - 8 * b)));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = telmi::update::decode_base64_lenient(text);
  std::vector<std::uint8_t> expected;
  const bool valid = reference(text, expected);
  // An abort is how the fuzzer learns of a failing input; a refusal on both sides counts as
  // agreement.
  if (decoded.has_value() != valid) std::abort();
  if (valid && *decoded != expected) std::abort();
  // Works on a copy because this decoder overwrites its input, and the fuzzer's data must stay
  // unchanged.
  std::string in_place(text);
  const auto over = telmi::update::decode_base64_lenient_in_place(in_place);
  if (over.has_value() != valid) std::abort();
  // With both ends given, a difference in length fails as well as a difference in bytes.
  if (valid && !std::equal(over->begin(), over->end(), expected.begin(), expected.end())) std::abort();
  return 0;
}
