// The window title by the user's locale.
#pragma once

#include <string>

#include "startup/environment.h"

namespace telmi {

inline constexpr std::string_view kEnglishTitle = "Orlenda";
inline constexpr std::string_view kPersianTitle = "اورلندا";

// Reads LANGUAGE, LC_ALL, LC_MESSAGES and LANG at each call.
std::string localized_title();
std::string localized_title(const EnvLookup& env);

}  // namespace telmi
