// The permission tables: which windows and page origins may call which command.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

// A glob on window or webview labels, matched against the whole label, case-sensitive: '*'
// matches any run of characters (the empty run included), every other character itself. The
// other usual glob metacharacters (? [ ] { } \) are refused rather than taken literally, so a
// pattern written for a richer syntax cannot silently match the wrong windows.
class LabelGlob {
 public:
  static std::optional<LabelGlob> compile(std::string_view pattern);
  bool matches(std::string_view label) const noexcept;
  const std::string& text() const noexcept { return pattern_; }

  friend bool operator==(const LabelGlob& a, const LabelGlob& b) noexcept { return a.pattern_ == b.pattern_; }

 private:
  std::string pattern_;
  bool has_star_ = false;
  // For a pattern with stars: the literal text before the first star, after the last one, and
  // the literal pieces between stars, as (offset, length) into pattern_.
  std::uint32_t head_ = 0;
  std::uint32_t tail_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> middles_;
};

struct Permission {
  std::string identifier;
  std::vector<std::string> allows;  // command names as the module knows them (no "plugin:" prefix)
  std::vector<std::string> denies;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> includes;  // permission or set identifiers, in order
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> sets;
};

struct LocalCaller {};
struct RemoteCaller {
  // Compiled once per distinct origin text and shared by every grant made from it.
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

// The grants that admitted one call, in table order. Holds a few pointers inline so that
// admission allocates nothing for the tables this application builds; converts to a vector for
// callers that keep the list.
class AdmittedGrants {
 public:
  static constexpr std::size_t kInline = 8;

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  const CommandGrant* operator[](std::size_t i) const noexcept { return data()[i]; }
  const CommandGrant* const* begin() const noexcept { return data(); }
  const CommandGrant* const* end() const noexcept { return data() + size_; }
  explicit operator bool() const noexcept { return size_ != 0; }
  operator std::vector<const CommandGrant*>() const { return {begin(), end()}; }

  void push_back(const CommandGrant* grant);

 private:
  const CommandGrant* const* data() const noexcept { return spill_.empty() ? inline_.data() : spill_.data(); }

  std::array<const CommandGrant*, kInline> inline_{};
  std::vector<const CommandGrant*> spill_;  // used only past kInline grants
  std::size_t size_ = 0;
};

class PermissionTables {
 public:
  std::map<std::string, PermissionManifest, std::less<>> manifests;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
  bool has_own_manifest = true;

  // The grants that admit this call, in order; empty means no access. The command name is the
  // one the page sent ("plugin:" + module + "|" + command for the shell's core modules).
  AdmittedGrants admit(std::string_view command, std::string_view window_label, std::string_view webview_label,
                       const Caller& caller) const;
};

// The key of the application's own manifest.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

// Resolves the application's AccessGrant into tables; any broken datum ends the process.
PermissionTables build_permission_tables();

}  // namespace config
