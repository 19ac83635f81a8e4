// Files that are not what a path is expected to hold, planted by a test where the code under
// test expects a regular file, and a bound on how long that code may take to answer.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace telmi::testing {

enum class OddFile { Fifo, Directory, Socket, DanglingLink };
inline constexpr std::array kOddFiles = {OddFile::Fifo, OddFile::Directory, OddFile::Socket, OddFile::DanglingLink};

std::string_view name_of(OddFile kind);

// Makes a file of that kind at the path (the socket is bound and closed again, so nobody
// listens; the link leads to a missing file); throws when it cannot.
void plant_odd_file(const std::filesystem::path& path, OddFile kind);

// Runs the call on a thread of its own and tells whether it returned within the limit. A call
// that did not is a call stuck in opening the FIFO at `fifo` (when there is one): its other end
// is then opened so that the call can come back and the test can report it instead of hanging.
bool returns_within(std::chrono::milliseconds limit, const std::function<void()>& call,
                    const std::filesystem::path& fifo);

}  // namespace telmi::testing
