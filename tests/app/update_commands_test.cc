// The three update commands as the page calls them, in the orders that their states allow and
// forbid, on the real slot and a real update folder; the file is changed behind their backs
// between calls where that is the point.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "command_calls.h"
#include "installer_signature.h"
#include "read_file.h"
#include "scoped_env.h"
#include "scratch_dir.h"
#include "update/update_commands.h"

namespace telmi {
namespace {

using shell::Json;
using testing::err;
using testing::ok;
using testing::shown;

const Json kNoEvent;  // a call that sends no progress event

struct Step {
  const char* command;  // the name of an update command, or a change made to the file
  const char* body = "{}";
  shell::ipc::Answer answer = ok();
  Json event = kNoEvent;  // the progress event the call sends
};

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("TMPDIR", dir_.path().string());
    calls_.app().listen_native("telmi://update-progress", [this](const Json& payload) { events_.push_back(payload); });
  }

  std::filesystem::path file(const char* name) const { return dir_ / "telmi-update" / name; }
  Json path(const char* name) const { return file(name).string(); }

  // The changes made to the installer "a.deb" from outside between two calls.
  std::map<std::string, std::function<void()>> changes() {
    return {
        {"remove a.deb", [this] { std::filesystem::remove(file("a.deb")); }},
        {"replace a.deb", [this] {
           testing::write_file(dir_ / "new.deb", "xyz12");
           std::filesystem::rename(dir_ / "new.deb", file("a.deb"));
         }},
        {"grow a.deb", [this] {
           const auto bytes = testing::read_file(file("a.deb")).value_or("");
           testing::write_file(file("a.deb"), bytes + "!");
         }},
    };
  }

  void run(const std::vector<Step>& steps) {
    const auto change = changes();
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.command) + " " + step.body);
      if (auto found = change.find(step.command); found != change.end()) {
        found->second();
        continue;
      }
      events_.clear();
      EXPECT_EQ(shown(calls_.call(step.command, step.body)), shown(step.answer));
      EXPECT_EQ(events_, step.event.is_null() ? std::vector<Json>{} : std::vector<Json>{step.event});
    }
  }

  static Json progress(std::uint64_t received, std::uint64_t total, int percent) {
    return {{"received", received}, {"total", total}, {"percent", percent}};
  }

  testing::ScratchDir dir_;
  testing::ScopedEnv env_;
  testing::CommandCalls calls_;
  std::vector<Json> events_;
};

constexpr const char* kBegin = "telmi_update_begin";
constexpr const char* kChunk = "telmi_update_chunk";
constexpr const char* kInstall = "telmi_update_install";
constexpr const char* kAbc = R"({"data": "YWJj"})";  // "abc"
constexpr const char* kDe = R"({"data": "ZGU="})";   // "de"

TEST_F(UpdateCommands, ChunkAndInstallBeforeAnyBeginChangeNothing) {
  run({{kChunk, kAbc, err("no download in progress")},
       {kChunk, R"({"data": "-"})", err("bad base64")},
       {kChunk, R"({"data": ""})", err("no download in progress")},
       {kChunk, "{}",
        err("invalid args `data` for command `telmi_update_chunk`: "
            "command telmi_update_chunk missing required key data")},
       {kChunk, R"({"data": 5})",
        err("invalid args `data` for command `telmi_update_chunk`: invalid type: integer `5`, expected a string")},
       {kInstall, "{}", err("no download in progress")}});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "telmi-update"));
}

TEST_F(UpdateCommands, ASecondBeginRestartsTheCount) {
  // The same name: the file is emptied and the later pieces go to the emptied file.
  run({{kBegin, R"({"filename": "a.deb", "total": 5})", ok(path("a.deb"))},
       {kChunk, kAbc, ok(3), progress(3, 5, 60)},
       {kBegin, R"({"filename": "a.deb"})", ok(path("a.deb"))},
       {kChunk, kDe, ok(2), progress(2, 0, -1)}});
  EXPECT_EQ(testing::read_file(file("a.deb")), "de");

  // Another name: the earlier file stays as it was.
  run({{kChunk, kAbc, ok(5), progress(5, 0, -1)},
       {kBegin, R"({"filename": "b.deb", "total": 2})", ok(path("b.deb"))},
       {kChunk, kDe, ok(2), progress(2, 2, 100)}});
  EXPECT_EQ(testing::read_file(file("a.deb")), "deabc");
  EXPECT_EQ(testing::read_file(file("b.deb")), "de");
}

