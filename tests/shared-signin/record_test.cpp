/*
 * Checks which texts are read as a shared sign-in record and which are turned down, and what text
 * a record is written as. One table varies the JSON form around fixed values; a second varies the
 * user id and token and requires that building a record and reading one back give the same
 * verdict. The remaining tests cover the exact text written, the round trip, the token characters
 * and the key of the keyring entry. Nothing here touches a keyring or a platform, so the tests
 * need no session.
 */
#include <gtest/gtest.h>

#include <string>

#include "signin/record.h"
#include "telmi/build_settings.h"

namespace signin {
namespace {

// It sits exactly at the minimum length and has no character that JSON must escape, so the tests
// can paste it straight into a text.
const std::string kToken16 = "abcdefghij-_.~+/";  // 16 bytes, every kind of token character

// The texts are put together by hand because a JSON library could not produce the duplicate
// members, odd spacing and stray bytes that the table needs.
std::string record_text(std::string_view members) { return "{" + std::string(members) + "}"; }

// A text and whether it must be read as a record. The name also becomes part of the test's name,
// so it has to be unique within the table and made of letters, digits and underscores.
struct FormCase {
  const char* name;
  std::string text;
  bool accepted;
  // Compared only for accepted texts; the default 0 is also what a record without the member has
  // to report.
  std::int64_t updated_at = 0;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of FormCase. Failures
// then show the short name and not the contents of the struct.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class RecordForms : public testing::TestWithParam<FormCase> {};

// Every accepted row holds version 1, user "u1" and kToken16, since only the form varies; a new
// accepted row has to keep to those values.
TEST_P(RecordForms, ReadsAsRecordOrNone) {
  const FormCase& c = GetParam();
  const auto record = parse_shared_record(c.text);
  ASSERT_EQ(record.has_value(), c.accepted) << c.text;
  if (record) {
    EXPECT_EQ(record->v(), 1);
    EXPECT_EQ(record->user_id(), "u1");
    EXPECT_EQ(record->refresh_token(), kToken16);
    EXPECT_EQ(record->updated_at(), c.updated_at);
  }
}

// The token with its JSON quotes, ready to follow a colon. It must stay below kToken16, because
// initialisation within a file runs from top to bottom.
const std::string T = "\"" + kToken16 + "\"";

INSTANTIATE_TEST_SUITE_P(
    Table, RecordForms,
    testing::Values(
        FormCase{"canonical", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":5)"), true, 5},
        FormCase{"other_order", record_text(R"("updated_at":-9,"refresh_token":)" + T + R"(,"user_id":"u1","v":1)"), true, -9},
        FormCase{"extra_members_any_type",
                 record_text(R"("x":{"v":2,"a":[1,{"user_id":3}]},"v":1,"y":[null,true,1.5],"user_id":"u1","z":"s","refresh_token":)" + T),
                 true},
        FormCase{"duplicate_unknown_member", record_text(R"("x":1,"x":2,"v":1,"user_id":"u1","refresh_token":)" + T), true},
        FormCase{"white_space_between_tokens", " \t\r\n{ \"v\" :\n1 ,\"user_id\"\t: \"u1\", \"refresh_token\" : " + T + " }\n \r\t", true},
        FormCase{"escaped_names_and_values", record_text(R"("\u0076":1,"user_\u0069d":"u\u0031","refresh_token":)" + T), true},
        FormCase{"without_updated_at", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T), true},
        FormCase{"updated_at_int64_max", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":9223372036854775807)"), true, INT64_MAX},
        FormCase{"updated_at_int64_min", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":-9223372036854775808)"), true, INT64_MIN},
        FormCase{"array_of_three", "[1,\"u1\"," + T + "]", true},
        FormCase{"array_of_four", "[1,\"u1\"," + T + ",77]", true, 77},
        FormCase{"updated_at_null", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":null)"), false},
        FormCase{"updated_at_fraction", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":1.5)"), false},
        FormCase{"updated_at_exponent", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":1e3)"), false},
        FormCase{"updated_at_past_int64", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":9223372036854775808)"), false},
        FormCase{"updated_at_string", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":"5")"), false},
        FormCase{"array_of_two", "[1,\"u1\"]", false},
        FormCase{"array_of_five", "[1,\"u1\"," + T + ",0,0]", false},
        FormCase{"array_null_updated_at", "[1,\"u1\"," + T + ",null]", false},
        FormCase{"v_2", record_text(R"("v":2,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"v_256", record_text(R"("v":256,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"v_minus_1", record_text(R"("v":-1,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"v_1_0", record_text(R"("v":1.0,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"v_string", record_text(R"("v":"1","user_id":"u1","refresh_token":)" + T), false},
        FormCase{"v_missing", record_text(R"("user_id":"u1","refresh_token":)" + T), false},
        FormCase{"user_id_missing", record_text(R"("v":1,"refresh_token":)" + T), false},
        FormCase{"token_missing", record_text(R"("v":1,"user_id":"u1")"), false},
        FormCase{"user_id_number", record_text(R"("v":1,"user_id":1,"refresh_token":)" + T), false},
        FormCase{"token_object", record_text(R"("v":1,"user_id":"u1","refresh_token":{})"), false},
        FormCase{"duplicate_v", record_text(R"("v":1,"v":1,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"duplicate_user_id", record_text(R"("v":1,"user_id":"u1","user_id":"u1","refresh_token":)" + T), false},
        FormCase{"duplicate_token", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"refresh_token":)" + T), false},
        FormCase{"duplicate_updated_at", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T + R"(,"updated_at":1,"updated_at":1)"), false},
        FormCase{"duplicate_by_escape", record_text(R"("v":1,"\u0076":1,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"trailing_garbage", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T) + "x", false},
        FormCase{"two_values", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T) + " {}", false},
        FormCase{"trailing_nul_and_junk", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T) + std::string("\0junk", 5), false},
        FormCase{"trailing_nul", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T) + std::string(1, '\0'), false},
        FormCase{"nul_between_tokens", record_text(R"("v":1,)" + std::string(1, '\0') + R"("user_id":"u1","refresh_token":)" + T), false},
        FormCase{"nul_in_skipped_string", record_text(R"("x":"a)" + std::string(1, '\0') + R"(b","v":1,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"trailing_form_feed", record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T) + "\f", false},
        FormCase{"leading_byte_order_mark", "\xEF\xBB\xBF" + record_text(R"("v":1,"user_id":"u1","refresh_token":)" + T), false},
        FormCase{"string_value", "\"{}\"", false},
        FormCase{"number_value", "1", false},
        FormCase{"empty", "", false},
        FormCase{"not_json", "v=1", false}),
    [](const testing::TestParamInfo<FormCase>& param_info) { return std::string(param_info.param.name); });

// A user id and token pair with the single verdict that both SharedRecord::create and
// parse_shared_record must give.
struct RuleCase {
  const char* name;
  std::string user_id;
  std::string token;
  bool accepted;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RecordRules : public testing::TestWithParam<RuleCase> {};

// The same rules hold for a record being built and for one being read back.
TEST_P(RecordRules, CreateAndParseAgree) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(SharedRecord::create(c.user_id, c.token).has_value(), c.accepted);
  // The values are pasted in unescaped, which works because no row contains a quote or a
  // backslash. Such a row would fail as broken JSON and not by the rule it is meant to test.
  const std::string stored = R"({"v":1,"user_id":")" + c.user_id + R"(","refresh_token":")" + c.token + "\"}";
  EXPECT_EQ(parse_shared_record(stored).has_value(), c.accepted);
}

// The rows stand on both sides of each limit: a user id has 1 to 64 characters and a token 16 to
// 4096. Ids take ASCII letters, digits, underscore and hyphen, so "a.b" fails although a full stop
// is fine in a token, and a letter with an accent fails as well.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordRules,
    testing::Values(RuleCase{"user_id_64", std::string(64, 'a'), kToken16, true},
                    RuleCase{"user_id_65", std::string(65, 'a'), kToken16, false},
                    RuleCase{"user_id_empty", "", kToken16, false},
                    RuleCase{"user_id_full_stop", "a.b", kToken16, false},
                    RuleCase{"user_id_non_ascii_letter", "\xC3\xA9t\xC3\xA9", kToken16, false},
                    RuleCase{"user_id_all_kinds", "Az09_-", kToken16, true},
                    RuleCase{"token_16", "u1", std::string(16, 'x'), true},
                    RuleCase{"token_4096", "u1", std::string(4096, 'x'), true},
                    RuleCase{"token_15", "u1", std::string(15, 'x'), false},
                    RuleCase{"token_4097", "u1", std::string(4097, 'x'), false},
                    RuleCase{"token_blank", "u1", "abcdefgh ijklmnop", false},
                    RuleCase{"token_comma", "u1", "abcdefgh,ijklmnop", false},
                    RuleCase{"token_percent", "u1", "abcdefgh%ijklmnop", false}),
    [](const testing::TestParamInfo<RuleCase>& param_info) { return std::string(param_info.param.name); });

TEST(SharedRecord, TextFormIsCompactInFieldOrderAndReadsBack) {
  const auto record = SharedRecord::create("user-1", kToken16);
  ASSERT_TRUE(record);
  // Shows that the time is in milliseconds: the current time in seconds is about a thousand times
  // smaller and would fail this check.
  EXPECT_GT(record->updated_at(), 1'600'000'000'000);
  // The expected text is spelled out so that a changed member order or an added blank is noticed;
  // only updated_at comes from the record, as it depends on the clock.
  EXPECT_EQ(record->to_json(), R"({"v":1,"user_id":"user-1","refresh_token":")" + kToken16 +
                                   R"(","updated_at":)" + std::to_string(record->updated_at()) + "}");
  EXPECT_EQ(parse_shared_record(record->to_json()), record);
}

