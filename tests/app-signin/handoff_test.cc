/*
 * Drives telmi::run_handoff against scripted steps, so the sign-in handoff is tested without a
 * network, a lock or a credential store. FakeSteps answers from its fields and logs the calls in
 * order; a test sets the fields, runs the handoff and compares both the result and the complete
 * log. One test follows the successful path, a table covers the ways to fail, and the last two
 * check the remembered sign-out marker and the words for failures.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "signin/handoff.h"
#include "signin/last_seen.h"
#include "signin/record.h"

namespace {

using signin::NetErrorKind;
using telmi::HandoffFailure;

constexpr const char* kStart = "https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14";
constexpr const char* kStoredToken = "rt-stored-token-0123456789";
constexpr const char* kRotatedToken = "rt-rotated-token-0123456789";

// Plays the outside world from a script and writes down every step it was asked for.
struct FakeSteps final : telmi::HandoffSteps {
  // The defaults describe a run in which everything succeeds, so a test changes only the step it
  // wants to fail.
  std::int64_t marker = 1000;
  bool lock_taken = true;
  bool store_read_fails = false;
  bool has_record = true;
  telmi::expected<signin::SessionTokens, NetErrorKind> refresh_answer =
      signin::SessionTokens{"at-new-access", kRotatedToken};
  bool store_ok = true;
  telmi::expected<std::string, NetErrorKind> ticket_answer = std::string("tk-ticket-0123456789");

  // Calls in the order they arrive. Entries for refresh and ticket include the token passed in, so
  // a comparison also proves which token was used.
  std::vector<std::string> trace;
  std::string stored_json;

  std::int64_t read_signed_out_at() override {
    trace.push_back("marker");
    return marker;
  }
  bool lock() override {
    trace.push_back("lock");
    return lock_taken;
  }
  void unlock() override { trace.push_back("unlock"); }
  telmi::expected<std::optional<signin::SharedRecord>, signin::StoreError> read_record() override {
    trace.push_back("read");
    // Three answers are possible: an error when the store cannot be read, an empty optional when
    // it holds no record, and otherwise a record with the stored token.
    if (store_read_fails) return telmi::unexpected(signin::StoreError{"the store is locked"});
    if (!has_record) return std::optional<signin::SharedRecord>{};
    return signin::SharedRecord::create("user-1", kStoredToken);
  }
  telmi::expected<signin::SessionTokens, NetErrorKind> refresh(std::string_view token) override {
    trace.push_back("refresh " + std::string(token));
    return refresh_answer;
  }
  bool store(std::string_view json) override {
    trace.push_back("store");
    // Kept even when store_ok is false, because the attempt itself is what gets recorded.
    stored_json = json;
    return store_ok;
  }
  void delete_record() override { trace.push_back("delete"); }
  telmi::expected<std::string, NetErrorKind> mint_ticket(std::string_view access) override {
    trace.push_back("ticket " + std::string(access));
    return ticket_answer;
  }
};

using Trace = std::vector<std::string>;

TEST(Handoff, RotatesStoresAndHandsTheTicketOverUnderTheLock) {
  FakeSteps steps;
  const auto address = telmi::run_handoff(steps, kStart);
  ASSERT_TRUE(address.has_value());
  // The `next` value is the path and query of kStart without its origin, percent-encoded so that
  // its own `?`, `=` and `&` do not split the outer query: `?sv=1` would become `%3Fsv%3D1`.
  EXPECT_EQ(*address,
            "https://app.telmi.test/api/sso/session?ticket=tk-ticket-0123456789"
            "&next=%2Fapp%2Fmarovi%3Fstandalone%3D1%26sv%3D1.0.0.14");
  // The rotated token is stored before the ticket is requested, and the lock is held until both
  // are done. The refresh uses the stored token, the ticket request the new access token.
  EXPECT_EQ(steps.trace, (Trace{"marker", "lock", "read", std::string("refresh ") + kStoredToken, "store",
                                "ticket at-new-access", "unlock"}));
  const auto stored = signin::parse_shared_record(steps.stored_json);
  ASSERT_TRUE(stored.has_value());
  // The user id is carried over from the record that was read, since the refresh answer holds
  // nothing but tokens.
  EXPECT_EQ(stored->user_id(), "user-1");
  EXPECT_EQ(stored->refresh_token(), kRotatedToken);
}

struct OutcomeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*arrange)(FakeSteps&);
  HandoffFailure failure;
  Trace trace;  // after "marker", "lock"
};

// Test names carry the case's name rather than its bytes.
void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

class HandoffOutcomes : public testing::TestWithParam<OutcomeCase> {};

TEST_P(HandoffOutcomes, FailWithTheirWordAndLeaveTheRecordAsTheyShould) {
  FakeSteps steps;
  GetParam().arrange(steps);
  const auto address = telmi::run_handoff(steps, kStart);
  ASSERT_FALSE(address.has_value());
  EXPECT_EQ(address.error(), GetParam().failure);
  // These two steps come first in every row, which also fixes that the marker is read before the
  // lock is tried, even if the lock is then not taken.
  Trace expected{"marker", "lock"};
  expected.insert(expected.end(), GetParam().trace.begin(), GetParam().trace.end());
  EXPECT_EQ(steps.trace, expected);
}

const std::string kRefresh = std::string("refresh ") + kStoredToken;

// Rules the rows keep: once the lock is taken, the trace ends with "unlock", and without it
// nothing further is called. The record is deleted only when the server answers Refused, to the
// refresh or to the ticket request; an unavailable server or a bad reply leaves it in place and
// counts as Offline. An unusable rotated token is caught before "store" and reported as NoVault,
// like a failing store. When the ticket request fails, the rotated token has already been stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, HandoffOutcomes,
    testing::Values(
        OutcomeCase{"lock_not_taken", [](FakeSteps& s) { s.lock_taken = false; }, HandoffFailure::Busy, {}},
        OutcomeCase{"store_read_error", [](FakeSteps& s) { s.store_read_fails = true; }, HandoffFailure::NoVault,
                    {"read", "unlock"}},
        OutcomeCase{"no_record", [](FakeSteps& s) { s.has_record = false; }, HandoffFailure::NoRecord,
                    {"read", "unlock"}},
        OutcomeCase{"refresh_refused",
                    [](FakeSteps& s) { s.refresh_answer = telmi::unexpected(NetErrorKind::Refused); },
                    HandoffFailure::Refused, {"read", kRefresh, "delete", "unlock"}},
        OutcomeCase{"refresh_unavailable",
                    [](FakeSteps& s) { s.refresh_answer = telmi::unexpected(NetErrorKind::Unavailable); },
                    HandoffFailure::Offline, {"read", kRefresh, "unlock"}},
        OutcomeCase{"refresh_bad_reply",
                    [](FakeSteps& s) { s.refresh_answer = telmi::unexpected(NetErrorKind::BadReply); },
                    HandoffFailure::Offline, {"read", kRefresh, "unlock"}},
        OutcomeCase{"rotated_token_too_short",
                    [](FakeSteps& s) { s.refresh_answer = signin::SessionTokens{"at-new-access", "rt-short"}; },
                    HandoffFailure::NoVault, {"read", kRefresh, "unlock"}},
        OutcomeCase{"rotated_token_outside_the_charset",
                    [](FakeSteps& s) {
                      // This token has 26 characters, as many as the accepted kStoredToken, so its
                      // spaces and not its length must be what rules it out.
                      s.refresh_answer = signin::SessionTokens{"at-new-access", "rt-with a space-0123456789"};
                    },
                    HandoffFailure::NoVault, {"read", kRefresh, "unlock"}},
        OutcomeCase{"store_fails", [](FakeSteps& s) { s.store_ok = false; }, HandoffFailure::NoVault,
                    {"read", kRefresh, "store", "unlock"}},
        OutcomeCase{"ticket_refused",
                    [](FakeSteps& s) { s.ticket_answer = telmi::unexpected(NetErrorKind::Refused); },
                    HandoffFailure::Refused, {"read", kRefresh, "store", "ticket at-new-access", "delete", "unlock"}},
        OutcomeCase{"ticket_bad_reply",
                    [](FakeSteps& s) { s.ticket_answer = telmi::unexpected(NetErrorKind::BadReply); },
                    HandoffFailure::Offline, {"read", kRefresh, "store", "ticket at-new-access", "unlock"}}),
    [](const testing::TestParamInfo<OutcomeCase>& row) { return std::string(row.param.name); });

TEST(Handoff, TakesTheMarkerAsKnownWhateverTheOutcome) {
  for (const bool lock_taken : {true, false}) {
    // The remembered marker is shared by the whole process. It is reset first so that 4242 can
    // only come from this run and not from the previous round or another test.
    telmi::last_seen_signed_out_at().store(0);
    FakeSteps steps;
    steps.marker = 4242;
    steps.lock_taken = lock_taken;
    // Without a record the run ends early even when the lock is taken, so both rounds fail, one as
    // NoRecord and one as Busy, and the marker must be kept in both.
    steps.has_record = false;
    (void)telmi::run_handoff(steps, kStart);
    EXPECT_EQ(telmi::last_seen_signed_out_at().load(), 4242) << lock_taken;
  }
}

TEST(Handoff, FailureWords) {
  // The comparison is exact, so changing a word's spelling or hyphen fails here.
  EXPECT_EQ(telmi::handoff_failure_word(HandoffFailure::NoRecord), "no-record");
  EXPECT_EQ(telmi::handoff_failure_word(HandoffFailure::Refused), "refused");
  EXPECT_EQ(telmi::handoff_failure_word(HandoffFailure::Offline), "offline");
  EXPECT_EQ(telmi::handoff_failure_word(HandoffFailure::Busy), "busy");
  EXPECT_EQ(telmi::handoff_failure_word(HandoffFailure::NoVault), "no-vault");
}

}  // namespace
