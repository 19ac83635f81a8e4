// Path arithmetic on text, Linux rules ('/' the only separator), the way page code knows it
// from the POSIX flavour of Node's path module. Nothing here touches the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::pathops {

// "." and empty segments dropped, ".." folded into its parent (above the root it vanishes, in a
// relative path it stays); a trailing '/' is kept; "" gives ".".
std::string normalize(std::string_view path);
// normalize() without a trailing '/' (but "/" itself stays): the form of a directory to build on.
std::string normalize_directory(std::string_view path);
// The non-empty parts joined with '/' and normalized; no part at all gives ".".
std::string join(const std::vector<std::string>& parts);
// The parts taken from the right until one is absolute, in front of `cwd` when none is, then
// normalized without a trailing '/'.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// Trailing separators are ignored: "/a/b/" -> "/a", "a" -> ".", "/" -> "/".
std::string dirname(std::string_view path);
// The last segment's extension with its dot: "a.tar.gz" -> ".gz", ".bashrc" -> "", "a." -> ".".
std::string extname(std::string_view path);
// The last segment, trailing separators ignored ("/" -> ""); `suffix` is cut off when the
// segment ends with it and is longer than it.
std::string basename(std::string_view path, std::optional<std::string_view> suffix = std::nullopt);
bool is_absolute(std::string_view path) noexcept;

}  // namespace shell::pathops
