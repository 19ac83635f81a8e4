// Scratch folders and small file helpers for the tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "read_file.h"
#include "scoped_env.h"
#include "scratch_dir.h"

namespace telmi::testing {

void write_script(const std::filesystem::path& path, std::string_view body);

// Waits (bounded) until the file exists and holds at least `min_bytes` bytes.
bool wait_for_file(const std::filesystem::path& path, std::size_t min_bytes = 1);

}  // namespace telmi::testing
