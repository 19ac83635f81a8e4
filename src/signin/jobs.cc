/*
 * Runs the blocking sign-in jobs and carries their results back. Mint and adopt share
 * record_under_lock: each supplies a way to obtain a client session, and the helper takes the
 * device lock, runs it and stores the resulting record. Forget leaves its work to sign_out_shared.
 * Failures travel as SigninError values, and each job logs its outcome before returning.
 * run_job_in_background moves such a job to the pool for blocking work.
 */
#include "signin/jobs.h"

#include <optional>
#include <string_view>
#include <utility>

#include "shell/tasks.h"
#include "signin/context.h"
#include "signin/directory.h"
#include "signin/net.h"
#include "signin/record.h"
#include "signin/signin_log.h"
#include "signin/signout.h"
#include "signin/store.h"
#include "signin/text.h"
#include "startup/shared_signin_switch.h"

namespace telmi {
namespace {

using signin::SigninError;
using signin::trim_unicode_white_space;

// The record from a client session, stored under the lock the caller holds.
JobResult store_session(const signin::SigninContext& context, const signin::ClientSession& session) {
  // A session that makes no valid record and a store that refuses the write are both reported as
  // no_vault.
  const auto record = signin::SharedRecord::create(session.user_id, session.refresh_token);
  if (!record) return telmi::unexpected(SigninError::no_vault());
  if (!signin::store_shared_record(context.key, record->to_json())) return telmi::unexpected(SigninError::no_vault());
  return true;
}

// Writes, for example, "mint: shared record written" on success or "mint: bad-token" on failure.
void log_outcome(std::string_view job, std::string_view written, const JobResult& result) {
  std::string line(job);
  line += ": ";
  if (result) {
    line += written;
  } else {
    line += result.error().code();
  }
  signin_log(line);
}

// mint and adopt differ only in what they send first; `session_for` runs under the lock.
template <class SessionFor>
JobResult record_under_lock(signin::SigninContext& context, SessionFor&& session_for) {
  // The lock stays in scope until the return, so obtaining the session and storing the record form
  // one step for everyone who takes the same lock.
  auto lock = signin::acquire_device_lock(context.dir, context.lock_wait);
  if (!lock) return telmi::unexpected(SigninError::busy());
  auto session = session_for(context.client);
  if (!session) return telmi::unexpected(SigninError::from(session.error()));
  return store_session(context, *session);
}

}  // namespace

JobResult mint_shared_record(const std::string& access_token, const std::filesystem::path& directory) {
  auto context = signin::make_signin_context(directory);
  // The lambda is called at once, so that each early return inside it still passes through the log
  // call below.
  JobResult result = [&]() -> JobResult {
    // Trimming serves only this test: a token of nothing but white space fails with bad-token
    // before any lock or request.
    if (trim_unicode_white_space(access_token).empty()) return telmi::unexpected(SigninError::other("bad-token"));
    return record_under_lock(context, [&](signin::HttpClient& client)
                                          -> telmi::expected<signin::ClientSession, signin::NetErrorKind> {
      // The page's token goes to the platform exactly as the page gave it.
      auto ticket = signin::mint_ticket(client, access_token);
      if (!ticket) return telmi::unexpected(ticket.error());
      return signin::client_session(client, *ticket);
    });
  }();
  log_outcome("mint", "shared record written", result);
  return result;
}

JobResult adopt_shared_record(const std::string& ticket, const std::filesystem::path& directory) {
  auto context = signin::make_signin_context(directory);
  JobResult result = [&]() -> JobResult {
    if (trim_unicode_white_space(ticket).empty()) return telmi::unexpected(SigninError::other("bad-ticket"));
    // The ticket is already at hand, so only the second request of the mint path is needed.
    return record_under_lock(context,
                             [&](signin::HttpClient& client) { return signin::client_session(client, ticket); });
  }();
  log_outcome("adopt", "shared record written", result);
  return result;
}

JobResult forget_shared_record(const std::filesystem::path& directory) {
  auto context = signin::make_signin_context(directory);
  JobResult result = signin::sign_out_shared(context);
  if (result) {
    // Success has two meanings here: true removed a record, false found none.
    signin_log(*result ? "forget: record removed" : "forget: no record");
  } else {
    signin_log("forget: " + std::string(result.error().code()));
  }
  return result;
}

void run_job_in_background(std::function<JobResult()> job, std::function<void(JobResult)> done) {
  // An empty optional is turned into the code "worker", so done receives a JobResult in both
  // cases.
  shell::TaskRuntime::get().spawn_blocking<JobResult>(
      std::move(job), [done = std::move(done)](std::optional<JobResult> result) {
        // A job the runtime dropped before it delivered.
        done(result ? std::move(*result) : telmi::unexpected(signin::SigninError::other("worker")));
      });
}

void forget_shared_in_background(std::function<void(JobResult)> done) {
  // With the switch off, done runs on the caller's thread before this function returns, and no job
  // is started.
  if (!shared_signin_enabled()) return done(false);
  run_job_in_background([directory = signin::signin_dir()] { return forget_shared_record(directory); },
                        std::move(done));
}

}  // namespace telmi
