#include <gtest/gtest.h>

#include <map>

#include "scoped_env.h"
#include "startup/boot_language.h"
#include "startup/environment.h"
#include "startup/localized_title.h"

namespace telmi {
namespace {

using Env = std::map<std::string, std::string>;

EnvLookup lookup_in(const Env& env) {
  return [env](std::string_view name) -> std::optional<std::string> {
    const auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

struct TitleCase {
  Env env;
  std::string_view expected;
};

TEST(LocalizedTitle, FollowsTheLocaleAndLanguageList) {
  const TitleCase cases[] = {
      {{}, kEnglishTitle},
      {{{"LANG", "fa_IR.UTF-8"}}, kPersianTitle},
      {{{"LANG", "fa_IR.UTF-8"}, {"LANGUAGE", "en"}}, kEnglishTitle},
      {{{"LANG", "C"}, {"LANGUAGE", "fa"}}, kEnglishTitle},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "fa"}}, kEnglishTitle},
      {{{"LC_ALL", "C.UTF-8"}, {"LANG", "fa_IR.UTF-8"}}, kEnglishTitle},
      {{{"LC_ALL", " "}, {"LANG", "fa_IR"}}, kPersianTitle},
      {{{"LC_MESSAGES", "fa_IR"}, {"LANG", "en_US.UTF-8"}}, kPersianTitle},
      {{{"LC_ALL", "en_US"}, {"LC_MESSAGES", "fa_IR"}}, kEnglishTitle},
      // The locale itself is the tag when LANGUAGE gives none.
      {{{"LANG", "fa_IR"}, {"LANGUAGE", " : \t:"}}, kPersianTitle},
      // Blank entries of LANGUAGE are skipped, the first real one counts.
      {{{"LANG", "en_US"}, {"LANGUAGE", " : fa :en"}}, kPersianTitle},
      {{{"LANG", "fa_IR"}, {"LANGUAGE", "de:fa"}}, kEnglishTitle},
      // "c" is not the C locale: the letter case of C and POSIX counts.
      {{{"LANG", "c"}, {"LANGUAGE", "fa"}}, kPersianTitle},
      {{{"LANG", "\u00a0fa_IR\u3000"}}, kPersianTitle},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localized_title(lookup_in(c.env)), c.expected) << ::testing::PrintToString(c.env);
  }
}

struct BootCase {
  Env env;
  std::string expected;
};

TEST(BootLanguage, TakesTheFirstTwoLetterLocale) {
  const BootCase cases[] = {
      {{}, ""},
      {{{"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LC_MESSAGES", "C"}, {"LANG", "fa_IR.UTF-8"}}, "fa"},
      {{{"LC_ALL", "EN-gb"}, {"LANG", "fa_IR"}}, "en"},
      {{{"LANG", "eng_US"}}, ""},
      {{{"LANG", " fa_IR"}}, ""},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "C.UTF-8"}, {"LANG", "de@euro"}}, "de"},
      {{{"LC_ALL", "POSIX"}, {"LANG", "fa"}}, "fa"},
      // Full lower-casing first, then the length in bytes: KELVIN SIGN + "a" becomes "ka",
      // while a dotted capital I grows to three bytes.
      {{{"LC_ALL", "\u212aA_x"}}, "ka"},
      {{{"LC_ALL", "\u0130_TR"}, {"LANG", "tr_TR"}}, "tr"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(boot_language(lookup_in(c.env)), c.expected) << ::testing::PrintToString(c.env);
  }
}

TEST(EnvText, TreatsValuesThatAreNotUtf8AsUnset) {
  telmi::testing::ScopedEnv env("TELMI_APP_TEST_VALUE", "fa_IR\xff");
  EXPECT_EQ(env_text("TELMI_APP_TEST_VALUE"), std::nullopt);
  env.set("TELMI_APP_TEST_VALUE", "fa_IR");
  EXPECT_EQ(env_text("TELMI_APP_TEST_VALUE"), "fa_IR");
  env.set("TELMI_APP_TEST_VALUE", std::nullopt);
  EXPECT_EQ(env_text("TELMI_APP_TEST_VALUE"), std::nullopt);
}

}  // namespace
}  // namespace telmi
