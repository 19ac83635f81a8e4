// Reading the conformance data of tests/weburl/data.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>

#include "conformance_json.h"
#include <sstream>
#include <string>
#include <string_view>

namespace weburl::test {

// The JSON of the data directory. The pattern data holds lone UTF-16 surrogates, which a
// JavaScript USVString turns into U+FFFD before any URL code sees them; do the same.
inline std::string replace_lone_surrogates(const std::string& json) {
  const auto surrogate_at = [&](std::size_t i, char low, char high) {
    if (i + 6 > json.size() || json[i] != '\\' || json[i + 1] != 'u') return false;
    const char a = static_cast<char>(json[i + 2] | 0x20);
    const char b = static_cast<char>(json[i + 3] | 0x20);
    return a == 'd' && b >= low && b <= high;
  };
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == '\\' && i + 1 < json.size() && json[i + 1] == '\\') {
      out.append("\\\\");
      ++i;
      continue;
    }
    if (surrogate_at(i, '8', 'b')) {
      if (surrogate_at(i + 6, 'c', 'f')) {
        out.append(json, i, 12);
        i += 11;
      } else {
        out.append("\\uFFFD");
        i += 5;
      }
      continue;
    }
    if (surrogate_at(i, 'c', 'f')) {
      out.append("\\uFFFD");
      i += 5;
      continue;
    }
    out.push_back(json[i]);
  }
  return out;
}

inline nlohmann::json load_test_json(const std::string& name) {
  std::ifstream file(std::string(WEBURL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

}  // namespace weburl::test
