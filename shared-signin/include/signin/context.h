// What every shared sign-in operation works with, built afresh for each operation.
#pragma once

#include <chrono>
#include <filesystem>

#include "signin/http_client.h"
#include "signin/record.h"

namespace signin {

inline constexpr std::chrono::milliseconds kLockWait{3000};

struct SigninContext {
  SharedRecordKey key;
  std::filesystem::path dir;
  std::chrono::milliseconds lock_wait;
  HttpClient client;
};

// The sign-in directory, the record's key and a new sign-in client (in that order), and the
// lock wait of 3 s.
SigninContext make_signin_context();
// The same on a directory the caller names.
SigninContext make_signin_context(std::filesystem::path dir);

}  // namespace signin
