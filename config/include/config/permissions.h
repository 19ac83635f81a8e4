// The permission tables: which windows and page origins may call which command.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "weburl/url.h"
#include "weburl/urlpattern.h"

namespace config {

// A glob on window or webview labels: '*' matches any run, everything else itself.
class LabelGlob {
 public:
  static std::optional<LabelGlob> compile(std::string_view pattern);
  bool matches(std::string_view label) const noexcept;
  const std::string& text() const noexcept { return pattern_; }

 private:
  std::string pattern_;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allows;
  std::vector<std::string> denies;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> includes;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> sets;
};

struct LocalCaller {};
struct RemoteCaller {
  std::shared_ptr<const weburl::UrlPattern> pattern;
  std::string source;  // the origin text it was made from
};
using CallerKind = std::variant<LocalCaller, RemoteCaller>;

struct CommandGrant {
  CallerKind caller;
  std::vector<LabelGlob> windows;
  std::vector<LabelGlob> webviews;
};

// Who is calling, as the shell determined it.
struct Caller {
  bool local = false;
  const weburl::Url* url = nullptr;  // remote callers: their address
};

class PermissionTables {
 public:
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  bool has_own_manifest = true;

  // The grants that admit this call, in order; empty means no access.
  std::vector<const CommandGrant*> admit(std::string_view command, std::string_view window_label,
                                         std::string_view webview_label, const Caller& caller) const;
};

// Resolves the application's AccessGrant into tables; any broken datum ends the process.
PermissionTables build_permission_tables();

}  // namespace config
