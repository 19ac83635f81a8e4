/*
 * Bundles the record's store key, the sign-in directory, the lock wait and an HTTP client; the
 * directory defaults to signin_dir().
 */
#include "signin/context.h"

#include "signin/directory.h"
#include "signin/net.h"

namespace signin {

SigninContext make_signin_context() { return make_signin_context(signin_dir()); }

SigninContext make_signin_context(std::filesystem::path dir) {
  SharedRecordKey key = shared_record_key();
  HttpClient client = signin_http_client();
  return SigninContext{std::move(key), std::move(dir), kLockWait, std::move(client)};
}

}  // namespace signin