// The record is read from the array form but written as an object, so both forms end up as the
// same text. The sign of updated_at is kept.
TEST(SharedRecord, NegativeUpdatedAtRoundTrips) {
  const auto record = parse_shared_record("[1,\"u1\",\"" + kToken16 + "\",-42]");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->to_json(), R"({"v":1,"user_id":"u1","refresh_token":")" + kToken16 + R"(","updated_at":-42})");
}

TEST(SharedRecord, TokenCharacterSet) {
  // The empty string passes because this function looks at characters only; the minimum length is
  // a separate rule, which turns down the 15-character token above.
  EXPECT_TRUE(is_token_charset(""));
  EXPECT_TRUE(is_token_charset("AZaz09+-./=_~"));
  // The length is stated because the text begins with a NUL, where a view made from a plain C
  // string would end at once. Each character is tried behind "ab", so the check has to go past the
  // first ones.
  for (const char c : std::string_view("\x00 ,%\"\\:;!*\x7f\x80", 13)) {
    EXPECT_FALSE(is_token_charset(std::string("ab") + c)) << static_cast<int>(c);
  }
}

// The service name comes from the build settings and the user is fixed. A change to either would
// leave records stored under the old names unfound.
TEST(SharedRecord, KeyNamesTheSharedEntry) {
  const SharedRecordKey key = shared_record_key();
  EXPECT_EQ(key.service, telmi::settings::kSharedRecordService);
  EXPECT_EQ(key.user, "shared");
}

}  // namespace
}  // namespace signin
