/*
 * Chooses between two fixed titles in two stages. The locale variables first decide whether
 * anything but English is possible; only then may LANGUAGE replace the locale as the tag tested
 * for Persian.
 */
#include "startup/localized_title.h"

#include <array>

#include "signin/language.h"
#include "signin/text.h"

namespace telmi {
namespace {

std::optional<std::string> first_locale(const EnvLookup& env) {
  for (const std::string_view name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = env(name)) {
      const auto trimmed = signin::trim_unicode_white_space(*value);
      // A variable that is set but blank counts as unset, and the next one is tried.
      if (!trimmed.empty()) return std::string(trimmed);
    }
  }
  return std::nullopt;
}

// The first non-blank entry of the ':'-separated LANGUAGE list, trimmed.
std::optional<std::string> first_language(const EnvLookup& env) {
  const auto value = env("LANGUAGE");
  if (!value) return std::nullopt;
  std::string_view rest = signin::trim_unicode_white_space(*value);
  while (true) {
    const auto colon = rest.find(':');
    // For ":fa:en" the first piece is empty and skipped, and the second returns "fa". Without a
    // colon, substr takes all that is left.
    const auto piece = signin::trim_unicode_white_space(rest.substr(0, colon));
    if (!piece.empty()) return std::string(piece);
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace

std::string localized_title(const EnvLookup& env) {
  const auto locale = first_locale(env);
  if (!locale) return std::string(kEnglishTitle);
  // With LANG=C.UTF-8 and LANGUAGE=fa the title stays English, because LANGUAGE is read only after
  // this check.
  if (*locale == "C" || *locale == "POSIX" || locale->starts_with("C.")) return std::string(kEnglishTitle);
  const std::string tag = first_language(env).value_or(*locale);
  return std::string(signin::is_persian_language(tag) ? kPersianTitle : kEnglishTitle);
}

std::string localized_title() { return localized_title(EnvLookup(env_text)); }

}  // namespace telmi
