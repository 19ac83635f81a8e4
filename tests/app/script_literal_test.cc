/*
 * Checks how text is written as a JavaScript string literal and how the window scripts are put
 * together from such literals. One table serves twice: its literals are compared byte for byte,
 * then its texts are escaped again and evaluated to see that they come back unchanged.
 */
#include <gtest/gtest.h>

#include "js_eval.h"
#include "setup/init_script.h"
#include "setup/script_literal.h"

namespace telmi {
namespace {

using namespace std::string_literals;

struct LiteralCase {
  std::string text;
  std::string literal;
};

// The s suffix keeps NUL bytes that a plain literal would cut the string at. The digit is added
// separately because "\01" in C++ would be a single octal escape. Of two NULs before "9", only the
// second needs the long form.
const LiteralCase kLiterals[] = {
    {"", R"("")"},
    {"https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14", R"("https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14")"},
    {R"(a"b\c)", R"("a\"b\\c")"},
    {"it's", R"("it's")"},
    {"\t\r\n", R"("\t\r\n")"},
    {"a\0b"s, R"("a\0b")"},
    {"\0"s, R"("\0")"},
    // \0 before a digit would read back as a legacy octal escape.
    {"\0"s + "1", R"("\u{0}1")"},
    {"\0\0"s + "9", R"("\0\u{0}9")"},
    {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
    {"a b", R"("a b")"},
    {"\u00a0\u2028\u2029\u200d\ufeff", R"("\u{a0}\u{2028}\u{2029}\u{200d}\u{feff}")"},
    // Characters that extend a grapheme are written out, the letters they sit on are not.
    {"e\u0301", R"("e\u{301}")"},
    {"\u0651", R"("\u{651}")"},
    {"اورلندا تلمی", R"("اورلندا تلمی")"},
    {"\U0001F600 \u00e9", "\"\U0001F600 \u00e9\""},
    {"\U000E0001\U0010FFFF", R"("\u{e0001}\u{10ffff}")"},
};

TEST(ScriptLiteral, EscapesByTheInitScriptRule) {
  for (const auto& c : kLiterals) {
    EXPECT_EQ(script_string_literal(c.text), c.literal) << ::testing::PrintToString(c.text);
  }
}

TEST(ScriptLiteral, ReadsBackAsTheSameTextInStrictCode) {
  std::vector<std::string> texts;
  for (const auto& c : kLiterals) texts.push_back(c.text);
  texts.push_back("\0"s + "7\0"s + "08\\0\\\"");
  texts.push_back(" https://app.telmi.test/x\"y\\z'\u2028</script>");
  for (const auto& text : texts) {
    // Strict code rejects legacy octal escapes, so a NUL written as \0 before a digit 7 would
    // throw and yield nullopt instead of a wrong character.
    const auto value = testing::eval_to_string("'use strict'; " + script_string_literal(text));
    ASSERT_TRUE(value.has_value()) << ::testing::PrintToString(text);
    EXPECT_EQ(*value, text);
  }
}

TEST(ScriptLiteral, IllFormedBytesBecomeTheReplacementCharacter) {
  // Stands outside the shared table because the replaced byte cannot read back as the original
  // text.
  EXPECT_EQ(script_string_literal("a\xff"), "\"a\uFFFD\"");
}

TEST(InitScript, MainWindowSetsBothGlobalsThenTheBridge) {
  const std::string start = "https://app.telmi.test/a\"b";
  const std::string script = main_window_init_script(start, "");
  // An empty boot language is still assigned, as an empty string, not left out.
  const std::string prefix = "window.__TL_PANEL_URL=\"https://app.telmi.test/a\\\"b\";\nwindow.__TL_BOOT_LANG=\"\";\n";
  ASSERT_EQ(script.substr(0, prefix.size()), prefix);
  EXPECT_EQ(script.substr(prefix.size()), bridge_text());

  // A bare JavaScriptCore context has no window object, so an empty one is declared first. Only
  // the two assignments are evaluated, not the bridge.
  const auto read_back = testing::eval_to_string("var window = {};" + prefix +
                                                 "window.__TL_PANEL_URL + '|' + window.__TL_BOOT_LANG");
  EXPECT_EQ(read_back, start + "|");
}

TEST(InitScript, PanelWindowHasNoBootLanguage) {
  const std::string script = panel_window_init_script("https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14");
  const std::string prefix = "window.__TL_PANEL_URL=\"https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14\";\n";
  ASSERT_EQ(script.substr(0, prefix.size()), prefix);
  // The bridge must follow the address line directly, which leaves no room for a boot language
  // assignment.
  EXPECT_EQ(script.substr(prefix.size()), bridge_text());
}

}  // namespace
}  // namespace telmi
