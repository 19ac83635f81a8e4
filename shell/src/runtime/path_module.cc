/*
 * Answers the path commands of a page. The module's entry hands each request to run(), which picks
 * a function by command name; that function reads its arguments through argread and leaves the
 * text work to pathops. A bad argument ends the command with its error. Just two commands look
 * beyond their arguments: resolve_directory asks basedirs for a folder, and resolve needs the
 * working directory.
 */
#include <unistd.h>

#include <cerrno>
#include <string>
#include <variant>
#include <vector>

#include "arg_reader.h"
#include "base_dirs.h"
#include "telmi/os_error.h"
#include "path_ops.h"
#include "shell/core_module.h"

namespace shell {

namespace {

using argread::ArgSource;

telmi::expected<std::string, std::string> current_directory() {
  // Starts with 256 bytes and doubles on ERANGE, by which getcwd says that the path and its
  // closing null did not fit: a path of 300 characters succeeds in the second round, with 512.
  // Another error, such as a working directory that was removed, is returned as text.
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return telmi::unexpected(telmi::os_error_text(errno));
    buffer.resize(buffer.size() * 2);
  }
}

telmi::expected<Json, std::string> resolve_directory(ArgSource source, const App& app) {
  auto directory_value = argread::required_value(source, "directory");
  if (!directory_value) return telmi::unexpected(std::move(directory_value).error());
  auto directory = basedirs::directory_from_json(**directory_value);
  if (!directory) return telmi::unexpected(argread::argument_error(source.command, "directory", directory.error()));
  auto path = argread::optional_text(source, "path");
  if (!path) return telmi::unexpected(std::move(path).error());

  // Only the application's own folders need its identifier.
  const std::string identifier = basedirs::is_app_directory(*directory) ? app.context().settings.identifier : "";
  auto base = basedirs::locate(*directory, identifier);
  if (!base) return telmi::unexpected(std::move(base).error());
  // Without `path` the folder goes out just as located; with one, the joined text is also
  // normalized, so "/home/u" and "a/./b" give "/home/u/a/b".
  if (!*path) return Json(std::move(*base));
  return Json(pathops::join({std::move(*base), std::move(**path)}));
}

telmi::expected<Json, std::string> resolve(ArgSource source) {
  auto paths = argread::required_text_list(source, "paths");
  if (!paths) return telmi::unexpected(std::move(paths).error());
  // Read even when one of the paths is absolute and the directory will not be used, so a failure
  // here fails those calls as well.
  auto cwd = current_directory();
  if (!cwd) return telmi::unexpected(std::move(cwd).error());
  return Json(pathops::resolve(*paths, *cwd));
}

telmi::expected<Json, std::string> join(ArgSource source) {
  auto paths = argread::required_text_list(source, "paths");
  if (!paths) return telmi::unexpected(std::move(paths).error());
  return Json(pathops::join(*paths));
}

telmi::expected<Json, std::string> basename(ArgSource source) {
  auto path = argread::required_text(source, "path");
  if (!path) return telmi::unexpected(std::move(path).error());
  auto ext = argread::optional_text(source, "ext");
  if (!ext) return telmi::unexpected(std::move(ext).error());
  // The view points into `ext`, which lives until the function returns.
  return Json(pathops::basename(*path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
}

// The commands that take one `path` and answer from it alone.
template <class F>
telmi::expected<Json, std::string> on_path(ArgSource source, F&& answer) {
  auto path = argread::required_text(source, "path");
  if (!path) return telmi::unexpected(std::move(path).error());
  return Json(answer(*path));
}

// The optional says whether the command belongs to this module, the expected inside it whether the
// command succeeded. A failed command therefore still counts as handled.
std::optional<telmi::expected<Json, std::string>> run(std::string_view command, ArgSource source, const App& app) {
  if (command == "resolve_directory") return resolve_directory(source, app);
  if (command == "resolve") return resolve(source);
  if (command == "join") return join(source);
  if (command == "basename") return basename(source);
  if (command == "normalize") return on_path(source, [](const std::string& p) { return pathops::normalize(p); });
  if (command == "dirname") return on_path(source, [](const std::string& p) { return pathops::dirname(p); });
  if (command == "extname") return on_path(source, [](const std::string& p) { return pathops::extname(p); });
  if (command == "is_absolute") return on_path(source, [](const std::string& p) { return pathops::is_absolute(p); });
  return std::nullopt;
}

}  // namespace

NamedModule path_module() {
  return {"path", [](std::string_view command, Request& request, const App& app) {
            auto answer = run(command, ArgSource{request.command, std::get_if<Json>(&request.body)}, app);
            // The responder has not been moved from at this point, so the caller still holds a
            // request that can be answered.
            if (!answer) return false;
            std::move(request.responder).answer(std::move(*answer));
            return true;
          }};
}

}  // namespace shell
