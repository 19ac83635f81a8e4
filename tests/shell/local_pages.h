// Pages served under the local content origin for tests and benchmarks: LocalContent keeps
// Brotli bytes, so the pages are compressed once when the program starts.
#pragma once

#include <brotli/encode.h>

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "config/local_content.h"

namespace shell::testing {

inline config::LocalContent local_pages(const std::vector<std::pair<std::string, std::string>>& pages) {
  static std::deque<std::vector<std::uint8_t>> stored;  // LocalContent points into it for the process
  std::vector<config::LocalContent::Entry> entries;
  for (const auto& [path, text] : pages) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    stored.push_back(std::move(out));
    entries.push_back({path, stored.back()});
  }
  return config::LocalContent(std::move(entries));
}

}  // namespace shell::testing
