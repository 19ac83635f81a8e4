"""The start-up hand-off of the shared sign-in: a stored record becomes a ticket that the main
window redeems on the platform's session page; every other outcome opens the start address
with its own log word and leaves the record as it should."""
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _signin_support as su  # noqa: E402
from harness import START_ADDRESS, timeout  # noqa: E402

ROTATED = "rt-rotated-by-script-0123456789"
OLD = "rt-old-token-from-the-keyring-0123"


def start(s, env=None):
    since = s.platform.mark()
    mark = s.platform.request_mark()
    app = s.start_app(env=env)
    page = s.platform.wait_report("page", 30, since)
    return app, page, mark


def sessions(s, mark):
    return s.platform.requests(path="/api/sso/session", since=mark)


@timeout(90)
def test_stored_record_is_handed_to_the_page_through_a_ticket(s):
    seeded = s.platform.seed_signin("user-7")
    su.store_record(s, "user-7", seeded["refreshToken"])
    s.platform.page("/app/marovi", su.report_page(s))
    app, page, mark = start(s)

    assert su.signin_lines(app) == ["start: shared session \u2192 ticket hand-off"], app.stderr()
    # The record now holds the rotated token, which the platform knows for the same user.
    record = su.stored_record(s)
    state = s.platform.signin_state()
    assert record["user_id"] == "user-7" and record["refresh_token"] != seeded["refreshToken"], record
    assert state["refresh_tokens"].get(record["refresh_token"]) == "user-7", state
    assert record["updated_at"] > 1700000000000
    # The ticket was asked for with the new access token, then redeemed by the main window.
    ticket_requests = s.platform.requests(path="/api/sso/ticket", since=mark)
    assert len(ticket_requests) == 1, ticket_requests
    bearer = dict((k.lower(), v) for k, v in ticket_requests[0]["headers"])["authorization"]
    assert bearer.startswith("Bearer at-") and bearer != "Bearer " + seeded["token"]
    assert state["access_tokens"].get(bearer[len("Bearer "):]) == "user-7"
    [session] = sessions(s, mark)
    query = urllib.parse.parse_qs(session["query"])
    assert query["next"] == ["/app/marovi?standalone=1&sv=1.0.0.14"], query
    assert query["ticket"][0] in state["used_tickets"]
    assert session["query"].startswith("ticket="), session["query"]
    # The session page signed the page in and sent it on to the start address's path.
    assert page["href"] == START_ADDRESS and "tl_sso=user-7" in page["cookie"], page
    # No token or ticket ever reaches the log.
    for secret in (seeded["refreshToken"], record["refresh_token"], query["ticket"][0], bearer[7:]):
        assert secret not in app.stderr()


def row_store(s, record):
    s.keyring_clear(su.RECORD_KEY)
    if record:
        su.store_record(s, "user-1", record)


OUTCOMES = [
    # name, record stored before, scripts, word, record afterwards ("same", None or "rotated")
    ("no record", None, [], "no-record", None),
    ("refresh refused by the platform", "rt-unknown-to-the-platform-0000", [], "refused", None),
    ("refresh answers 500", OLD, [("/api/auth/refresh", {"status": 500, "json": {}})], "offline", "same"),
    ("refresh reply lacks refreshToken", OLD,
     [("/api/auth/refresh", {"json": {"token": "at-scripted-access-token"}})], "offline", "same"),
    ("rotated token too short", OLD,
     [("/api/auth/refresh", {"json": {"token": "at-scripted-access-token", "refreshToken": "rt-short"}})],
     "no-vault", "same"),
    ("ticket refused", OLD,
     [("/api/auth/refresh", {"json": {"token": "at-scripted-access-token", "refreshToken": ROTATED}}),
      ("/api/sso/ticket", {"status": 403, "json": {}})], "refused", None),
    ("ticket too short", OLD,
     [("/api/auth/refresh", {"json": {"token": "at-scripted-access-token", "refreshToken": ROTATED}}),
      ("/api/sso/ticket", {"json": {"ticket": "tk-short"}})], "offline", "rotated"),
    # A redirect away from the platform is not followed: the token never leaves it.
    ("refresh redirected to another host", OLD,
     [("/api/auth/refresh", {"status": 307, "json": {}, "headers": {"Location": "https://other.telmi.test/api/auth/refresh"}})],
     "offline", "same"),
    ("refresh reply with a NUL byte after it", OLD,
     [("/api/auth/refresh",
       {"body": '{"token":"at-scripted-access-token","refreshToken":"%s"}\u0000junk' % ROTATED})], "offline", "same"),
]


@timeout(240)
def test_every_failed_hand_off_opens_the_start_address(s):
    for name, record, scripts, word, after in OUTCOMES:
        s.platform.reset()
        s.platform.page("/app/marovi", su.report_page(s))
        for path, answer in scripts:
            s.platform.script(path, **answer)
        row_store(s, record)
        before = su.stored_text(s)
        app, page, mark = start(s)
        assert su.signin_lines(app) == ["start: own sign-in (%s)" % word], (name, app.stderr())
        assert page["href"] == START_ADDRESS and not sessions(s, mark), (name, page)
        assert not s.platform.requests(host="other.telmi.test", since=mark), name
        asks_ticket = any(path == "/api/sso/ticket" for path, _ in scripts)
        assert not s.platform.requests(path="/api/sso/ticket", since=mark) or asks_ticket, name
        if after == "same":
            assert su.stored_text(s) == before, name
        elif after == "rotated":
            assert su.stored_record(s)["refresh_token"] == ROTATED, name
        else:
            assert su.stored_text(s) is None, name
        app.stop()


@timeout(90)
def test_lock_held_elsewhere_and_switch_off(s):
    s.platform.page("/app/marovi", su.report_page(s))
    seeded = s.platform.seed_signin("user-2")
    text = su.store_record(s, "user-2", seeded["refreshToken"])
    with su.LockHolder(s):
        app, page, mark = start(s)
        assert su.signin_lines(app) == ["start: own sign-in (busy)"], app.stderr()
    assert page["href"] == START_ADDRESS and not s.platform.requests(path="/api/auth/refresh")
    assert su.stored_text(s) == text
    app.stop()

    # Only "0" after trimming turns it off; "00" is on again.
    for value, line in ((" 0 ", "start: off"), ("\u20030\t", "start: off")):
        app, page, mark = start(s, env={"TELMI_SHARED_SIGNIN": value})
        assert su.signin_lines(app) == [line], (value, app.stderr())
        assert page["href"] == START_ADDRESS and not s.platform.requests(path="/api/auth/refresh", since=mark)
        app.stop()
    assert su.stored_text(s) == text
    app, page, mark = start(s, env={"TELMI_SHARED_SIGNIN": "00"})
    assert su.signin_lines(app) == ["start: shared session \u2192 ticket hand-off"], app.stderr()
