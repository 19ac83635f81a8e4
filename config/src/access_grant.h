// The application's single grant definition and its resolution into CommandGrants per name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/permissions.h"
#include "manifests.h"
#include "telmi/expected.h"

namespace config::detail {

struct AccessGrant {
  std::vector<std::string> windows;         // label globs, in order
  std::vector<std::string> webviews;        // label globs, in order
  bool local = false;                       // admits the application's own pages
  std::vector<std::string> remote_origins;  // one remote CommandGrant each, in order
  // Permission references: an identifier of the application's manifest, or a manifest key, a
  // colon and an identifier of that manifest ("core:default").
  std::vector<std::string> permissions;
};

using GrantTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ResolvedGrants {
  GrantTable allowed;
  GrantTable denied;
};

AccessGrant application_access_grant();

// Any reference, glob or origin that does not resolve or compile is an error.
telmi::expected<ResolvedGrants, std::string> resolve_access_grant(const AccessGrant& grant,
                                                                  const ManifestTable& manifests);

}  // namespace config::detail
