#include "update_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "telmi/regular_file.h"

namespace telmi::update {

namespace {

// Private: the folder must not be writable by others, which the usual 0777 minus a 002 umask
// would make it.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kParentMode = 0777;
constexpr mode_t kFileMode = 0666;

int make_folder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  return errno;
}

int make_folders(const std::string& path) {
  // Parents first, each may already exist; the last one gets the private mode.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    if (int e = make_folder(path.substr(0, slash), kParentMode)) return e;
  }
  return make_folder(path, kFolderMode);
}

telmi::expected<UniqueFd, int> checked_folder(int fd) {
  UniqueFd folder(fd);
  if (!folder) return telmi::unexpected(errno);
  struct stat st {};
  if (::fstat(folder.get(), &st) != 0) return telmi::unexpected(errno);
  if (!S_ISDIR(st.st_mode)) return telmi::unexpected(ENOTDIR);
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return telmi::unexpected(EACCES);
  return folder;
}

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

std::string update_folder_path(const char* tmpdir) {
  std::string path = tmpdir ? tmpdir : "/tmp";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(kFolderName);
}

std::string update_folder_path_now() { return update_folder_path(std::getenv("TMPDIR")); }

std::string installer_path(std::string_view folder, std::string_view name) {
  return std::string(folder) + "/" + std::string(name);
}

FolderAndName split_installer_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

telmi::expected<UniqueFd, int> open_private_folder(const std::string& path, Create create) {
  if (create == Create::MissingFolders) {
    if (int e = make_folders(path)) return telmi::unexpected(e);
  }
  return checked_folder(::open(path.c_str(), kFolderOpenFlags));
}

telmi::expected<UniqueFd, int> open_private_subfolder(int parent_fd, const std::string& name, Create create) {
  if (create == Create::MissingFolders && ::mkdirat(parent_fd, name.c_str(), kFolderMode) != 0 && errno != EEXIST) {
    return telmi::unexpected(errno);
  }
  return checked_folder(::openat(parent_fd, name.c_str(), kFolderOpenFlags));
}

telmi::expected<UniqueFd, int> open_installer_file(int folder_fd, const std::string& name, int flags, mode_t mode) {
  auto fd = telmi::open_regular_file(folder_fd, name.c_str(), flags, mode);
  if (!fd) return telmi::unexpected(fd.error());
  return UniqueFd(*fd);
}

telmi::expected<void, int> create_empty_file(int folder_fd, const std::string& name) {
  auto file = open_installer_file(folder_fd, name, O_WRONLY | O_CREAT | O_TRUNC, kFileMode);
  if (!file) return telmi::unexpected(file.error());
  if (int e = file->close()) return telmi::unexpected(e);
  return {};
}

telmi::expected<UniqueFd, int> open_for_append(int folder_fd, const std::string& name) {
  return open_installer_file(folder_fd, name, O_WRONLY | O_APPEND);
}

telmi::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes) {
  // At most 1 MiB per call: the kernel sizes its page-cache blocks by the write, and blocks of
  // 2 MiB and more must come whole from the free memory, which made a 4 MiB piece take ten
  // times as long to write as four 1 MiB ones.
  constexpr std::size_t kMostPerCall = std::size_t{1} << 20;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), std::min(bytes.size(), kMostPerCall));
    if (n < 0) {
      if (errno == EINTR) continue;
      return telmi::unexpected(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

std::string path_text(std::string_view path) {
  // ICU substitutes maximal ill-formed subparts one by one, as the Unicode standard recommends.
  UErrorCode status = U_ZERO_ERROR;
  int32_t utf16_length = 0;
  const auto length = static_cast<int32_t>(path.size());
  u_strFromUTF8WithSub(nullptr, 0, &utf16_length, path.data(), length, 0xFFFD, nullptr, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(path);
  std::vector<UChar> utf16(static_cast<std::size_t>(utf16_length) + 1);
  status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, path.data(), length, 0xFFFD,
                       nullptr, &status);
  if (U_FAILURE(status)) return std::string(path);
  int32_t utf8_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(nullptr, 0, &utf8_length, utf16.data(), utf16_length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(path);
  std::string out(static_cast<std::size_t>(utf8_length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), utf8_length, &utf8_length, utf16.data(), utf16_length, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return std::string(path);
  return out;
}

}  // namespace telmi::update
