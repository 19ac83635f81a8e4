// Reading the conformance data of tests/weburl/data.
#pragma once

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

namespace weburl::test {

// The JSON of the data directory. The pattern data holds lone UTF-16 surrogates, which a
// JavaScript USVString turns into U+FFFD before any URL code sees them; do the same.
inline nlohmann::json load_test_json(const std::string& name) {
  std::ifstream file(std::string(WEBURL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(text.str());
}

// A copy of the text in a heap buffer of exactly its size, so that the sanitizers see any
// read past its end.
class ExactBuffer {
 public:
  explicit ExactBuffer(std::string_view text) : size_(text.size()), data_(std::make_unique<char[]>(text.size())) {
    if (size_ != 0) text.copy(data_.get(), size_);
  }
  std::string_view view() const noexcept { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

}  // namespace weburl::test
