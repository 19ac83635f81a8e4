/*
 * Turns a directory named or numbered in JSON into an absolute path on the user's system.
 * directory_from_json picks the Directory value, and locate resolves it from environment
 * variables, GLib's user directories or fixed fallbacks under the home directory. The
 * application's own folders are a base directory with the identifier appended. Paths are worked
 * out afresh on each call, and failures come back as text; nothing here creates a directory or
 * checks that it exists.
 */
#include "base_dirs.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "arg_reader.h"
#include "path_ops.h"

namespace shell::basedirs {

namespace {

// Serves lookups both ways, from name to value and from value to the name used in error texts. Its
// size is also the highest number directory_numbered accepts, so a new Directory value needs a row
// here.
constexpr std::array<std::pair<std::string_view, Directory>, 17> kNames{{
    {"home", Directory::Home},
    {"data", Directory::Data},
    {"config", Directory::Config},
    {"cache", Directory::Cache},
    {"temp", Directory::Temp},
    {"desktop", Directory::Desktop},
    {"document", Directory::Document},
    {"download", Directory::Download},
    {"picture", Directory::Picture},
    {"video", Directory::Video},
    {"audio", Directory::Audio},
    {"runtime", Directory::Runtime},
    {"app_data", Directory::AppData},
    {"app_config", Directory::AppConfig},
    {"app_cache", Directory::AppCache},
    {"app_local_data", Directory::AppLocalData},
    {"app_log", Directory::AppLog},
}};

std::string_view name_of(Directory directory) noexcept {
  for (const auto& [name, value] : kNames) {
    if (value == directory) return name;
  }
  return "unknown";
}

// An environment variable that names a directory counts only when it holds an absolute path;
// the XDG rules have relative ones ignored.
std::optional<std::string> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable fails this test too, since its first character is the terminating null, and
  // so counts as unset.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home() {
  if (auto from_env = absolute_env("HOME")) return from_env;
  // GLib's answer is held to the same rule as the variable: a path that is not absolute is no home
  // directory.
  const char* from_passwd = g_get_home_dir();
  if (from_passwd != nullptr && from_passwd[0] == '/') return std::string(from_passwd);
  return std::nullopt;
}

// The variable wins when it is absolute, and the home directory is then not needed at all. With
// XDG_CONFIG_HOME unset or relative and HOME=/home/u, .config is joined to /home/u.
telmi::expected<std::string, std::string> xdg_base(const char* variable, std::string_view under_home) {
  if (auto from_env = absolute_env(variable)) return pathops::normalize_directory(*from_env);
  auto home_dir = home();
  if (!home_dir) return telmi::unexpected(std::string("the home directory is not known"));
  return pathops::join({*home_dir, std::string(under_home)});
}

telmi::expected<std::string, std::string> user_dir(GUserDirectory which, Directory directory) {
  // The string belongs to GLib and must not be freed; it is null when the user has no such
  // directory configured.
  const char* path = g_get_user_special_dir(which);
  if (path == nullptr || path[0] != '/') {
    return telmi::unexpected("the " + std::string(name_of(directory)) + " directory is not configured");
  }
  return pathops::normalize_directory(path);
}

telmi::expected<std::string, std::string> under(telmi::expected<std::string, std::string> base,
                                                std::initializer_list<std::string_view> parts) {
  // A failed base passes through with its own message, so locate can nest xdg_base in the call
  // without checking it first.
  if (!base) return base;
  std::vector<std::string> all{std::move(*base)};
  for (const auto part : parts) all.emplace_back(part);
  return pathops::join(all);
}

std::optional<Directory> directory_named(std::string_view name) noexcept {
  for (const auto& [known, value] : kNames) {
    if (known == name) return value;
  }
  return std::nullopt;
}

std::optional<Directory> directory_numbered(std::uint64_t number) noexcept {
  // Numbers count from 1: 1 to 17 are accepted, 0 and 18 are not. The test runs on the full 64-bit
  // value before the cast, so a huge number cannot wrap into range. It relies on the enum's values
  // running from 1 without gaps.
  if (number < 1 || number > kNames.size()) return std::nullopt;
  return static_cast<Directory>(number);
}

}  // namespace

