#include "config/local_content.h"

#include <brotli/decode.h>

#include <memory>

namespace config {
namespace {

struct DecoderFree {
  void operator()(BrotliDecoderState* s) const noexcept { BrotliDecoderDestroyInstance(s); }
};

// The stored pages are produced by the build and never fail to decode; should one ever be
// corrupt, the caller is told "nothing" rather than given a truncated page.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder{BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)};
  if (!decoder) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  constexpr std::size_t kChunk = 4096;
  while (true) {
    std::size_t produced = out.size();
    out.resize(produced + kChunk);
    std::size_t available_out = kChunk;
    std::uint8_t* next_out = out.data() + produced;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.resize(produced + kChunk - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // bytes after the end of the stream
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> LocalContent::get(std::string_view path) const {
  for (const Entry& entry : entries_) {
    if (entry.path == path) return decompress(entry.stored);
  }
  return std::nullopt;
}

}  // namespace config
