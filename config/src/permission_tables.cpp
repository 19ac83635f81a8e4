/*
 * Builds the manifests first, then resolves the application's access grant against them and keeps
 * both results together; a grant that cannot be resolved ends the process.
 */
#include "access_grant.h"
#include "config/permissions.h"
#include "fatal.h"
#include "manifests.h"

namespace config {

PermissionTables build_permission_tables() {
  PermissionTables tables;
  tables.manifests = detail::build_manifests();
  auto resolved = detail::resolve_access_grant(detail::application_access_grant(), tables.manifests);
  // fatal_build_error does not return, so `resolved` holds a value from here on.
  if (!resolved) detail::fatal_build_error(resolved.error());
  tables.allowed = std::move(resolved->allowed);
  tables.denied = std::move(resolved->denied);
  tables.has_own_manifest = true;
  return tables;
}

}  // namespace config