TEST_F(UpdateCommands, AnEmptyPieceIsAPieceOfNoBytes) {
  run({{kBegin, R"({"filename": "a.deb", "total": 4})", ok(path("a.deb"))},
       {kChunk, R"({"data": ""})", ok(0), progress(0, 4, 0)},
       {kChunk, kAbc, ok(3), progress(3, 4, 75)},
       {kChunk, R"({"data": " \r\n\t"})", ok(3), progress(3, 4, 75)},
       {kChunk, R"({"data": "="})", ok(3), progress(3, 4, 75)}});
  EXPECT_EQ(testing::read_file(file("a.deb")), "abc");
}

TEST_F(UpdateCommands, TheFileChangedBetweenTwoPieces) {
  // Removed: the next piece fails with the system's text and the count stays.
  run({{kBegin, R"({"filename": "a.deb"})", ok(path("a.deb"))},
       {kChunk, kAbc, ok(3), progress(3, 0, -1)},
       {"remove a.deb"},
       {kChunk, kDe, err("No such file or directory (os error 2)")},
       {kInstall, "{}", err("incomplete download")}});
  EXPECT_FALSE(std::filesystem::exists(file("a.deb")));

  // Replaced: the pieces go on at the end of the file that now has the name, which then no
  // longer holds what was counted.
  run({{kBegin, R"({"filename": "a.deb"})", ok(path("a.deb"))},
       {kChunk, kAbc, ok(3), progress(3, 0, -1)},
       {"replace a.deb"},
       {kChunk, kDe, ok(5), progress(5, 0, -1)},
       {kInstall, "{}", err("incomplete download")}});
  EXPECT_EQ(testing::read_file(file("a.deb")), "xyz12de");
}

TEST_F(UpdateCommands, InstallComparesTheFileTheCountAndTheAnnouncedSize) {
  run({{kBegin, R"({"filename": "a.deb", "total": 3})", ok(path("a.deb"))},
       {kInstall, "{}", err("incomplete download")},  // nothing received: an empty file
       {kChunk, kAbc, ok(3), progress(3, 3, 100)},
       {"grow a.deb"},
       {kInstall, "{}", err("incomplete download")}});

  run({{kBegin, R"({"filename": "a.deb", "total": 2})", ok(path("a.deb"))},
       {kChunk, kAbc, ok(3), progress(3, 2, 100)},
       {kInstall, "{}", err("size mismatch")}});

  // A total of 0, given or not, announces nothing: the sizes agree and the signature decides.
  for (const char* begin : {R"({"filename": "a.deb", "total": 0})", R"({"filename": "a.deb", "total": null})"}) {
    run({{kBegin, begin, ok(path("a.deb"))},
         {kChunk, kAbc, ok(3), progress(3, 0, -1)},
         {kChunk, kDe, ok(5), progress(5, 0, -1)},
         {kInstall, "{}", err(update::kSignatureMissing)}});
  }
}

// The publisher's key is read only once the file has passed its size checks.
TEST_F(UpdateCommands, SizeChecksComeBeforeThePublishersKey) {
  const auto install_with_a_key_that_does_not_load = [this] {
    return calls_.call_body(kInstall, Json::object(), [](shell::Request& request, const shell::App& app) {
      update::install_update(request, app, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----");
    });
  };
  run({{kBegin, R"({"filename": "a.deb"})", ok(path("a.deb"))}, {kChunk, kAbc, ok(3), progress(3, 0, -1)},
       {"grow a.deb"}});
  EXPECT_EQ(shown(install_with_a_key_that_does_not_load()), "err incomplete download");
  run({{kBegin, R"({"filename": "a.deb", "total": 2})", ok(path("a.deb"))},
       {kChunk, kAbc, ok(3), progress(3, 2, 100)}});
  EXPECT_EQ(shown(install_with_a_key_that_does_not_load()), "err size mismatch");
  run({{kBegin, R"({"filename": "a.deb"})", ok(path("a.deb"))}, {kChunk, kAbc, ok(3), progress(3, 0, -1)}});
  EXPECT_EQ(shown(install_with_a_key_that_does_not_load()), shown(err(update::kSignatureInvalid)));
}

}  // namespace
}  // namespace telmi
