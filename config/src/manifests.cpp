/*
 * Turns the command catalogue into a table of permission manifests: one for the application, one
 * per core module and one for "core" itself. A module's default set lists allow ids, while the one
 * of "core" lists the modules' default sets, so resolving it takes two levels.
 */
#include "manifests.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core_catalogue.h"

namespace config::detail {
namespace {

constexpr std::string_view kDefaultSet = "default";

std::string permission_id(std::string_view prefix, std::string_view command) {
  std::string id{prefix};
  id += command;
  // Starts after the prefix, so only the command changes: `set_size` becomes `allow-set-size`.
  // Commands differing only in '_' against '-' would share one id.
  std::replace(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(), '_', '-');
  return id;
}

// One allow and one deny permission per command, each naming exactly that command.
void add_command_permissions(PermissionManifest& manifest, std::string_view command) {
  std::string allow = allow_permission_id(command);
  std::string deny = deny_permission_id(command);
  manifest.permissions.emplace(allow, Permission{allow, {std::string{command}}, {}});
  manifest.permissions.emplace(deny, Permission{deny, {}, {std::string{command}}});
}

PermissionManifest module_manifest(const CoreModule& module) {
  PermissionManifest manifest;
  PermissionSet defaults{std::string{kDefaultSet}, {}, {}};
  for (std::string_view command : module.defaults) {
    add_command_permissions(manifest, command);
    // Uses the same function that made the permission's key, so the include and the key cannot
    // drift apart.
    defaults.includes.push_back(allow_permission_id(command));
  }
  for (std::string_view command : module.others) add_command_permissions(manifest, command);
  manifest.default_set = std::move(defaults);
  return manifest;
}

}  // namespace

std::string allow_permission_id(std::string_view command) { return permission_id("allow-", command); }
std::string deny_permission_id(std::string_view command) { return permission_id("deny-", command); }

ManifestTable build_manifests() {
  ManifestTable manifests;

  PermissionManifest app;
  // Unlike the modules, the application's manifest is assigned no default set.
  for (std::string_view command : app_command_names()) add_command_permissions(app, command);
  manifests.emplace(std::string{kAppManifestKey}, std::move(app));

  PermissionManifest core;
  PermissionSet core_defaults{std::string{kDefaultSet}, {}, {}};
  for (const CoreModule& module : core_modules()) {
    std::string key = "core:" + std::string{module.name};
    // Must come before `key` is moved from below. For "window" this adds "core:window:default".
    core_defaults.includes.push_back(key + ":" + std::string{kDefaultSet});
    manifests.emplace(std::move(key), module_manifest(module));
  }
  core.default_set = std::move(core_defaults);
  // This manifest gets no permissions of its own, only the default set.
  manifests.emplace("core", std::move(core));
  return manifests;
}

}  // namespace config::detail
