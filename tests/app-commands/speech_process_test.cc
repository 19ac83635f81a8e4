// Speech against a recording stand-in for the speech client, first (and alone with `which`)
// on PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "speech.h"
#include "test_files.h"

namespace telmi::tts {
namespace {

using telmi::testing::ScopedEnv;
using telmi::testing::ScratchDir;

// Returns an empty string when neither place holds an executable `which`; SetUp then fails the
// test.
std::string which_path() {
  for (const char* candidate : {"/usr/bin/which", "/bin/which"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// Each call of the stand-in appends its arguments, each followed by a unit separator, and
// ends the record with a line feed.
class RecordingSpeechClient : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(which_path().empty());
    std::filesystem::create_directory(bin_);
    install_client();
    // PATH holds nothing but bin_, so the real `which` has to be linked in for the engine lookup
    // to work.
    std::filesystem::create_symlink(which_path(), bin_ / "which");
  }

  void install_client() {
    // The script is named spd-say so that it is found in place of the real client. A cancel is
    // logged as `-C`, a unit separator and a line feed.
    telmi::testing::write_script(bin_ / "spd-say",
                                 "for a in \"$@\"; do printf '%s\\037' \"$a\"; done >> '" + log_.string() +
                                     "'\nprintf '\\n' >> '" + log_.string() + "'\n");
  }

  // The records so far, waiting for `count` of them (speech processes are not waited for).
  std::vector<std::vector<std::string>> calls(std::size_t count) {
    // Parses the whole log afresh on each pass, because a record may be half written when it is
    // read. A record without its closing line feed is left out. After ten seconds whatever was
    // found is returned, so callers must check the number themselves. With a count of 0 the log is
    // read once, without waiting.
    std::vector<std::vector<std::string>> result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      result.clear();
      const std::string text = telmi::testing::read_file(log_).value_or("");
      std::vector<std::string> call;
      std::string arg;
      for (char c : text) {
        // A separator closes an argument, even an empty one. A line feed ends the record only when
        // no argument has begun, so one in the middle of a text stays part of that text.
        if (c == '\037') {
          call.push_back(arg);
          arg.clear();
        } else if (c == '\n' && arg.empty()) {
          result.push_back(call);
          call.clear();
        } else {
          arg.push_back(c);
        }
      }
      if (result.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return result;
  }

  using Call = std::vector<std::string>;
  const Call cancel_{"-C"};

  ScratchDir dir_;
  // The order of these members matters: bin_ and log_ are built from dir_, and path_ takes its
  // value from bin_.
  std::filesystem::path bin_ = dir_ / "bin";
  std::filesystem::path log_ = dir_ / "calls.log";
  ScopedEnv path_{"PATH", bin_.c_str()};
};

TEST_F(RecordingSpeechClient, EachSpeakCancelsFirstThenPassesTheExactArguments) {
  ASSERT_TRUE(speak("hello", std::nullopt, 1.0f));
  ASSERT_TRUE(speak("salam", std::string("fa-IR"), 0.5f));
  ASSERT_TRUE(speak("-12 degrees", std::string("en_US"), 3.0f));
  ASSERT_TRUE(speak("x", std::string(""), 0.0f));
  ASSERT_TRUE(speak("y", std::string("-x"), -1.0f));
  ASSERT_TRUE(speak("  word  ", std::nullopt, 1.0f));
  const std::vector<Call> expected_speaks{
      {"-r", "0", "--", "hello"},
      {"-r", "-50", "-l", "fa", "--", "salam"},
      {"-r", "100", "-l", "en", "--", "-12 degrees"},
      {"-r", "-90", "-l", "", "--", "x"},
      {"-r", "-90", "-l", "", "--", "y"},
      {"-r", "0", "--", "  word  "},
  };
  // A speech process is not waited for, so its record may land after the next call's cancel
  // (even after a later speech's). What must hold: the n-th speech is recorded only after the
  // n-th cancel, each exactly once.
  std::size_t cancels = 0;
  std::vector<bool> seen(expected_speaks.size(), false);
  // Six speaks with one cancel and one speech each make 12 records.
  for (const Call& call : calls(12)) {
    if (call == cancel_) {
      ++cancels;
      continue;
    }
    // Matching on the full argument list identifies the speech, since the six expected lists all
    // differ.
    const auto found = std::find(expected_speaks.begin(), expected_speaks.end(), call);
    ASSERT_NE(found, expected_speaks.end()) << "an unexpected call: " << ::testing::PrintToString(call);
    const auto index = static_cast<std::size_t>(found - expected_speaks.begin());
    EXPECT_FALSE(seen[index]) << "speech " << index << " was started twice";
    seen[index] = true;
    // Indexes start at 0, so the speech with index 2 needs at least three cancels logged before
    // it.
    EXPECT_GT(cancels, index) << "speech " << index << " started before its cancel had ended";
  }
  EXPECT_EQ(cancels, expected_speaks.size());
  EXPECT_EQ(seen, std::vector<bool>(expected_speaks.size(), true));
}

TEST_F(RecordingSpeechClient, LongTextsReachTheEngineCutTo400Characters) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "\u00e9";
  ASSERT_TRUE(speak(text, std::nullopt, 1.0f));
  const auto recorded = calls(2);
  ASSERT_EQ(recorded.size(), 2u);
  // Record 0 is the cancel, which has ended before the speech starts, and the text is the last
  // argument of record 1. 400 two-byte letters are 800 bytes.
  EXPECT_EQ(recorded[1].back(), text.substr(0, 800));
}

TEST_F(RecordingSpeechClient, BlankTextsStartNothing) {
  EXPECT_TRUE(speak("", std::nullopt, 1.0f));
  // The letter lies beyond the 400-character cut, so what is left to speak is blank.
  EXPECT_TRUE(speak(std::string(400, ' ') + "a", std::nullopt, 1.0f));
  EXPECT_TRUE(speak("\u3000\n", std::nullopt, 1.0f));
  stop_speech();
  // The single record comes from stop_speech: a blank text succeeds without even sending a cancel.
  // Had one of the speaks sent its cancel, that record would stand earlier in the log and break
  // the comparison.
  EXPECT_EQ(calls(1), (std::vector<Call>{cancel_}));
}

TEST_F(RecordingSpeechClient, WithoutWhichThereIsNoEngine) {
  std::filesystem::remove(bin_ / "which");
  const auto result = speak("hello", std::nullopt, 1.0f);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().no_backend);
  EXPECT_FALSE(speak("", std::nullopt, 1.0f)) << "no engine is answered before the text is looked at";
  stop_speech();
  ProbeCache cache;
  EXPECT_FALSE(cache.available());
  // Neither the failed speaks nor stop_speech may have reached the client, although spd-say itself
  // is still in place.
  EXPECT_EQ(calls(0), std::vector<Call>{});
}

TEST_F(RecordingSpeechClient, TheProbeCacheKeepsItsFirstAnswerWhileSpeakSeesChanges) {
  std::filesystem::rename(bin_ / "spd-say", dir_ / "spd-say.away");
  ProbeCache cache;
  EXPECT_FALSE(cache.available());
  EXPECT_FALSE(speak("hello", std::nullopt, 1.0f));
  std::filesystem::rename(dir_ / "spd-say.away", bin_ / "spd-say");
  // The cache still gives its first answer although the client is back, while the speak below
  // looks again and succeeds.
  EXPECT_FALSE(cache.available());
  EXPECT_TRUE(speak("hello", std::nullopt, 1.0f));

  ProbeCache later;
  EXPECT_TRUE(later.available());
  std::filesystem::remove(bin_ / "spd-say");
  EXPECT_TRUE(later.available());
}

TEST_F(RecordingSpeechClient, ANulInTheTextIsAStartError) {
  // The explicit length is needed because a string built from the bare literal would end at the
  // NUL.
  const auto result = speak(std::string("a\0b", 3), std::nullopt, 1.0f);
  ASSERT_FALSE(result);
  // The engine was found, so the failure must be told apart from a missing one and carry an errno
  // value instead.
  EXPECT_FALSE(result.error().no_backend);
  EXPECT_EQ(result.error().start_error, EINVAL);
}

TEST_F(RecordingSpeechClient, FinishedSpeechIsReaped) {
  ASSERT_TRUE(speak("one", std::nullopt, 1.0f));
  ASSERT_EQ(calls(2).size(), 2u);
  // No child of this process may be left as a zombie once the waiter has collected it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Starts out true so that at least one scan is made; each pass then clears it and sets it again
  // if a zombie child turns up.
  bool zombie = true;
  while (zombie && std::chrono::steady_clock::now() < deadline) {
    zombie = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string stat = telmi::testing::read_file(entry.path() / "stat").value_or("");
      // The command name sits in parentheses and may itself contain spaces or parentheses, so the
      // fields are located from the last `)`. In `1234 (spd-say) Z 1200` that is index 13, which
      // puts the state at 15 and the parent's id at 17.
      const auto close = stat.rfind(')');
      // Entries that are not processes, and processes that have just gone, give no usable text
      // here and are passed over.
      if (close == std::string::npos || close + 4 > stat.size()) continue;
      const char state = stat[close + 2];
      const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
      if (state == 'Z' && parent == ::getpid()) zombie = true;
    }
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(zombie);
}

}  // namespace
}  // namespace telmi::tts
