// The IPC's JSON reader against nlohmann's parser, the one it stands in for: the same texts
// accepted, the same values built, numbers of the same kinds.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ipc/json_text.h"
#include "same_json.h"

namespace shell::ipc {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string disagreement(std::string_view text) { return test_support::disagreement(text, 10000); }

std::string printable(std::string_view text) {
  std::string out;
  for (const char byte : text.substr(0, 80)) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST(JsonText, ReadsAndRefusesAsNlohmannDoes) {
  using namespace std::string_literals;
  const std::vector<std::string> cases = {
      // Literals, white space, what may follow a value.
      "true", "false", "null", " \t\r\n null \n", "nul", "nulll", "True", "[true,false,null]", "[truefalse]",
      "", " ", "1 2", "{} x", "\x0B" "1", "\xC2\xA0" "1",
      // Numbers and their kinds.
      "0", "-0", "7", "-7", "01", "-01", "00", "1.", ".5", "-", "+1", "1e", "1e+", "1E+2", "1e-2", "0.1e1", "-0.0",
      "1.5e308", "1e309", "-1e309", "1e-999", "4.9e-324", "123456789012345678901234567890",
      "18446744073709551615", "18446744073709551616", "9223372036854775807", "9223372036854775808",
      "-9223372036854775808", "-9223372036854775809", "0x10", "1_000", "Infinity", "NaN", "[1,2,]", "[,1]",
      // Strings: escapes, \u forms and surrogates.
      R"("")", R"("\"\\\/\b\f\n\r\t")", R"("\a")", R"("\u0041\u00e9\u20AC")", R"("\u004")", R"("\uZZZZ")",
      R"("\u0000")", R"("\ud83d\ude00")", R"("\ud83d")", R"("\ud83d\u0041")", R"("\ude00")", R"("\ud83dx")",
      R"("\ud83d\\ude00")", "\"unterminated", "\"\\", "\"\\u12",
      // Raw bytes in strings: control characters, well-formed and ill-formed UTF-8.
      "\"a\tb\"", "\"\x01\"", "\"\x7F\"", "\"\x1F\"", "\"caf\xC3\xA9\"", "\"\xE2\x82\xAC\"", "\"\xF0\x9F\x98\x80\"",
      "\"\xC0\x80\"", "\"\xC1\xBF\"", "\"\xE0\x80\x80\"", "\"\xE0\xA0\x80\"", "\"\xED\x9F\xBF\"", "\"\xED\xA0\x80\"",
      "\"\xF0\x8F\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\x80\"",
      "\"\xC3\"", "\"\xE2\x82\"", "\"\xFF\"", "\"a\0b\""s, "[\"a\"]\0"s, "1 \0 x"s, "\0"s,
      // Objects: keys, separators, duplicates (the later one holds).
      "{}", R"({"a":1})", R"({"a":1,"a":2})", R"({"b":1,"a":[{"c":null}]})", R"({"a" 1})", R"({a:1})",
      R"({"a":1,})", R"({,"a":1})", R"({"a":1 "b":2})", R"({1:2})", R"({"\u0000":0})", "{\"a\":1}}", "[[[]]]",
      "[[[]]", "[]]",
      // The byte order mark only in front, and only whole.
      "\xEF\xBB\xBF{}", "\xEF\xBB\xBF", "\xEF\xBB{}", " \xEF\xBB\xBF{}", "\xEF\xBB\xBF\xEF\xBB\xBF{}",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(disagreement(text), "") << printable(text);
  }
}

TEST(JsonText, LongStringsReadWordByWordStopAtEveryKindOfByteWherever) {
  // Each byte that ends a plain run, at every offset of the eight-byte word and past it.
  const std::vector<std::string> stoppers = {"\"", "\\n", "\\u00e9", "\xC3\xA9", "\x01", "\x7F", "\xFF", "\\"};
  for (const std::string& stopper : stoppers) {
    for (std::size_t offset = 0; offset < 20; ++offset) {
      const std::string text = "[\"" + std::string(offset, 'x') + stopper + std::string(19 - offset, 'y') + "\"]";
      EXPECT_EQ(disagreement(text), "") << printable(text);
    }
  }
  const std::string piece(3 << 20, 'Q');
  const auto read = parse_json_text(bytes_of(R"({"data":")" + piece + R"("})"), 10);
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["data"].get_ref<const std::string&>(), piece);
}

TEST(JsonText, RandomTextsFromJsonsOwnBytes) {
  // Short texts drawn from the bytes that matter to a JSON reader, and mutations of a valid
  // document: both readers agree on every one.
  const std::string alphabet = "{}[]\":,\\ \t\n0123456789-+.eEtrufalsn\"\"au\x01\x7F\xC3\xA9\xED\xA0\xF0\x9F\xBF\xEF\xBB";
  const std::string valid = R"({"a":[1,-2.5e3,"x\u00e9\"",true,null,{"b":{}}],"c":"caf)" "\xC3\xA9" R"("})";
  std::mt19937 random(20261231);
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    if (round % 2 == 0) {
      const std::size_t length = random() % 12;
      for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    } else {
      text = valid;
      for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
        const std::size_t at = random() % text.size();
        switch (random() % 3) {
          case 0: text[at] = alphabet[random() % alphabet.size()]; break;
          case 1: text.erase(at, 1); break;
          default: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        }
        if (text.empty()) break;
      }
    }
    const std::string why = disagreement(text);
    ASSERT_EQ(why, "") << printable(text);
  }
}

TEST(JsonText, RefusesNestingBeyondItsLimit) {
  EXPECT_TRUE(parse_json_text(bytes_of("[[{\"a\":[]}]]"), 4));
  EXPECT_FALSE(parse_json_text(bytes_of("[[{\"a\":[]}]]"), 3));
  EXPECT_TRUE(parse_json_text(bytes_of("[[],[],{},[[]]]"), 3));
}

}  // namespace
}  // namespace shell::ipc
