#include "installer_launch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "installer_signature.h"
#include "update_folder.h"

namespace telmi::update {

namespace {

using Failure = InstallFailure;

telmi::unexpected<Failure> text_failure(std::string_view text) { return telmi::unexpected(Failure{Failure::Kind::Text, text}); }
telmi::unexpected<Failure> os_failure(int e) { return telmi::unexpected(Failure{Failure::Kind::OsError, {}, e}); }

constexpr mode_t kInstallerMode = 0666;
constexpr mode_t kExecutableMode = 0755;

}  // namespace

ProcessSpec installer_process(InstallerKind kind, const std::string& path) {
  switch (kind) {
    case InstallerKind::Windows:
      return {{path, "/S", "/UPDATE", "/R"}, OutputStreams::NullDevice};
    case InstallerKind::AppImage:
      return {{path}, OutputStreams::NullDevice};
    case InstallerKind::Deb:
      return {{"xdg-open", path}, OutputStreams::NullDevice};
  }
  return {{path}, OutputStreams::NullDevice};
}

telmi::expected<std::string, InstallFailure> check_and_start_installer(const std::string& path, std::uint64_t total,
                                                                       std::uint64_t received,
                                                                       std::string_view publisher_key_pem) {
  const auto [folder_path, name] = split_installer_path(path);
  auto folder = open_private_folder(folder_path, Create::Nothing);
  if (!folder) {
    // A folder that has become unsafe is refused as such; a missing one means no download.
    if (folder.error() == EACCES) return os_failure(folder.error());
    return text_failure(kIncompleteDownload);
  }
  // Links are not followed: the update folder holds only files this application made.
  auto received_file = open_installer_file(folder->get(), name, O_RDONLY);
  struct stat st {};
  if (!received_file || ::fstat(received_file->get(), &st) != 0 || st.st_size == 0 ||
      static_cast<std::uint64_t>(st.st_size) != received) {
    return text_failure(kIncompleteDownload);
  }
  if (total != 0 && total != received) return text_failure(kSizeMismatch);
  // A key that does not load verifies nothing: every installer then fails the signature check.
  const auto publisher_key = load_public_key(publisher_key_pem);
  if (!publisher_key) return text_failure(kSignatureInvalid);

  const std::string verified_name(kVerifiedFolder);
  auto verified = open_private_subfolder(folder->get(), verified_name, Create::MissingFolders);
  if (!verified) return os_failure(verified.error());
  // A fresh file, so that what is started is exactly what this call has written and checked.
  if (::unlinkat(verified->get(), name.c_str(), 0) != 0 && errno != ENOENT) return os_failure(errno);
  UniqueFd copy(::openat(verified->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         kInstallerMode));
  if (!copy) return os_failure(errno);

  auto checked = copy_verified_installer(received_file->get(), received, copy.get(), publisher_key->get());
  if (!checked) {
    copy.reset();
    ::unlinkat(verified->get(), name.c_str(), 0);
    if (!checked.error().text.empty()) return text_failure(checked.error().text);
    return os_failure(checked.error().os_error);
  }

  const InstallerKind kind = installer_kind(name).value_or(InstallerKind::Deb);
  if (kind == InstallerKind::AppImage) {
    struct stat copy_st {};
    if (::fstat(copy.get(), &copy_st) == 0) (void)::fchmod(copy.get(), kExecutableMode);
  }
  // Closed before the start: an executable still open for writing cannot be run.
  if (int e = copy.close()) return os_failure(e);

  const std::string started = installer_path(installer_path(folder_path, kVerifiedFolder), name);
  auto process = start_detached(installer_process(kind, started));
  if (!process) return telmi::unexpected(Failure{Failure::Kind::StartError, {}, process.error()});
  return started;
}

}  // namespace telmi::update
