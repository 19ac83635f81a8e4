// The start-up hand-off, timed whole, beside the same two platform requests made alone.
//
//   signin-handoff-bench RUNS
//
// Needs a stored shared record whose refresh token the platform accepts; every hand-off rotates
// it, and the requests-only round stores its rotation too, so the chain stays valid. Prints one
// JSON object: handoff_ms, requests_ms, keyring_read_ms and keyring_write_ms, one entry per run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/signin_hooks.h"
#include "signin/net.h"
#include "signin/record.h"
#include "signin/store.h"
#include "telmi/build_settings.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "signin-handoff-bench: %s\n", what);
  std::exit(1);
}

struct Alone {
  double requests_ms;
  double keyring_read_ms;
  double keyring_write_ms;
};

// A fresh client, the refresh and the ticket request: what the platform's answers cost; and
// the credential store's read and write on their own.
Alone requests_alone(const signin::SharedRecordKey& key) {
  const auto read_start = Clock::now();
  const auto stored = signin::read_shared_record(key);
  const double read_ms = ms_since(read_start);
  if (!stored || !stored->has_value()) fail("no stored record");
  const auto t0 = Clock::now();
  signin::HttpClient client = signin::signin_http_client();
  const auto tokens = signin::refresh_session(client, (*stored)->refresh_token());
  if (!tokens) fail("the refresh failed");
  const auto ticket = signin::mint_ticket(client, tokens->access_token);
  const double took = ms_since(t0);
  if (!ticket) fail("the ticket request failed");
  const auto rotated = signin::SharedRecord::create((*stored)->user_id(), tokens->refresh_token);
  if (!rotated) fail("the rotated token is not acceptable");
  const auto write_start = Clock::now();
  if (!signin::store_shared_record(key, rotated->to_json())) fail("storing the rotation failed");
  return Alone{took, read_ms, ms_since(write_start)};
}

std::string json_list(const std::vector<double>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(values[i]);
  }
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::string start(telmi::settings::kBuiltinStartAddress);
  const std::string handoff_prefix = std::string(telmi::settings::kPlatformOrigin) + "/api/sso/session?";
  const signin::SharedRecordKey key = signin::shared_record_key();
  std::vector<double> handoff, requests, keyring_read, keyring_write;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    const std::string address = telmi::start_handoff(start);
    handoff.push_back(ms_since(t0));
    if (address.rfind(handoff_prefix, 0) != 0) fail("the hand-off did not succeed");
    const Alone alone = requests_alone(key);
    requests.push_back(alone.requests_ms);
    keyring_read.push_back(alone.keyring_read_ms);
    keyring_write.push_back(alone.keyring_write_ms);
  }
  std::printf("{\"handoff_ms\":%s,\"requests_ms\":%s,\"keyring_read_ms\":%s,\"keyring_write_ms\":%s}\n",
              json_list(handoff).c_str(), json_list(requests).c_str(), json_list(keyring_read).c_str(),
              json_list(keyring_write).c_str());
  return 0;
}
