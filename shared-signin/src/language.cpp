/*
 * Compares a tag's leading part whole against a fixed list, so "farsi" does not match.
 */
#include "signin/language.h"

#include <array>
#include <string>

#include "signin/text.h"

namespace signin {

bool is_persian_language(std::string_view tag) {
  tag = trim_unicode_white_space(tag);
  // Without a separator `end` is npos and substr keeps everything; "fa_IR.UTF-8" gives "fa", "-fa"
  // an empty part.
  const std::size_t end = tag.find_first_of("-._@");
  const std::string_view language = tag.substr(0, end);
  if (language.empty()) return false;
  std::string lowered(language);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 5> kPersian{"fa", "fas", "per", "pes", "prs"};
  for (const std::string_view name : kPersian) {
    if (lowered == name) return true;
  }
  return false;
}

}  // namespace signin
