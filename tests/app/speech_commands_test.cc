// How the speech commands take their arguments, as the page calls them: an argument of the
// wrong kind is answered with the argument error before any process starts, not even the
// probe. Stand-ins for `which` and the speech client, alone on PATH, record every start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

#include "command_calls.h"
#include "read_file.h"
#include "scoped_env.h"
#include "scratch_dir.h"

namespace telmi {
namespace {

using shell::Json;
using testing::shown;

// Gives each test its own directory, start log, PATH and application. Members are built in
// declaration order, so dir_ must stay ahead of bin_ and log_, which are derived from it. They are
// destroyed in reverse, so the environment object goes before the directory.
class SpeechCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(bin_);
    for (const char* program : {"which", "spd-say"}) {
      // One line per start: the program's name and its arguments.
      testing::write_file(bin_ / program,
                          "#!/bin/sh\necho \"" + std::string(program) + " $*\" >> '" + log_.string() + "'\n");
      ASSERT_EQ(::chmod((bin_ / program).c_str(), 0755), 0);
    }
    // The scripts still run with this PATH because they name /bin/sh in full and use only the
    // shell's own echo.
    env_.set("PATH", bin_.string());
  }

  // The log does not exist before the first start, so a missing file reads as no starts.
  std::string starts() const { return testing::read_file(log_).value_or(""); }

  // The starts once `lines` of them are there (the speech process is not waited for).
  std::string starts_after(std::size_t lines) const {
    // After ten seconds the text is returned as it is, so a missing start shows up as a failed
    // comparison and not as a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text = starts();
    // Counts line ends, so a line that is still without its newline does not count as a start.
    while (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) < lines &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      text = starts();
    }
    return text;
  }

  testing::ScratchDir dir_;
  std::filesystem::path bin_ = dir_ / "bin";
  std::filesystem::path log_ = dir_ / "starts.log";
  testing::ScopedEnv env_;
  testing::CommandCalls calls_;
};

// The leading "err " is the mark that shown puts before an error text.
std::string speak_error(const char* key, const std::string& reason) {
  return "err invalid args `" + std::string(key) + "` for command `tts_speak`: " + reason;
}
// For a key that is absent. A text of null is present and gets a type error instead, while lang
// and rate accept null.
std::string missing_text() { return speak_error("text", "command tts_speak missing required key text"); }

TEST_F(SpeechCommands, AnArgumentOfTheWrongKindStartsNothing) {
  // A JSON body that is not an object is answered like an object without the key, and "Text" is
  // not "text". Raw bytes have an error of their own.
  const struct {
    shell::Body body;
    std::string answer;
  } cases[] = {
      {Json::parse(R"({})"), missing_text()},
      {Json::parse(R"({"Text": "hi", "lang": "fa"})"), missing_text()},
      {Json::parse(R"([])"), missing_text()},
      {Json::parse(R"(["hi"])"), missing_text()},
      {Json::parse(R"("hi")"), missing_text()},
      {Json::parse(R"(5)"), missing_text()},
      {Json::parse(R"(null)"), missing_text()},
      {Json::parse(R"({"text": null})"), speak_error("text", "invalid type: null, expected a string")},
      {Json::parse(R"({"text": 5})"), speak_error("text", "invalid type: integer `5`, expected a string")},
      {Json::parse(R"({"text": -1.5})"), speak_error("text", "invalid type: floating point `-1.5`, expected a string")},
      {Json::parse(R"({"text": true})"), speak_error("text", "invalid type: boolean `true`, expected a string")},
      {Json::parse(R"({"text": ["hi"]})"), speak_error("text", "invalid type: sequence, expected a string")},
      {Json::parse(R"({"text": {"text": "hi"}})"), speak_error("text", "invalid type: map, expected a string")},
      {Json::parse(R"({"text": "hi", "lang": 5})"), speak_error("lang", "invalid type: integer `5`, expected a string")},
      {Json::parse(R"({"text": "hi", "lang": false})"),
       speak_error("lang", "invalid type: boolean `false`, expected a string")},
      {Json::parse(R"({"text": "hi", "lang": ["fa"]})"), speak_error("lang", "invalid type: sequence, expected a string")},
      {Json::parse(R"({"text": "hi", "lang": {}})"), speak_error("lang", "invalid type: map, expected a string")},
      {Json::parse(R"({"text": "hi", "rate": "1"})"), speak_error("rate", R"(invalid type: string "1", expected f32)")},
      {Json::parse(R"({"text": "hi", "rate": true})"), speak_error("rate", "invalid type: boolean `true`, expected f32")},
      {Json::parse(R"({"text": "hi", "rate": [1]})"), speak_error("rate", "invalid type: sequence, expected f32")},
      {Json::parse(R"({"text": "hi", "rate": {}})"), speak_error("rate", "invalid type: map, expected f32")},
      // The first argument that fails is the one answered.
      {Json::parse(R"({"text": 5, "lang": 5, "rate": "x"})"),
       speak_error("text", "invalid type: integer `5`, expected a string")},
      {Json::parse(R"({"text": "hi", "lang": 5, "rate": "x"})"),
       speak_error("lang", "invalid type: integer `5`, expected a string")},
      {std::vector<std::uint8_t>{'h', 'i'},
       speak_error("text", "command tts_speak expected a value for key text but the IPC call used a bytes payload")},
  };
  for (const auto& c : cases) {
    // The body is either JSON or raw bytes, and std::get for the kind it does not hold would
    // throw.
    const std::string body = std::holds_alternative<Json>(c.body) ? std::get<Json>(c.body).dump() : "bytes";
    SCOPED_TRACE(body);
    EXPECT_EQ(shown(calls_.call_body("tts_speak", c.body)), c.answer);
    // The log is never emptied between rows, so a start caused by one row also fails the rows
    // after it.
    EXPECT_EQ(starts(), "") << "no process, not even the probe";
  }

  // The stand-ins do witness a call that gets through.
  EXPECT_EQ(shown(calls_.call("tts_speak", R"({"text": "hi", "lang": null, "rate": null})")), "ok null");
  // Three starts are expected: the probe, the cancel and the speech itself. A null rate becomes 0
  // and a null lang adds no option. The "--" ends the options, so a text that begins with a dash
  // is still read as text.
  EXPECT_EQ(starts_after(3), "which spd-say\nspd-say -C\nspd-say -r 0 -- hi\n");
}

TEST_F(SpeechCommands, TheCommandsWithoutArgumentsIgnoreWhatTheBodyHolds) {
  const shell::Body bodies[] = {Json::parse(R"({"text": 5, "rate": "x", "lang": []})"), Json::parse("[1]"),
                                Json::parse("null"), Json::parse(R"("x")"), std::vector<std::uint8_t>{1, 2}};
  for (const auto& body : bodies) {
    EXPECT_EQ(shown(calls_.call_body("tts_stop", body)), "ok null");
    EXPECT_EQ(shown(calls_.call_body("tts_available", body)), "ok true");
  }
  // Each stop probes and cancels; only the first availability call probes.
  std::string expected;
  // The first body accounts for three starts and each of the other four for two, which makes 3 + 4
  // * 2 = 11 lines.
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    expected += "which spd-say\nspd-say -C\n";
    if (i == 0) expected += "which spd-say\n";
  }
  // Read once without waiting, so this also relies on the probe and the cancel having written
  // their lines before the commands return.
  EXPECT_EQ(starts(), expected);
}

}  // namespace
}  // namespace telmi