telmi::expected<Directory, std::string> directory_from_json(const nlohmann::json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (auto directory = directory_named(name)) return *directory;
    return telmi::unexpected("unknown directory " + argread::describe_value(value));
  }
  if (value.is_number_integer()) {  // signed or unsigned; no negative number names a directory
    // A parsed 3 is unsigned and is looked up; a parsed -3 is signed and falls through to: unknown
    // directory integer `-3`. A 3.0 is no integer at all and ends in the type mismatch below.
    if (value.is_number_unsigned()) {
      if (auto directory = directory_numbered(value.get<std::uint64_t>())) return *directory;
    }
    return telmi::unexpected("unknown directory " + argread::describe_value(value));
  }
  return telmi::unexpected(argread::type_mismatch(value, "a directory name or number"));
}

// Depends on the enum's order: the application's folders must stay together at its end, starting
// with AppData.
bool is_app_directory(Directory directory) noexcept { return directory >= Directory::AppData; }

telmi::expected<std::string, std::string> locate(Directory directory, std::string_view identifier) {
  // The application's folders must stay inside their base: an identifier that is empty or
  // could climb out of it names no folder of ours.
  const bool usable_identifier = !identifier.empty() && identifier.find('/') == std::string_view::npos &&
                                 identifier != "." && identifier != "..";
  // The first switch returns for every directory that does not depend on the application, so those
  // work even with an unusable identifier. The application's folders break out of it to the
  // identifier check.
  switch (directory) {
    case Directory::Home: {
      auto home_dir = home();
      if (!home_dir) return telmi::unexpected(std::string("the home directory is not known"));
      return pathops::normalize_directory(*home_dir);
    }
    case Directory::Data: return xdg_base("XDG_DATA_HOME", ".local/share");
    case Directory::Config: return xdg_base("XDG_CONFIG_HOME", ".config");
    case Directory::Cache: return xdg_base("XDG_CACHE_HOME", ".cache");
    // Temp cannot fail for want of a setting: without an absolute TMPDIR it is /tmp.
    case Directory::Temp: return pathops::normalize_directory(absolute_env("TMPDIR").value_or("/tmp"));
    case Directory::Desktop: return user_dir(G_USER_DIRECTORY_DESKTOP, directory);
    case Directory::Document: return user_dir(G_USER_DIRECTORY_DOCUMENTS, directory);
    case Directory::Download: return user_dir(G_USER_DIRECTORY_DOWNLOAD, directory);
    case Directory::Picture: return user_dir(G_USER_DIRECTORY_PICTURES, directory);
    case Directory::Video: return user_dir(G_USER_DIRECTORY_VIDEOS, directory);
    case Directory::Audio: return user_dir(G_USER_DIRECTORY_MUSIC, directory);
    case Directory::Runtime: {
      if (auto runtime = absolute_env("XDG_RUNTIME_DIR")) return pathops::normalize_directory(*runtime);
      return telmi::unexpected(std::string("the runtime directory is not known"));
    }
    case Directory::AppData:
    case Directory::AppConfig:
    case Directory::AppCache:
    case Directory::AppLocalData:
    case Directory::AppLog: break;
  }
  // Must come before the paths are built: an identifier of ".." would lead to the parent of the
  // base, and an empty one would name the base itself, which other programs share.
  if (!usable_identifier) return telmi::unexpected(std::string("the application has no usable identifier"));
  switch (directory) {
    case Directory::AppConfig: return under(xdg_base("XDG_CONFIG_HOME", ".config"), {identifier});
    case Directory::AppCache: return under(xdg_base("XDG_CACHE_HOME", ".cache"), {identifier});
    // Logs live inside the application's data folder: with HOME=/home/u, no XDG_DATA_HOME and the
    // identifier demo, the parts joined are /home/u/.local/share, demo and logs.
    case Directory::AppLog: return under(xdg_base("XDG_DATA_HOME", ".local/share"), {identifier, "logs"});
    // AppData and AppLocalData both end here and share one folder.
    default: return under(xdg_base("XDG_DATA_HOME", ".local/share"), {identifier});
  }
}

}  // namespace shell::basedirs
