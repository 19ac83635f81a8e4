// The update folder and the files in it. The folder lies in the shared temporary directory by
// default, where other local users may have made it or planted links; it is used only when it
// is a real directory owned by this user and writable by no one else, and every file in it is
// reached from the folder's descriptor without following a symbolic link.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "telmi/expected.h"
#include "unique_fd.h"

namespace telmi::update {

inline constexpr std::string_view kFolderName = "telmi-update";

// `telmi-update` in the temporary directory given (null: TMPDIR unset, which means "/tmp"); an
// empty directory gives the relative path "telmi-update".
std::string update_folder_path(const char* tmpdir);
// The same for the TMPDIR of this moment.
std::string update_folder_path_now();

// The folder and the file name of an installer path made from the two.
std::string installer_path(std::string_view folder, std::string_view name);
struct FolderAndName {
  std::string folder;
  std::string name;
};
FolderAndName split_installer_path(std::string_view path);

enum class Create { MissingFolders, Nothing };

// Opens the folder (making it and its missing parents first when asked) and checks that it is
// safe to use. Errors are errno values: EACCES for a folder of another user or one that others
// may write, ENOTDIR for anything that is not a real directory, a symbolic link included.
telmi::expected<UniqueFd, int> open_private_folder(const std::string& path, Create create);
// The same for a folder inside an opened one.
telmi::expected<UniqueFd, int> open_private_subfolder(int parent_fd, const std::string& name, Create create);

// Opens a file of the folder with open(2) flags; anything but a regular file is refused (a
// link, a FIFO, a directory, a socket or a device put there by someone else) without ever
// waiting. Errors are errno values.
telmi::expected<UniqueFd, int> open_installer_file(int folder_fd, const std::string& name, int flags, mode_t mode = 0);
// Creates the file or empties it, then closes it; mode 0666 reduced by the umask.
telmi::expected<void, int> create_empty_file(int folder_fd, const std::string& name);
// Opens an existing file for appending.
telmi::expected<UniqueFd, int> open_for_append(int folder_fd, const std::string& name);
// Writes every byte in order, retrying short writes.
telmi::expected<void, int> write_all(int fd, std::span<const std::uint8_t> bytes);

// The path as UTF-8 text: each maximal ill-formed byte sequence becomes U+FFFD.
std::string path_text(std::string_view path);

}  // namespace telmi::update
