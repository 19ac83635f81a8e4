/*
 * Computes paths purely from text. normalize() does the central work with a stack of segments;
 * join() and resolve() only glue their parts together and leave doubled slashes, "." and ".." to
 * it. dirname(), basename() and extname() do not normalize: they cut the text as given, once
 * trailing slashes are out of the way.
 */
#include "path_ops.h"

namespace shell::pathops {

namespace {

// Stops at one character, so "///" becomes "/" and not an empty text. The result points into the
// caller's text.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view last_segment(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  if (trimmed == "/") return {};
  const auto slash = trimmed.rfind('/');
  return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = path.front() == '/';
  const bool trailing_slash = path.back() == '/';

  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // With `<=`, a path that ends in '/' gets one more round with an empty segment, which is
  // dropped; `end + 1` then passes the size and ends the loop.
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." removes a real segment but never another "..": "../../a/../b" gives "../../b". With
      // nothing left to remove, an absolute path drops it, so "/../a" gives "/a".
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(segment);
      }
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }

  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out.append(segments[i]);
  }
  // Nothing is left, for example: "a/.." gives ".", "a/../" gives "./" and "/.." stays "/".
  if (segments.empty()) {
    if (!absolute) out = trailing_slash ? "./" : ".";
  } else if (trailing_slash) {
    out += '/';
  }
  return out;
}

std::string normalize_directory(std::string_view path) {
  std::string out = normalize(path);
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    // An absolute part does not start afresh here as it does in resolve(): "/a" and "/b" become
    // "/a//b", then "/a/b".
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string combined;
  bool absolute = false;
  // For "/x", "/a", "b", "../c" the text grows from "../c" to "b/../c" to "/a/b/../c" and stops
  // there, leaving "/x" unread; the result is "/a/c".
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) {
    if (part->empty()) continue;
    combined = combined.empty() ? *part : *part + "/" + combined;
    absolute = is_absolute(*part);
  }
  if (!absolute) combined = combined.empty() ? std::string(cwd) : std::string(cwd) + "/" + combined;
  return normalize_directory(combined);
}

std::string dirname(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  const auto slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The cut may leave more slashes: "a//b" gives "a/" first, then "a". For "/b" nothing remains,
  // which stands for the root.
  std::string_view parent = trimmed.substr(0, slash);
  while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
  return parent.empty() ? "/" : std::string(parent);
}

std::string extname(std::string_view path) {
  const std::string_view segment = last_segment(path);
  // The last dot of ".." is at position 1, so the test for a leading dot below would let it
  // through with "." as its extension.
  if (segment == "..") return {};
  const auto dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(segment.substr(dot));
}

std::string basename(std::string_view path, std::optional<std::string_view> suffix) {
  std::string_view segment = last_segment(path);
  // The size test keeps a name from vanishing: with the suffix ".txt", "a.txt" gives "a" but
  // ".txt" stays whole.
  if (suffix && !suffix->empty() && segment.size() > suffix->size() && segment.ends_with(*suffix)) {
    segment.remove_suffix(suffix->size());
  }
  return std::string(segment);
}

bool is_absolute(std::string_view path) noexcept { return !path.empty() && path.front() == '/'; }

}  // namespace shell::pathops
