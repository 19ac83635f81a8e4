// Small helpers for the sign-in tests: a scratch directory and scoped environment changes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "read_file.h"
#include "scoped_env.h"
#include "scratch_dir.h"

namespace signin::testing_support {

using telmi::testing::read_file;
using telmi::testing::ScopedEnv;
using telmi::testing::ScratchDir;
using telmi::testing::write_file;

// Sets a file's modification time to `seconds_from_now` away from the wall clock.
void set_mtime_from_now(const std::filesystem::path& path, double seconds_from_now);

}  // namespace signin::testing_support
