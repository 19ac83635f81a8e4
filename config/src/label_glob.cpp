/*
 * Compiles a label pattern with `*` wildcards into offsets and matches labels against them.
 * Compiling records the lengths of the text before the first star and after the last, and the
 * non-empty pieces between; matching checks both ends, then searches for the pieces in order in
 * what remains.
 */
#include <string_view>

#include "config/permissions.h"

namespace config {
namespace {

// A pattern with one of these is refused, not matched literally.
constexpr std::string_view kUnsupported = "?[]{}\\";

}  // namespace

std::optional<LabelGlob> LabelGlob::compile(std::string_view pattern) {
  if (pattern.find_first_of(kUnsupported) != std::string_view::npos) return std::nullopt;
  LabelGlob glob;
  glob.pattern_ = std::string{pattern};
  std::size_t first = pattern.find('*');
  if (first == std::string_view::npos) return glob;
  std::size_t last = pattern.rfind('*');
  glob.has_star_ = true;
  // `a*bc*d` gives head 1, tail 1 and one middle piece at offset 2 with length 2.
  glob.head_ = static_cast<std::uint32_t>(first);
  glob.tail_ = static_cast<std::uint32_t>(pattern.size() - last - 1);
  std::size_t start = first + 1;
  while (start < last) {
    std::size_t star = pattern.find('*', start);
    // Adjacent stars leave an empty piece, which is skipped.
    if (star > start) glob.middles_.emplace_back(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(star - start));
    start = star + 1;
  }
  return glob;
}

bool LabelGlob::matches(std::string_view label) const noexcept {
  std::string_view pattern = pattern_;
  if (!has_star_) return label == pattern;
  // Head and tail may not overlap: `ab*ba` needs four characters, so `aba` fails here. The
  // subtractions below rely on this.
  if (label.size() < std::size_t{head_} + tail_) return false;
  if (label.substr(0, head_) != pattern.substr(0, head_)) return false;
  if (label.substr(label.size() - tail_) != pattern.substr(pattern.size() - tail_)) return false;
  // With only '*' as a wildcard, taking each middle piece at its leftmost place never loses a
  // match: whatever follows can start at least as early.
  std::string_view rest = label.substr(head_, label.size() - head_ - tail_);
  for (auto [offset, length] : middles_) {
    std::size_t at = rest.find(pattern.substr(offset, length));
    if (at == std::string_view::npos) return false;
    rest.remove_prefix(at + length);
  }
  return true;
}

}  // namespace config
