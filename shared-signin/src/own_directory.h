// The sign-in directory may lie in a shared temporary folder, where another user could have
// created it first or planted a link in its place. Such a directory is never used.
#pragma once

#include <filesystem>

namespace signin::detail {

// True when the path itself (not a link's target) is a directory owned by the effective user.
bool is_own_directory(const std::filesystem::path& directory) noexcept;

}  // namespace signin::detail
