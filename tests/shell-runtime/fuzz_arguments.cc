// Feeds arbitrary bodies to argument taking: it must never crash, and every failure must come
// back in the one argument-error form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "arg_reader.h"

namespace {

constexpr std::string_view kCommand = "fuzz_cmd";

void check_error(const std::string& error, std::string_view key) {
  const std::string prefix = "invalid args `" + std::string(key) + "` for command `fuzz_cmd`: ";
  if (!error.starts_with(prefix) || error.size() == prefix.size()) __builtin_trap();
}

template <class T>
void check(const shell::argread::Taken<T>& taken, std::string_view key) {
  if (!taken) check_error(taken.error(), key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a raw-bytes call; the rest is the JSON body.
  const bool bytes_payload = (data[0] & 1) != 0;
  const auto body = nlohmann::json::parse(data + 1, data + size, nullptr, false);
  if (body.is_discarded()) return 0;
  const shell::argread::ArgSource source{kCommand, bytes_payload ? nullptr : &body};

  for (const std::string_view key : {"k", "", "rate"}) {
    check(shell::argread::required_text(source, key), key);
    check(shell::argread::optional_text(source, key), key);
    check(shell::argread::optional_number(source, key), key);
    check(shell::argread::required_text_list(source, key), key);
    check(shell::argread::required_value(source, key), key);
    const auto single = shell::argread::optional_float(source, key);
    check(single, key);
    if (single && *single && std::isnan(**single)) __builtin_trap();
    const auto whole = shell::argread::optional_u64(source, key);
    check(whole, key);
    if (whole && *whole && !body.at(key).is_number_integer()) __builtin_trap();
  }
  return 0;
}
