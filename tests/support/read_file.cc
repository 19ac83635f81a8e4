/*
 * Reads a whole file in binary mode, so its bytes come back without any newline translation.
 */
#include "read_file.h"

#include <fstream>
#include <sstream>

namespace telmi::testing {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace telmi::testing
