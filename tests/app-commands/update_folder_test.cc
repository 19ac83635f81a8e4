/*
 * Checks the folder that receives update installers, on the real file system inside a scratch
 * directory. The first tests cover how its path is derived, split and turned into displayable
 * text. The fixture tests then open the folder through open_private_folder and use the resulting
 * descriptor to create and append to files by name. Much of it concerns refusals, where the errno
 * value is compared and the files behind a link are checked to be untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "test_files.h"
#include "update_folder.h"

namespace telmi::update {
namespace {

using telmi::testing::read_file;
using telmi::testing::ScratchDir;
using telmi::testing::write_file;

TEST(UpdateFolderPath, ComesFromTheTemporaryDirectory) {
  // An unset directory falls back to /tmp, but an empty one does not: it yields a relative path. A
  // trailing slash is not doubled.
  EXPECT_EQ(update_folder_path(nullptr), "/tmp/telmi-update");
  EXPECT_EQ(update_folder_path(""), "telmi-update");
  EXPECT_EQ(update_folder_path("/var/tmp"), "/var/tmp/telmi-update");
  EXPECT_EQ(update_folder_path("/var/tmp/"), "/var/tmp/telmi-update");
  EXPECT_EQ(update_folder_path("rel"), "rel/telmi-update");
}

TEST(UpdateFolderPath, InstallerPathsSplitBackIntoFolderAndName) {
  EXPECT_EQ(installer_path("telmi-update", "a.deb"), "telmi-update/a.deb");
  const auto parts = split_installer_path("/tmp/x/telmi-update/a.deb");
  EXPECT_EQ(parts.folder, "/tmp/x/telmi-update");
  EXPECT_EQ(parts.name, "a.deb");
}

TEST(PathText, ReplacesEachMaximalIllFormedSequence) {
  EXPECT_EQ(path_text("/tmp/\u0627/telmi-update/a.deb"), "/tmp/\u0627/telmi-update/a.deb");
  EXPECT_EQ(path_text("/t\xffmp"), "/t\uFFFDmp");
  // The three bytes are the start of a four-byte character and become one replacement. 0xC0 can
  // never start a character, so the next case gives two, and a surrogate encoded as ED A0 80 gives
  // three, one for each byte.
  EXPECT_EQ(path_text("/\xF0\x9F\x98/x"), "/\uFFFD/x");
  EXPECT_EQ(path_text("/\xC0\x80/x"), "/\uFFFD\uFFFD/x");
  EXPECT_EQ(path_text("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
}

class UpdateFolder : public ::testing::Test {
 protected:
  ScratchDir dir_;
  // None of these three levels exists at first; a test that needs them makes them itself or asks
  // for Create::MissingFolders.
  std::string folder_ = (dir_ / "tmp" / "nested" / "telmi-update").string();
};

TEST_F(UpdateFolder, IsMadeWithItsParentsAndIsPrivate) {
  auto folder = open_private_folder(folder_, Create::MissingFolders);
  ASSERT_TRUE(folder) << folder.error();
  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  // No access at all for group and others, so the folder must not simply take the default mode of
  // a new directory.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(open_private_folder(folder_, Create::MissingFolders)) << "an existing folder is used";
}

TEST_F(UpdateFolder, MissingFolderIsNotMadeWhenNotAsked) {
  const auto folder = open_private_folder(folder_, Create::Nothing);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ENOENT);
}

TEST_F(UpdateFolder, PlantedLinkIsRefusedAndNothingBehindItIsTouched) {
  std::filesystem::create_directories(dir_ / "tmp" / "nested");
  std::filesystem::create_directory(dir_ / "elsewhere");
  std::filesystem::create_directory_symlink(dir_ / "elsewhere", folder_);
  const auto folder = open_private_folder(folder_, Create::MissingFolders);
  ASSERT_FALSE(folder);
  // The link leads to a real directory, so following it would have succeeded; ENOTDIR shows that
  // the link itself was examined.
  EXPECT_EQ(folder.error(), ENOTDIR);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "elsewhere"));
}

TEST_F(UpdateFolder, FolderThatOthersMayWriteIsRefused) {
  std::filesystem::create_directories(folder_);
  // The modes cover write access for group and others together, for group alone (0720, 0770) and
  // for others alone (0702).
  for (mode_t mode : {mode_t{0777}, mode_t{0720}, mode_t{0702}, mode_t{0770}}) {
    ::chmod(folder_.c_str(), mode);
    const auto folder = open_private_folder(folder_, Create::MissingFolders);
    ASSERT_FALSE(folder) << std::oct << mode;
    EXPECT_EQ(folder.error(), EACCES);
  }
  ::chmod(folder_.c_str(), 0755);
  // Others may read and enter at 0755 but not write, and that is accepted: an existing folder need
  // not be 0700.
  EXPECT_TRUE(open_private_folder(folder_, Create::MissingFolders));
}

TEST_F(UpdateFolder, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  std::filesystem::create_directories(folder_);
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  // Root may open the folder whatever its owner, so the refusal has to come from
  // open_private_folder's own check and not from the kernel's permissions.
  const auto folder = open_private_folder(folder_, Create::MissingFolders);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), EACCES);
}

TEST_F(UpdateFolder, FilesAreEmptiedButLinksInsideAreNotFollowed) {
  auto folder = open_private_folder(folder_, Create::MissingFolders);
  ASSERT_TRUE(folder);
  write_file(std::filesystem::path(folder_) / "a.deb", "old bytes");
  // Creating over an existing file succeeds and drops its old bytes, so a repeated download starts
  // from nothing.
  ASSERT_TRUE(create_empty_file(folder->get(), "a.deb"));
  EXPECT_EQ(read_file(std::filesystem::path(folder_) / "a.deb"), "");

  write_file(dir_ / "victim", "keep me");
  std::filesystem::create_symlink(dir_ / "victim", std::filesystem::path(folder_) / "b.deb");
  const auto created = create_empty_file(folder->get(), "b.deb");
  ASSERT_FALSE(created);
  // ELOOP is what an open that refuses links reports when the last part of the path is one.
  EXPECT_EQ(created.error(), ELOOP);
  EXPECT_FALSE(open_for_append(folder->get(), "b.deb"));
  // The target keeps its content, which shows that neither call emptied it or wrote through the
  // link.
  EXPECT_EQ(read_file(dir_ / "victim"), "keep me");
}

TEST_F(UpdateFolder, AppendNeedsAnExistingFileAndWritesEveryByte) {
  auto folder = open_private_folder(folder_, Create::MissingFolders);
  ASSERT_TRUE(folder);
  const auto missing = open_for_append(folder->get(), "gone.deb");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ENOENT);
  // Opening for append must not create the file as a side effect.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder_) / "gone.deb"));

  ASSERT_TRUE(create_empty_file(folder->get(), "a.deb"));
  // The file is opened anew for each piece, so "abcdef" at the end proves that writing resumes at
  // the end of the file. The empty piece checks that writing zero bytes counts as success.
  for (std::string_view piece : {"abc", "", "def"}) {
    auto file = open_for_append(folder->get(), "a.deb");
    ASSERT_TRUE(file);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
    ASSERT_TRUE(write_all(file->get(), bytes));
  }
  EXPECT_EQ(read_file(std::filesystem::path(folder_) / "a.deb"), "abcdef");
}

}  // namespace
}  // namespace telmi::update
