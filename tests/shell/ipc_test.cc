// The pure parts of the IPC: the invoke key, who is calling, decoding a call, encoding answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ipc/answer.h"
#include "ipc/caller.h"
#include "ipc/decode.h"
#include "ipc/invoke_key.h"
#include "roads/ascii_text.h"

namespace shell::ipc {
namespace {

// Views the text without copying it, so the text must outlive the span. A temporary passed within
// the same call expression lives long enough.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(InvokeKey, IsFreshLowerHexOf128Bits) {
  auto a = InvokeKey::generate();
  auto b = InvokeKey::generate();
  ASSERT_TRUE(a && b);
  // Two hex digits a byte: 128 bits are 16 bytes, hence 32 characters.
  EXPECT_EQ(a->text().size(), 32u);
  EXPECT_EQ(a->text().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a->text(), b->text());
}

TEST(InvokeKey, MatchesOnlyItsOwnTextExactly) {
  std::array<std::uint8_t, InvokeKey::kBytes> bytes{};
  // Fills the key with a0, a1 and so on up to af, so a swapped or skipped byte would show in the
  // text.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0xa0 + i);
  const InvokeKey key = InvokeKey::from_bytes(bytes);
  EXPECT_EQ(key.text(), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");
  EXPECT_TRUE(key.matches("a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"));
  // In turn: nothing, the last digit in upper case, one digit short, one digit too many, and a
  // wrong first digit.
  for (std::string_view wrong : {"", "a0a1a2a3a4a5a6a7a8a9aaabacadaeaF", "a0a1a2a3a4a5a6a7a8a9aaabacadaea",
                                 "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf0", "b0a1a2a3a4a5a6a7a8a9aaabacadaeaf"}) {
    EXPECT_FALSE(key.matches(wrong)) << wrong;
  }
  // The explicit length keeps the final NUL in the string. It has the key's 32 characters and
  // differs only in the last, so a comparison that stopped at a NUL would be caught.
  const std::string with_nul("a0a1a2a3a4a5a6a7a8a9aaabacadaea\0", 32);
  EXPECT_FALSE(key.matches(with_nul));
}

TEST(Caller, LocalOnlyUnderTheShellsOwnSchemes) {
  struct Case {
    std::string_view address;
    bool local;
    bool has_url;
  };
  // An address is local, or has a URL, or is neither; no row is both. "telmi-localx" begins with a
  // local scheme's name, so comparing only a prefix would wrongly make it local.
  for (const Case& c : std::vector<Case>{
           {"telmi-local://localhost", true, false},
           {"telmi-local://localhost/index.html", true, false},
           {"ipc://localhost", true, false},
           {"https://app.telmi.test", false, true},
           {"http://localhost", false, true},
           {"telmi-localx://localhost", false, true},
           {"null", false, false},  // an opaque origin matches no grant
           {"", false, false},
       }) {
    const CallerAddress caller = classify_caller(c.address);
    EXPECT_EQ(caller.local, c.local) << c.address;
    EXPECT_EQ(caller.url.has_value(), c.has_url) << c.address;
  }
  // Parsing lower-cases scheme and host and adds the root path, so differently written forms of an
  // address compare equal.
  EXPECT_EQ(classify_caller("HTTPS://App.Telmi.Test").url->href(), "https://app.telmi.test/");
}

TEST(Decode, JsonCallWithPercentEncodedCommand) {
  // %3A is the colon and %7C the bar. The charset parameter after the content type must not stop
  // it from being recognised as JSON.
  auto call = decode_call("plugin%3Aapp%7Cversion", "application/json; charset=UTF-8", bytes_of(R"({"a":1})"));
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "plugin:app|version");
  EXPECT_EQ(std::get<Json>(call->body), (Json{{"a", 1}}));
}

TEST(Decode, EmptyJsonBodyIsNoArgumentsAndBytesStayBytes) {
  // The type is matched whatever its case, and an empty body becomes {} although empty text is not
  // valid JSON.
  auto empty = decode_call("tts_stop", "APPLICATION/JSON", {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<Json>(empty->body), Json::object());

  // The length is given because the first byte is NUL and would otherwise end the string at once.
  const std::string raw("\x00\xff{", 3);
  auto bytes = decode_call("telmi_update_chunk", "application/octet-stream", bytes_of(raw));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(bytes->body), (std::vector<std::uint8_t>{0x00, 0xff, '{'}));
}

TEST(Decode, RefusesWhatNoPageApiSends) {
  struct Case {
    std::optional<std::string_view> command, type;
    std::string_view body;
    std::string_view error;
  };
  // nullopt stands for an absent value and "" for an empty one; for the command both give the same
  // error. "%2" is cut short and "%zz" has no hex digits. The last body is quoted like a string
  // but holds a byte that is not UTF-8.
  for (const Case& c : std::vector<Case>{
           {std::nullopt, "application/json", "{}", "the call names no command"},
           {"", "application/json", "{}", "the call names no command"},
           {"bad%2", "application/json", "{}", "the command name is not percent-encoded"},
           {"bad%zz", "application/json", "{}", "the command name is not percent-encoded"},
           {"x", std::nullopt, "{}", "the call names no content type"},
           {"x", "text/plain", "{}", "unknown content type `text/plain`"},
           {"x", "application/json", "{", "the arguments are not valid JSON"},
           {"x", "application/json", "\"\xff\"", "the arguments are not valid JSON"},
       }) {
    auto call = decode_call(c.command, c.type, bytes_of(c.body));
    ASSERT_FALSE(call) << c.body;
    EXPECT_EQ(call.error(), c.error);
  }
}

TEST(Decode, BodiesNestedBeyondTheLimitAreRefusedWithTheirOwnError) {
  const auto nested = [](std::size_t depth, std::string_view inside = "") {
    return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
  };
  // The object is itself one level, so kMaxJsonNesting - 1 arrays inside it land exactly on the
  // limit. One more array in the text below goes over.
  const std::string at_limit = "{\"v\":" + nested(kMaxJsonNesting - 1) + "}";
  EXPECT_TRUE(decode_call("x", "application/json", bytes_of(at_limit)));
  const std::string over = "{\"v\":" + nested(kMaxJsonNesting) + "}";
  auto refused = decode_call("x", "application/json", bytes_of(over));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the arguments are nested more than 1000 deep");
  // Brackets inside strings, escaped quotes and escaped backslashes do not count.
  struct Case {
    std::string text;
    bool deep;
  };
  // In the second row the escaped quote keeps the string open, so the braces are text. In the
  // third the backslash is what is escaped, the quote closes the string, and the 1001 arrays after
  // it count.
  for (const Case& c : std::vector<Case>{
           {"[\"" + std::string(5000, '[') + "\"]", false},
           {"[\"a\\\"" + std::string(5000, '{') + "\"]", false},
           {"[\"a\\\\\"," + nested(1001) + "]", true},
           {"[\"" + std::string(5000, '[') + "\\\"", false},  // a string that never ends
           {nested(1001), true},
           {std::string(1001, '[') + std::string(1001, '}'), true},  // not JSON, but deep is deep
       }) {
    auto decoded = decode_call("x", "application/json", bytes_of(c.text));
    // Compares the error text as well, since a row marked false may still be refused for another
    // reason, as the unending string is.
    EXPECT_EQ(!decoded && decoded.error() == refused.error(), c.deep) << c.text.substr(0, 12);
  }
  // Bytes are not JSON: their brackets are nobody's business.
  EXPECT_TRUE(decode_call("x", "application/octet-stream", bytes_of(nested(5000))));
}

// The check looks at 32 bytes a step and the rest one by one: a byte of 0x80 or more is seen
// wherever it stands, in a step, across the last step's end and in the tail.
TEST(AsciiText, AHighByteIsSeenAtEveryPosition) {
  // The sizes sit around the step: 31 is all tail, 32 one whole step, 33 a step and one byte, 95
  // two steps and the longest tail of 31, 100 three steps and 4.
  for (const std::size_t size : {0U, 1U, 31U, 32U, 33U, 64U, 95U, 100U}) {
    const std::string plain(size, 'A');
    EXPECT_TRUE(shell::detail::is_ascii(plain)) << size;
    for (std::size_t at = 0; at < size; ++at) {
      for (const char high : {'\x80', '\xc3', '\xff'}) {
        std::string text = plain;
        text[at] = high;
        EXPECT_FALSE(shell::detail::is_ascii(text)) << size << " at " << at;
      }
    }
  }
  // NUL and 0x7f are the two ends of the ASCII range, and both count as ASCII.
  EXPECT_TRUE(shell::detail::is_ascii(std::string_view("\0\x7f", 2)));
}

TEST(Answer, RoadsCarrySuccessAndFailureApart) {
  const Answer ok = Json{{"v", "1.0.0"}};
  const Answer failed = telmi::unexpected(std::string("Command x not allowed by ACL"));
  // The scheme road tells success from failure by status, 200 or 400, and its body is the bare
  // value. The message road has no status, so it wraps the value with an "ok" flag. An error
  // travels as a JSON string on both.
  EXPECT_EQ(scheme_answer(ok).status, 200);
  EXPECT_EQ(scheme_answer(ok).body, R"({"v":"1.0.0"})");
  EXPECT_EQ(scheme_answer(failed).status, 400);
  EXPECT_EQ(scheme_answer(failed).body, R"("Command x not allowed by ACL")");
  EXPECT_EQ(message_answer(ok), R"({"ok":true,"value":{"v":"1.0.0"}})");
  EXPECT_EQ(message_answer(failed), R"({"ok":false,"value":"Command x not allowed by ACL"})");
}

TEST(Answer, TextThatIsNotUtf8NeverBreaksTheAnswer) {
  const Answer odd = telmi::unexpected(std::string("Command \xff not allowed by ACL"));
  // The stray 0xff comes out as EF BF BD, the UTF-8 form of the replacement character U+FFFD, and
  // the rest of the text is kept.
  EXPECT_EQ(scheme_answer(odd).body, "\"Command \xEF\xBF\xBD not allowed by ACL\"");
}

TEST(Answer, CorsEchoesTheOriginAndNeverAStar) {
  // Gives nullopt for a missing header, so absent and empty stay distinct. Names are compared with
  // their exact case.
  auto find = [](const HeaderList& headers, std::string_view name) -> std::optional<std::string> {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return std::nullopt;
  };
  const HeaderList with = cors_headers("https://app.telmi.test");
  EXPECT_EQ(find(with, "Access-Control-Allow-Origin"), "https://app.telmi.test");
  EXPECT_NE(find(with, "Access-Control-Allow-Headers")->find("Telmi-Invoke-Key"), std::string::npos);
  // Without an origin the header is left out altogether, not sent empty.
  EXPECT_EQ(find(cors_headers(std::nullopt), "Access-Control-Allow-Origin"), std::nullopt);
  for (const auto& [key, value] : with) EXPECT_NE(value, "*") << key;
}

}  // namespace
}  // namespace shell::ipc
