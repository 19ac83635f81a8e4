// Fuzzes the decoding of an IPC call: the first line is the command header, the second the
// content type, the rest the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ipc/answer.h"
#include "ipc/caller.h"
#include "ipc/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto line = [&input]() -> std::string_view {
    const auto end = input.find('\n');
    const std::string_view part = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return part;
  };
  const std::string_view command = line();
  const std::string_view type = line();
  auto call = shell::ipc::decode_call(command, type,
                                      {reinterpret_cast<const std::uint8_t*>(input.data()), input.size()});
  if (call) {
    // Whatever was decoded must encode back into an answer without failing.
    (void)shell::ipc::scheme_answer(shell::ipc::Answer(telmi::unexpected("Command " + call->command + " not found")));
    if (const auto* json = std::get_if<shell::Json>(&call->body)) (void)shell::ipc::message_answer(*json);
  }
  (void)shell::ipc::classify_caller(command);
  return 0;
}
