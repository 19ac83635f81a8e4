// The blocking work behind the sign-in commands. Each job builds its own context, takes the
// device lock where it changes the record, logs its one line and never ends the process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "signin/error.h"
#include "telmi/expected.h"

namespace telmi {

// A yes/no success, or the failure whose code the page receives.
using JobResult = telmi::expected<bool, signin::SigninError>;

// Stores the page's own sign-in as the shared record: the access token buys a ticket, the
// ticket a client session whose user id and refresh token make the record. Success is yes.
JobResult mint_shared_record(const std::string& access_token, const std::filesystem::path& directory);
// Stores a sign-in handed over as a ticket. Success is yes.
JobResult adopt_shared_record(const std::string& ticket, const std::filesystem::path& directory);
// Signs out everywhere; yes when a record was removed.
JobResult forget_shared_record(const std::filesystem::path& directory);

// Runs the job on the pool for blocking work and calls done with its result on a runtime worker
// ("worker" when the runtime dropped the job before it delivered).
void run_job_in_background(std::function<JobResult()> job, std::function<void(JobResult)> done);

// Runs the forget job on the pool for blocking work (none while shared sign-in is off, which
// gives no) and calls done with its result on a runtime worker.
void forget_shared_in_background(std::function<void(JobResult)> done);

}  // namespace telmi
