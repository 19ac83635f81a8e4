// The embedded pages: one Brotli-compressed placeholder page, decompressed at every request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace config {

class LocalContent {
 public:
  struct Entry {
    std::string path;                       // begins with "/"
    std::span<const std::uint8_t> stored;   // Brotli bytes, static storage
  };
  explicit LocalContent(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  LocalContent() = default;

  void setup() const noexcept {}
  // The decompressed page, or nothing for a path that is not in the table.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;
  const std::vector<Entry>& entries() const noexcept { return entries_; }
  // Content-security policy hashes of a page: none in this application.
  std::vector<std::string> policy_hashes(std::string_view /*path*/) const { return {}; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace config
