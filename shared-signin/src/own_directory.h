// The sign-in directory may lie in a shared temporary folder, where another user could have
// created it first or planted a link in its place. Such a directory is never used, nor one
// reached through a link at the path itself that another user owns.
#pragma once

#include <filesystem>

namespace signin::detail {

// True when the path is a directory owned by the effective user, reached directly or through a
// symbolic link at the path itself that the effective user owns.
bool is_own_directory(const std::filesystem::path& directory) noexcept;

}  // namespace signin::detail
