/*
 * Turns one AccessGrant into two tables, allowed and denied, that map the command names a page
 * sends to the CommandGrants for them. resolve_access_grant first lets Expander follow the
 * permission references through the manifests and collect names, then lets GrantMaker build the
 * same list of callers and label globs for each name. Errors travel upwards as text, and the first
 * one ends the resolution without a partial result. The grant and the manifests are held by
 * reference while this runs, so both must outlive the call.
 */
#include "access_grant.h"

#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include <telmi/build_settings.h>

#include "core_catalogue.h"
#include "remote_pattern.h"

namespace config::detail {
namespace {

// Deeper than any real nesting of sets; only a cycle in broken data gets there.
constexpr int kMaxSetDepth = 16;

using Unexpected = telmi::unexpected<std::string>;

// The name a page sends for a command of the manifest `key`.
std::string command_name(std::string_view key, std::string_view command) {
  // Commands of the application's own manifest keep their bare name. For the others a leading
  // "core:" is dropped from the key: key "core:x" with command "y" gives "plugin:x|y", and key "x"
  // gives the same name.
  if (key == kAppManifestKey) return std::string{command};
  constexpr std::string_view kCorePrefix = "core:";
  std::string_view module = key.starts_with(kCorePrefix) ? key.substr(kCorePrefix.size()) : key;
  std::string name = "plugin:";
  name.append(module).append("|").append(command);
  return name;
}

// Gathers the names from successive expand calls into two shared sets. A permission reached by
// several routes therefore adds its names once, and the names come out sorted.
class Expander {
 public:
  explicit Expander(const ManifestTable& manifests) : manifests_(manifests) {}

  // Resolves one reference by recursion: a set leads to its includes, a permission adds its names.
  // context_key is the manifest that a reference without a colon belongs to. After an error the
  // sets may hold names from references already expanded, so the caller must discard them.
  telmi::expected<void, std::string> expand(std::string_view context_key, std::string_view reference, int depth) {
    if (depth > kMaxSetDepth) return Unexpected{"permission sets nest too deep at `" + std::string{reference} + "`"};
    std::string_view key = context_key;
    std::string_view id = reference;
    // The split is at the last colon because manifest keys can contain colons themselves:
    // "core:x:default" means identifier "default" in manifest "core:x", while "core:default" means
    // "default" in "core".
    if (auto colon = reference.rfind(':'); colon != std::string_view::npos) {
      key = reference.substr(0, colon);
      id = reference.substr(colon + 1);
    }
    auto manifest = manifests_.find(key);
    if (manifest == manifests_.end()) return Unexpected{"no manifest `" + std::string{key} + "` for `" + std::string{reference} + "`"};
    const PermissionManifest& m = manifest->second;

    // Sets are looked up before permissions, the default set first, so a set hides a permission
    // with the same identifier.
    const PermissionSet* set = nullptr;
    if (m.default_set && id == m.default_set->identifier) {
      set = &*m.default_set;
    } else if (auto found = m.sets.find(id); found != m.sets.end()) {
      set = &found->second;
    }
    if (set) {
      for (const std::string& include : set->includes) {
        // Includes are resolved against the manifest that holds this set, not the caller's. An
        // include without a colon inside a "core" set is looked up in "core", even when the
        // expansion began in the application's manifest.
        if (auto r = expand(key, include, depth + 1); !r) return r;
      }
      return {};
    }
    auto permission = m.permissions.find(id);
    if (permission == m.permissions.end()) return Unexpected{"unknown permission `" + std::string{reference} + "`"};
    // One permission can both allow and deny, and a name may end up in both sets. The conflict is
    // left standing here; PermissionTables::admit settles it in favour of the denial.
    for (const std::string& command : permission->second.allows) allowed.insert(command_name(key, command));
    for (const std::string& command : permission->second.denies) denied.insert(command_name(key, command));
    return {};
  }

  std::set<std::string, std::less<>> allowed;
  std::set<std::string, std::less<>> denied;

 private:
  const ManifestTable& manifests_;
};

telmi::expected<std::vector<LabelGlob>, std::string> compile_globs(const std::vector<std::string>& patterns) {
  std::vector<LabelGlob> globs;
  globs.reserve(patterns.size());
  for (const std::string& pattern : patterns) {
    auto glob = LabelGlob::compile(pattern);
    if (!glob) return Unexpected{"label pattern `" + pattern + "` does not compile"};
    globs.push_back(std::move(*glob));
  }
  return globs;
}

// Builds the grant list that every name receives. One instance serves all names of a resolution,
// so its pattern cache spans both tables.
class GrantMaker {
 public:
  explicit GrantMaker(const AccessGrant& grant) : grant_(grant) {}

