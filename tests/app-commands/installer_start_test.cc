#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include "installer_launch.h"
#include "odd_files.h"
#include "signing.h"
#include "telmi/update_publisher_key.h"
#include "test_files.h"
#include "update_folder.h"

namespace telmi::update {
namespace {

using telmi::testing::read_file;
using telmi::testing::ScopedEnv;
using telmi::testing::signed_installer;
using telmi::testing::wait_for_file;
using telmi::testing::write_file;

TEST(InstallerProcess, StartsEachKindAsItsPlatformExpects) {
  using Argv = std::vector<std::string>;
  EXPECT_EQ(installer_process(InstallerKind::Windows, "f/a.EXE").argv, (Argv{"f/a.EXE", "/S", "/UPDATE", "/R"}));
  EXPECT_EQ(installer_process(InstallerKind::AppImage, "f/a.AppImage").argv, (Argv{"f/a.AppImage"}));
  EXPECT_EQ(installer_process(InstallerKind::Deb, "f/a.deb").argv, (Argv{"xdg-open", "f/a.deb"}));
  EXPECT_EQ(installer_process(InstallerKind::Deb, "f/a.deb").output, OutputStreams::NullDevice);
}

class InstallerStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(key_);
    ASSERT_TRUE(open_private_folder(folder_, Create::MissingFolders));
  }

  std::string receive(const std::string& name, const std::string& bytes) {
    write_file(std::filesystem::path(folder_) / name, bytes);
    return installer_path(folder_, name);
  }

  std::string failure(const std::string& path, std::uint64_t total, std::uint64_t received) {
    const auto result = check_and_start_installer(path, total, received, key_pem_);
    if (result) return "started " + *result;
    if (result.error().kind == InstallFailure::Kind::Text) return std::string(result.error().text);
    return (result.error().kind == InstallFailure::Kind::StartError ? "start error " : "os error ") +
           std::to_string(result.error().os_error);
  }

  telmi::testing::ScratchDir dir_;
  std::string folder_ = (dir_ / "telmi-update").string();
  std::filesystem::path marker_ = dir_ / "installer-ran";
  std::string script_ = "#!/bin/sh\necho \"$#\" > '" + marker_.string() + "'\n";
  Pkey key_ = telmi::testing::make_ed25519_key();
  std::string key_pem_ = telmi::testing::public_key_pem(key_.get());
};

TEST_F(InstallerStart, StartsACheckedCopyHoldingExactlyTheSignedBytes) {
  const std::string file = signed_installer(script_, key_.get());
  const std::string path = receive("Tool.AppImage", file);
  const auto started = check_and_start_installer(path, file.size(), file.size(), key_pem_);
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, folder_ + "/verified/Tool.AppImage");
  ASSERT_TRUE(wait_for_file(marker_));
  EXPECT_EQ(read_file(marker_), "0\n");
  EXPECT_EQ(read_file(*started), script_);
  struct stat st {};
  ASSERT_EQ(::stat(started->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(read_file(path), file) << "the received file stays as it was";

  // Installing again replaces the copy and starts it again.
  std::filesystem::remove(marker_);
  ASSERT_TRUE(check_and_start_installer(path, 0, file.size(), key_pem_));
  EXPECT_TRUE(wait_for_file(marker_));
}

TEST_F(InstallerStart, ChecksInTheirOrder) {
  const std::string file = signed_installer(script_, key_.get());
  const std::string path = receive("a.AppImage", file);
  const std::uint64_t size = file.size();
  EXPECT_EQ(failure(path, 0, size - 1), kIncompleteDownload);
  EXPECT_EQ(failure(path, size + 1, size - 1), kIncompleteDownload) << "the size comes before the announced total";
  EXPECT_EQ(failure(path, size - 1, size), kSizeMismatch);
  EXPECT_EQ(failure(installer_path(folder_, "missing.AppImage"), 0, 0), kIncompleteDownload);
  EXPECT_EQ(failure(receive("empty.AppImage", ""), 0, 0), kIncompleteDownload);
  std::string tampered = file;
  tampered[12] ^= 0x20;
  EXPECT_EQ(failure(receive("t.AppImage", tampered), 0, size), kSignatureInvalid);
  EXPECT_EQ(failure(receive("u.AppImage", script_), 0, script_.size()), kSignatureMissing);
  EXPECT_FALSE(std::filesystem::exists(marker_)) << "nothing was started";
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_) / "verified" / "t.AppImage"));
}

