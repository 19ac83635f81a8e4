// The IPC's JSON reader against nlohmann's parser: the same texts accepted, the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "same_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!shell::test_support::disagreement(text, 100000).empty()) std::abort();
  return 0;
}