  // The CommandGrants of one name: the local caller first, then one per remote origin.
  telmi::expected<std::vector<CommandGrant>, std::string> grants_for_one_name() {
    std::vector<CommandGrant> grants;
    grants.reserve(grant_.remote_origins.size() + 1);
    if (grant_.local) {
      auto entry = make_entry(LocalCaller{});
      // The error is wrapped anew because the two expected types differ in their value type.
      // Moving it avoids copying the text.
      if (!entry) return Unexpected{std::move(entry.error())};
      grants.push_back(std::move(*entry));
    }
    for (const std::string& origin : grant_.remote_origins) {
      auto pattern = pattern_for(origin);
      if (!pattern) return Unexpected{std::move(pattern.error())};
      auto entry = make_entry(RemoteCaller{std::move(*pattern), origin});
      if (!entry) return Unexpected{std::move(entry.error())};
      grants.push_back(std::move(*entry));
    }
    return grants;
  }

 private:
  telmi::expected<CommandGrant, std::string> make_entry(CallerKind caller) {
    // The globs are compiled again for each entry, so every CommandGrant owns its own lists; only
    // the address patterns are shared.
    auto windows = compile_globs(grant_.windows);
    if (!windows) return Unexpected{std::move(windows.error())};
    auto webviews = compile_globs(grant_.webviews);
    if (!webviews) return Unexpected{std::move(webviews.error())};
    return CommandGrant{std::move(caller), std::move(*windows), std::move(*webviews)};
  }

  // A compiled pattern is immutable and thread-safe, so one per origin text serves every name.
  telmi::expected<std::shared_ptr<const weburl::UrlPattern>, std::string> pattern_for(const std::string& origin) {
    if (auto found = patterns_.find(origin); found != patterns_.end()) return found->second;
    auto pattern = make_remote_pattern(origin);
    if (!pattern) return Unexpected{std::move(pattern.error())};
    auto shared = std::make_shared<const weburl::UrlPattern>(std::move(*pattern));
    // The cache and the returned pointer share ownership, so the pattern outlives this GrantMaker
    // inside the grants. An origin that fails to compile is not cached.
    patterns_.emplace(origin, shared);
    return shared;
  }

  const AccessGrant& grant_;
  std::map<std::string, std::shared_ptr<const weburl::UrlPattern>, std::less<>> patterns_;
};

}  // namespace

AccessGrant application_access_grant() {
  AccessGrant grant;
  // webviews stays empty, and an empty list matches no label, so admission under this grant
  // depends on the window label.
  grant.windows = {"main", "telmi-vorta-*", "private-*"};
  grant.local = true;
  grant.remote_origins = {std::string{telmi::settings::kPlatformOrigin}, std::string{telmi::settings::kSiblingPanelOrigin},
                          std::string{telmi::settings::kPlatformSubdomainPattern}};
  grant.permissions.emplace_back("core:default");
  // Each command name contributes a reference of its own, and every one must resolve in the
  // manifests, or resolve_access_grant fails as a whole.
  for (std::string_view command : app_command_names()) grant.permissions.push_back(allow_permission_id(command));
  return grant;
}

telmi::expected<ResolvedGrants, std::string> resolve_access_grant(const AccessGrant& grant,
                                                                  const ManifestTable& manifests) {
  Expander expander{manifests};
  for (const std::string& reference : grant.permissions) {
    if (auto r = expander.expand(kAppManifestKey, reference, 0); !r) return Unexpected{std::move(r.error())};
  }

  GrantMaker maker{grant};
  ResolvedGrants resolved;
  // Gives each name a freshly built list. The names come from a set and the table starts empty, so
  // emplace meets no existing key.
  auto fill = [&maker](const std::set<std::string, std::less<>>& names, GrantTable& table) -> telmi::expected<void, std::string> {
    for (const std::string& name : names) {
      auto grants = maker.grants_for_one_name();
      if (!grants) return Unexpected{std::move(grants.error())};
      table.emplace(name, std::move(*grants));
    }
    return {};
  };
  if (auto r = fill(expander.allowed, resolved.allowed); !r) return Unexpected{std::move(r.error())};
  if (auto r = fill(expander.denied, resolved.denied); !r) return Unexpected{std::move(r.error())};
  return resolved;
}

}  // namespace config::detail
