/*
 * Parses a version strictly and writes it back as text. The parser cuts the build metadata off the
 * end, then the pre-release, and splits what is left into three numbers; the first part that
 * breaks a rule ends it with a message quoting the whole input.
 */
#include <charconv>

#include "config/app_context.h"

namespace config {
namespace {

using Unexpected = telmi::unexpected<std::string>;

bool is_identifier_char(char c) noexcept {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text, so callers test for that themselves.
bool all_digits(std::string_view s) noexcept {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty; numeric ones of a pre-release carry no
// leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) noexcept {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    // `0` and `0a` pass but `01` does not; build metadata is exempt, so `1.0.0+01` is valid.
    if (numeric_without_leading_zero && part.size() > 1 && part[0] == '0' && all_digits(part)) return false;
    if (dot == std::string_view::npos) return true;
    // After a trailing dot the next round finds an empty part and fails, so `a.` is refused.
    start = dot + 1;
  }
}

bool parse_number(std::string_view text, std::uint64_t& out) noexcept {
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  // A number beyond 64 bits gives an error code here instead of wrapping.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

telmi::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
  auto invalid = [text](std::string_view why) { return Unexpected{"version `" + std::string{text} + "`: " + std::string{why}}; };
  SemanticVersion version;
  std::string_view core = text;
  // Build metadata goes first because it may contain '-': `1.0.0+a-b` has no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string{core.substr(plus + 1)};
    if (!valid_identifiers(version.build, false)) return invalid("bad build metadata");
    core = core.substr(0, plus);
  }
  // Only the first dash separates, so `1.0.0-a-b` has the pre-release `a-b`.
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre = std::string{core.substr(dash + 1)};
    if (!valid_identifiers(version.pre, true)) return invalid("bad pre-release");
    core = core.substr(0, dash);
  }
  std::size_t dot1 = core.find('.');
  std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : core.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos) return invalid("expected three numbers");
  if (!parse_number(core.substr(0, dot1), version.major) ||
      !parse_number(core.substr(dot1 + 1, dot2 - dot1 - 1), version.minor) ||
      !parse_number(core.substr(dot2 + 1), version.patch)) {
    return invalid("bad number");
  }
  return version;
}

// For a parsed version this gives back the input exactly, since leading zeros and empty suffixes
// were refused.
std::string SemanticVersion::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

}  // namespace config
