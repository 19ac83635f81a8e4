// A file's whole contents, for tests that check what the code under test wrote.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace telmi::testing {

// Nullopt when the file cannot be opened, so "missing" and "empty" stay apart.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace telmi::testing
