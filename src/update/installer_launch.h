// Checking a received installer and starting it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "child_process.h"
#include "installer_name.h"
#include "telmi/expected.h"

namespace telmi::update {

inline constexpr std::string_view kIncompleteDownload = "incomplete download";
inline constexpr std::string_view kSizeMismatch = "size mismatch";
inline constexpr std::string_view kStartFailedPrefix = "Failed to start installer: ";
// The checked copies that are started live in this folder inside the update folder; no
// installer file name can be a folder name (every one ends with a suffix).
inline constexpr std::string_view kVerifiedFolder = "verified";

// The process that installs `path` (the checked copy) of that kind.
ProcessSpec installer_process(InstallerKind kind, const std::string& path);

struct InstallFailure {
  enum class Kind { Text, OsError, StartError };
  Kind kind = Kind::Text;
  std::string_view text;  // for Kind::Text
  int os_error = 0;       // for the two others
};

// Checks the installer received at `path` (its size against the counts, then the publisher's
// signature, with the key loaded from `publisher_key_pem` only once the sizes hold), copies
// exactly the signed bytes to the verified folder and starts that copy by its kind, without
// waiting for it. Returns the path started.
telmi::expected<std::string, InstallFailure> check_and_start_installer(const std::string& path, std::uint64_t total,
                                                                       std::uint64_t received,
                                                                       std::string_view publisher_key_pem);

}  // namespace telmi::update
