/*
 * Checks how command arguments are read out of a JSON body, comparing each result with one line of
 * text. A case names an argument type, a body, a key and the expected line; `take` calls the
 * matching reader, and the `render` helpers turn a value, an absence or an error into that line.
 * The parameterized suites share a single test body, so a new case is just a new table row.
 * Payloads without JSON and lists of strings do not fit the table and have tests of their own.
 */
#include "arg_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using namespace shell::argread;

enum class Kind { RequiredText, OptionalText, Number, Float, U64 };

template <class T>
std::string render(const Taken<std::optional<T>>& taken);

std::string render_error(const std::string& error) { return "error: " + error; }

std::string render_value(const std::string& v) { return "text: " + v; }
// 17 significant digits are enough to tell any two doubles apart, so a rounding change in the
// reader shows up in the text.
std::string render_value(double v) {
  std::ostringstream out;
  out.precision(17);
  out << "f64: " << v;
  return out.str();
}
// Nine digits do the same for a float. They also expose the narrowing: 0.1 prints as 0.100000001,
// which a value kept as a double would not.
std::string render_value(float v) {
  std::ostringstream out;
  out.precision(9);
  out << "f32: " << v;
  return out.str();
}
std::string render_value(std::uint64_t v) { return "u64: " + std::to_string(v); }

// The result has two layers: the outer one fails with an error, the inner one is empty when the
// argument was not given. The outer layer must be tested first, because a failed result has no
// optional to look into.
template <class T>
std::string render(const Taken<std::optional<T>>& taken) {
  if (!taken) return render_error(taken.error());
  if (!*taken) return "absent";
  return render_value(**taken);
}

// Maps each kind to its reader. Required text is rendered by hand because its success holds a
// plain string, with no optional layer for `render` to open.
std::string take(Kind kind, ArgSource source, std::string_view key) {
  switch (kind) {
    case Kind::RequiredText: {
      auto taken = required_text(source, key);
      return taken ? render_value(*taken) : render_error(taken.error());
    }
    case Kind::OptionalText: return render(optional_text(source, key));
    case Kind::Number: return render(optional_number(source, key));
    case Kind::Float: return render(optional_float(source, key));
    case Kind::U64: return render(optional_u64(source, key));
  }
  // Reached only by a value outside the enumerators; each listed kind returns from the switch.
  return "?";
}

// An expected error is written without the prefix that the errors have in common. The test adds
// it, so the rows show only the part that differs.
struct Case {
  Kind kind;
  const char* body;  // JSON text as the page sent it
  const char* key;
  const char* expected;
};

// Names each case by its body in test listings.
void PrintTo(const Case& c, std::ostream* os) { *os << c.body; }

// Holds the key and command literally, so a table case that expects an error has to use the key
// `k`, and the test has to pass `tts_speak` as the command.
constexpr const char* kPrefix = "invalid args `k` for command `tts_speak`: ";

class ArgumentTaking : public ::testing::TestWithParam<Case> {};

TEST_P(ArgumentTaking, GivesTheValueOrTheExactText) {
  const Case& c = GetParam();
  const auto body = nlohmann::json::parse(c.body);
  std::string expected = c.expected;
  // Puts the prefix between the marker and the message; 7 is the length of "error: ". For example,
  // "error: invalid type: null, expected a string" becomes "error: ", then the prefix, then
  // "invalid type: null, expected a string".
  if (expected.starts_with("error: ")) expected = "error: " + std::string(kPrefix) + expected.substr(7);
  EXPECT_EQ(take(c.kind, {"tts_speak", &body}, c.key), expected) << c.body;
}

// Separates a missing key from a wrong type. A body that is an array, a string or null has no
// keys, so it reports the key as missing, while a key present with null is a type error. Keys are
// case-sensitive: `K` does not supply `k`. An empty string is a valid value.
INSTANTIATE_TEST_SUITE_P(
    RequiredText, ArgumentTaking,
    ::testing::Values(
        Case{Kind::RequiredText, R"({"k": "hello", "other": 1})", "k", "text: hello"},
        Case{Kind::RequiredText, R"({"k": ""})", "k", "text: "},
        Case{Kind::RequiredText, R"({})", "k", "error: command tts_speak missing required key k"},
        Case{Kind::RequiredText, R"({"K": "x"})", "k", "error: command tts_speak missing required key k"},
        Case{Kind::RequiredText, R"(["k"])", "k", "error: command tts_speak missing required key k"},
        Case{Kind::RequiredText, R"("k")", "k", "error: command tts_speak missing required key k"},
        Case{Kind::RequiredText, R"(null)", "k", "error: command tts_speak missing required key k"},
        Case{Kind::RequiredText, R"({"k": null})", "k", "error: invalid type: null, expected a string"},
        Case{Kind::RequiredText, R"({"k": 5})", "k", "error: invalid type: integer `5`, expected a string"},
        Case{Kind::RequiredText, R"({"k": -12})", "k", "error: invalid type: integer `-12`, expected a string"},
        Case{Kind::RequiredText, R"({"k": 1.5})", "k", "error: invalid type: floating point `1.5`, expected a string"},
        Case{Kind::RequiredText, R"({"k": true})", "k", "error: invalid type: boolean `true`, expected a string"},
        Case{Kind::RequiredText, R"({"k": {"a": 1}})", "k", "error: invalid type: map, expected a string"},
        Case{Kind::RequiredText, R"({"k": ["a"]})", "k", "error: invalid type: sequence, expected a string"}));

