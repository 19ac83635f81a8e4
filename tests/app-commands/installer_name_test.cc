#include <gtest/gtest.h>

#include "installer_name.h"

namespace telmi::update {
namespace {

TEST(InstallerFileName, FollowsTheNameRulesInOrder) {
  const std::string long_name = std::string(124, 'a') + ".deb";  // 128 bytes
  const struct {
    std::string filename;
    std::string expected;  // a name, or the failure text
  } cases[] = {
      {"Orlenda-1.2.AppImage", "Orlenda-1.2.AppImage"},
      {"C:\\Users\\me\\Downloads\\setup.exe", "setup.exe"},
      {"/home/me/dl/orlenda_1.0_amd64.deb", "orlenda_1.0_amd64.deb"},
      {"mixed/dirs\\last.msi", "last.msi"},
      {"SETUP.EXE", "SETUP.EXE"},
      {"Orlenda.APPIMAGE", "Orlenda.APPIMAGE"},
      {"my setup (1).exe", "mysetup1.exe"},
      {"\u0627\u0648\u0631\u0644\u0646\u062f\u0627.deb", std::string(kUnsupportedInstallerKind)},
      {"...deb", std::string(kUnsupportedInstallerKind)},
      {"x.deb.", "x.deb"},
      {"..x.deb..", "x.deb"},
      {"dir/", std::string(kBadInstallerName)},
      {"dir\\", std::string(kBadInstallerName)},
      {"", std::string(kBadInstallerName)},
      {"...", std::string(kBadInstallerName)},
      {"\u0627\u0648", std::string(kBadInstallerName)},
      {long_name, long_name},
      {"a" + long_name, std::string(kBadInstallerName)},
      {"\u00e9" + long_name, long_name},  // dropped characters do not count
      {"installer.zip", std::string(kUnsupportedInstallerKind)},
      {"exe", std::string(kUnsupportedInstallerKind)},
      {"a.exe/", std::string(kBadInstallerName)},
  };
  for (const auto& c : cases) {
    const auto name = installer_file_name(c.filename);
    EXPECT_EQ(name ? *name : std::string(name.error()), c.expected) << "filename " << c.filename;
  }
}

TEST(InstallerKind, ComesFromTheSuffixWhateverItsLetterCase) {
  EXPECT_EQ(installer_kind("a.EXE"), InstallerKind::Windows);
  EXPECT_EQ(installer_kind("a.Msi"), InstallerKind::Windows);
  EXPECT_EQ(installer_kind("a.AppImage"), InstallerKind::AppImage);
  EXPECT_EQ(installer_kind("a.DEB"), InstallerKind::Deb);
  EXPECT_EQ(installer_kind(".deb"), InstallerKind::Deb);
  EXPECT_EQ(installer_kind("a.debx"), std::nullopt);
}

}  // namespace
}  // namespace telmi::update