TEST_F(InstallerStart, ALinkInTheFolderIsNotFollowed) {
  const std::string file = signed_installer(script_, key_.get());
  write_file(dir_ / "outside.AppImage", file);
  std::filesystem::create_symlink(dir_ / "outside.AppImage", std::filesystem::path(folder_) / "l.AppImage");
  EXPECT_EQ(failure(installer_path(folder_, "l.AppImage"), 0, file.size()), kIncompleteDownload);
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

// Someone else's file in place of the installer, before the begin or between the last piece
// and the install: every open of it answers at once, and none follows the link.
TEST_F(InstallerStart, FilesThatAreNotRegularAreRefusedAtOnce) {
  using telmi::testing::OddFile;
  struct Case {
    OddFile kind;
    int create_or_append_error;
  };
  const Case cases[] = {
      {OddFile::Fifo, ENXIO},
      {OddFile::Directory, EISDIR},
      {OddFile::Socket, ENXIO},
      {OddFile::DanglingLink, ELOOP},
  };
  auto folder = open_private_folder(folder_, Create::Nothing);
  ASSERT_TRUE(folder);
  for (const Case& c : cases) {
    const std::string name = "odd-" + std::to_string(static_cast<int>(c.kind)) + ".deb";
    const std::filesystem::path planted = std::filesystem::path(folder_) / name;
    SCOPED_TRACE(std::string(telmi::testing::name_of(c.kind)));
    telmi::testing::plant_odd_file(planted, c.kind);
    const std::filesystem::path fifo = c.kind == OddFile::Fifo ? planted : std::filesystem::path();
    const auto within_a_second = [&fifo](const std::function<void()>& call) {
      return telmi::testing::returns_within(std::chrono::seconds(1), call, fifo);
    };

    telmi::expected<void, int> created;
    EXPECT_TRUE(within_a_second([&] { created = create_empty_file(folder->get(), name); })) << "begin";
    EXPECT_EQ(created ? 0 : created.error(), c.create_or_append_error);

    telmi::expected<UniqueFd, int> appended = telmi::unexpected(0);
    EXPECT_TRUE(within_a_second([&] { appended = open_for_append(folder->get(), name); })) << "chunk";
    EXPECT_EQ(appended ? 0 : appended.error(), c.create_or_append_error);

    std::string installed;
    EXPECT_TRUE(within_a_second([&] { installed = failure(installer_path(folder_, name), 0, 5); })) << "install";
    EXPECT_EQ(installed, kIncompleteDownload);
    EXPECT_FALSE(std::filesystem::exists(planted.string() + ".missing")) << "nothing is made behind a link";
  }
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(InstallerStart, StartErrorsAreReportedAndNothingRuns) {
  const std::string deb = signed_installer("not really a package", key_.get());
  {
    const std::string bin = (dir_ / "empty-bin").string();
    std::filesystem::create_directory(bin);
    ScopedEnv path("PATH", bin.c_str());
    EXPECT_EQ(failure(receive("p.deb", deb), 0, deb.size()), "start error " + std::to_string(ENOENT));
  }
  // An .exe is not executable here: its copy keeps the ordinary file mode.
  const std::string exe = signed_installer(script_, key_.get());
  EXPECT_EQ(failure(receive("SETUP.EXE", exe), 0, exe.size()), "start error " + std::to_string(EACCES));
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(InstallerStart, DebsGoToXdgOpenWithTheCheckedCopy) {
  const std::string bin = (dir_ / "bin").string();
  std::filesystem::create_directory(bin);
  telmi::testing::write_script(std::filesystem::path(bin) / "xdg-open", "printf '%s' \"$1\" > '" + marker_.string() + "'\n");
  ScopedEnv path("PATH", bin.c_str());
  const std::string deb = signed_installer("package bytes", key_.get());
  ASSERT_TRUE(check_and_start_installer(receive("o.DEB", deb), 0, deb.size(), key_pem_));
  ASSERT_TRUE(wait_for_file(marker_));
  EXPECT_EQ(read_file(marker_), folder_ + "/verified/o.DEB");
  EXPECT_EQ(read_file(folder_ + "/verified/o.DEB"), "package bytes");
}

#ifdef TELMI_SIGN_INSTALLER_TOOL
// The publisher's tool and the build's key: what the tool signs, this build starts.
TEST_F(InstallerStart, ThePublishersToolSignsWhatThisBuildStarts) {
  write_file(dir_ / "plain.AppImage", script_);
  const std::string signed_path = (std::filesystem::path(folder_) / "Signed.AppImage").string();
  const auto tool = run_to_end({{TELMI_SIGN_INSTALLER_TOOL, TELMI_TEST_PUBLISHER_PRIVATE_KEY,
                                 (dir_ / "plain.AppImage").string(), signed_path}});
  ASSERT_TRUE(tool && tool->succeeded());
  const auto size = std::filesystem::file_size(signed_path);
  ASSERT_TRUE(check_and_start_installer(signed_path, size, size, settings::kUpdatePublisherKeyPem));
  EXPECT_TRUE(wait_for_file(marker_));
}
#endif

}  // namespace
}  // namespace telmi::update
