/*
 * Pins down the pure text and number rules behind a speech request, without starting a process. A
 * page's rate becomes an engine rate, a language tag is reduced to its primary part, and both go
 * into the argument list ahead of the text. The remaining tests fix how a long text is cut and
 * when a text counts as blank.
 */
#include <gtest/gtest.h>

#include <limits>

#include "speech_args.h"

namespace telmi::tts {
namespace {

TEST(EngineRate, MapsPageRatesOntoTheEngineScale) {
  // The expected values follow (rate - 1) * 100, rounded and held within -90 to 100: 0.75 gives
  // -25, while 0.05 would give -95 and stops at -90.
  const struct {
    float rate;
    int expected;
  } cases[] = {
      {1.0f, 0},   {0.5f, -50},  {0.75f, -25}, {1.5f, 50},   {2.0f, 100}, {3.0f, 100},
      {0.1f, -90}, {0.05f, -90}, {0.0f, -90},  {-1.0f, -90},
      {1.125f, 13}, {0.875f, -13},  // halves away from zero
      {1.015f, 1},  // 1.015f is 1.01499998..., so x is just below 1.5
      {std::numeric_limits<float>::infinity(), 100}, {-std::numeric_limits<float>::infinity(), -90},
  };
  for (const auto& c : cases) EXPECT_EQ(engine_rate(c.rate), c.expected) << "rate " << c.rate;
}

TEST(PrimaryLanguage, IsThePartBeforeTheFirstHyphenOrUnderscore) {
  EXPECT_EQ(primary_language("fa-IR"), "fa");
  EXPECT_EQ(primary_language("en_US"), "en");
  EXPECT_EQ(primary_language("de"), "de");
  EXPECT_EQ(primary_language("zh_Hant-TW"), "zh");
  EXPECT_EQ(primary_language(""), "");
  EXPECT_EQ(primary_language("-x"), "");
  EXPECT_EQ(primary_language("_x"), "");
}

TEST(SpeakArguments, RateThenLanguageOnlyWhenGivenThenTheMarkerAndTheText) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(speak_arguments("hello", std::nullopt, 1.0f), (Args{"-r", "0", "--", "hello"}));
  EXPECT_EQ(speak_arguments("salam", std::string("fa-IR"), 0.5f), (Args{"-r", "-50", "-l", "fa", "--", "salam"}));
  // A language that is given but empty still produces `-l` with an empty value; only an absent one
  // drops the option. The `--` marker keeps a text such as "-42" from being read as an option.
  EXPECT_EQ(speak_arguments("x", std::string(""), 3.0f), (Args{"-r", "100", "-l", "", "--", "x"}));
  EXPECT_EQ(speak_arguments("-42", std::string("-x"), 0.0f), (Args{"-r", "-90", "-l", "", "--", "-42"}));
}

TEST(CutToCharacters, CountsUnicodeScalarValuesNotBytes) {
  std::string e_acute;
  for (int i = 0; i < 500; ++i) e_acute += "\u00e9";
  // The limit is 400 characters: 500 two-byte letters make 1000 bytes, of which 800 remain.
  const std::string_view cut = cut_to_characters(e_acute);
  EXPECT_EQ(cut.size(), 800u);
  EXPECT_EQ(cut, e_acute.substr(0, 800));

  EXPECT_EQ(cut_to_characters("short"), "short");
  EXPECT_EQ(cut_to_characters(""), "");
  const std::string exactly(400, 'a');
  EXPECT_EQ(cut_to_characters(exactly), exactly);
  // Four-byte characters are never split.
  std::string emoji;
  for (int i = 0; i < 401; ++i) emoji += "\U0001F600";
  EXPECT_EQ(cut_to_characters(emoji).size(), 1600u);
}

TEST(IsOnlyWhiteSpace, UsesTheUnicodeWhiteSpaceProperty) {
  EXPECT_TRUE(is_only_white_space(""));
  EXPECT_TRUE(is_only_white_space(" \t\r\n\v\f"));
  EXPECT_TRUE(is_only_white_space("\u00a0\u2003\u3000\u2028\u0085"));
  EXPECT_FALSE(is_only_white_space("\u200b"));  // zero width space is not White_Space
  EXPECT_FALSE(is_only_white_space("  a  "));
  EXPECT_FALSE(is_only_white_space("\xff"));
}

TEST(IsOnlyWhiteSpace, RunsOnTheCutText) {
  // The letter is character 401, so the cut removes it and leaves nothing but spaces.
  const std::string text = std::string(400, ' ') + "a";
  EXPECT_TRUE(is_only_white_space(cut_to_characters(text)));
  EXPECT_FALSE(is_only_white_space(text));
}

}  // namespace
}  // namespace telmi::tts
