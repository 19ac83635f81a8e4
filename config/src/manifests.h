// The permission manifests: the application's own and those of the shell's core modules.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "config/permissions.h"

namespace config::detail {

using ManifestTable = std::map<std::string, PermissionManifest, std::less<>>;

// "allow-" / "deny-" followed by the command with every '_' replaced by '-'.
std::string allow_permission_id(std::string_view command);
std::string deny_permission_id(std::string_view command);

ManifestTable build_manifests();

}  // namespace config::detail
