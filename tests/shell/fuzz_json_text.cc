// The IPC's JSON reader against nlohmann's parser: the same texts accepted, the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ipc/json_text.h"
#include "same_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto got = shell::ipc::parse_json_text({data, size}, 100000);
  const auto expected = shell::Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  // nlohmann stops at a NUL after the value; this reader refuses what follows the value.
  const bool nul = std::memchr(data, 0, size) != nullptr;
  if (!expected.is_discarded() && nul) {
    if (got) std::abort();
    return 0;
  }
  if (expected.is_discarded() != !got) std::abort();
  if (got && !shell::test_support::same_json(*got, expected)) std::abort();
  return 0;
}