// Here null counts as absent, unlike for required text, but any other value that is not a string
// still fails instead of being dropped.
INSTANTIATE_TEST_SUITE_P(
    OptionalText, ArgumentTaking,
    ::testing::Values(Case{Kind::OptionalText, R"({})", "k", "absent"},
                      Case{Kind::OptionalText, R"({"k": null})", "k", "absent"},
                      Case{Kind::OptionalText, R"({"k": "fa-IR"})", "k", "text: fa-IR"},
                      Case{Kind::OptionalText, R"({"k": 7})", "k", "error: invalid type: integer `7`, expected a string"},
                      Case{Kind::OptionalText, R"({"k": false})", "k", "error: invalid type: boolean `false`, expected a string"}));

INSTANTIATE_TEST_SUITE_P(
    Number, ArgumentTaking,
    ::testing::Values(Case{Kind::Number, R"({})", "k", "absent"},
                      Case{Kind::Number, R"({"k": null})", "k", "absent"},
                      Case{Kind::Number, R"({"k": 800})", "k", "f64: 800"},
                      Case{Kind::Number, R"({"k": -2.5})", "k", "f64: -2.5"},
                      Case{Kind::Number, R"({"k": 18446744073709551615})", "k", "f64: 1.8446744073709552e+19"},
                      Case{Kind::Number, R"({"k": "800"})", "k", R"(error: invalid type: string "800", expected f64)"},
                      Case{Kind::Number, R"({"k": "a\"b\\c\n\u0001"})", "k",
                           R"(error: invalid type: string "a\"b\\c\n\u{1}", expected f64)"},
                      Case{Kind::Number, R"({"k": []})", "k", "error: invalid type: sequence, expected f64"}));

// Narrowing to float rounds to nearest and does not report range errors. The limit lies halfway
// between the largest float and 2^128, about 3.40282357e38: 3.40282356e38 falls back to the
// largest float, 3.4028236e38 becomes infinity. At the other end 1e-50 is too small for a float
// and becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Float, ArgumentTaking,
    ::testing::Values(Case{Kind::Float, R"({"k": null})", "k", "absent"},
                      Case{Kind::Float, R"({"k": 1})", "k", "f32: 1"},
                      Case{Kind::Float, R"({"k": 0.1})", "k", "f32: 0.100000001"},
                      Case{Kind::Float, R"({"k": 3.4028234663852886e38})", "k", "f32: 3.40282347e+38"},
                      // Beyond the largest float but nearer to it than to the next power of two.
                      Case{Kind::Float, R"({"k": 3.40282356e38})", "k", "f32: 3.40282347e+38"},
                      Case{Kind::Float, R"({"k": 3.4028236e38})", "k", "f32: inf"},
                      Case{Kind::Float, R"({"k": 1e39})", "k", "f32: inf"},
                      Case{Kind::Float, R"({"k": -1e300})", "k", "f32: -inf"},
                      Case{Kind::Float, R"({"k": 1e-50})", "k", "f32: 0"},
                      Case{Kind::Float, R"({"k": "fast"})", "k", R"(error: invalid type: string "fast", expected f32)"}));

// How the number is written matters, not only its value: 5.0 and 1e3 are whole but parse as
// floating point, so they are refused. 18446744073709551616 is one more than a u64 can hold; the
// JSON parser falls back to a double for it, which is why its error speaks of floating point.
INSTANTIATE_TEST_SUITE_P(
    UnsignedInteger, ArgumentTaking,
    ::testing::Values(Case{Kind::U64, R"({})", "k", "absent"},
                      Case{Kind::U64, R"({"k": null})", "k", "absent"},
                      Case{Kind::U64, R"({"k": 0})", "k", "u64: 0"},
                      Case{Kind::U64, R"({"k": -0})", "k", "u64: 0"},
                      Case{Kind::U64, R"({"k": 18446744073709551615})", "k", "u64: 18446744073709551615"},
                      Case{Kind::U64, R"({"k": -1})", "k", "error: invalid value: integer `-1`, expected u64"},
                      Case{Kind::U64, R"({"k": 5.0})", "k", "error: invalid type: floating point `5.0`, expected u64"},
                      Case{Kind::U64, R"({"k": 1e3})", "k", "error: invalid type: floating point `1000.0`, expected u64"},
                      Case{Kind::U64, R"({"k": 18446744073709551616})", "k",
                           "error: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
                      Case{Kind::U64, R"({"k": "5"})", "k", R"(error: invalid type: string "5", expected u64)"}));

// A null body pointer stands for a call that carried bytes instead of JSON. Even the optional
// readers must fail then, as reporting "absent" would hide that the arguments could not be read.
TEST(ArgumentTaking, BytesPayloadFailsEveryKindOfArgument) {
  const std::string expected = std::string(kPrefix) +
                               "command tts_speak expected a value for key k but the IPC call used a bytes payload";
  for (const Kind kind : {Kind::RequiredText, Kind::OptionalText, Kind::Number, Kind::Float, Kind::U64}) {
    EXPECT_EQ(take(kind, {"tts_speak", nullptr}, "k"), "error: " + expected);
  }
}

// An empty string is kept as an element. One wrong element fails the whole list, and its error
// says what the element should have been, whereas a value that is no list at all is reported as
// "expected a sequence".
TEST(ArgumentTaking, TextListTakesOnlyASequenceOfStrings) {
  const auto good = nlohmann::json::parse(R"({"paths": ["a", "", "b"]})");
  auto taken = required_text_list({"join", &good}, "paths");
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, (std::vector<std::string>{"a", "", "b"}));

  const auto mixed = nlohmann::json::parse(R"({"paths": ["a", 5]})");
  EXPECT_EQ(required_text_list({"join", &mixed}, "paths").error(),
            "invalid args `paths` for command `join`: invalid type: integer `5`, expected a string");
  const auto text = nlohmann::json::parse(R"({"paths": "a"})");
  EXPECT_EQ(required_text_list({"join", &text}, "paths").error(),
            "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence");
}

}  // namespace
