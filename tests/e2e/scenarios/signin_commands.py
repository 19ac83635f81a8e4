"""The page's shared sign-in commands in the real application: state, mint, share, forget and
forget_here with the keyring and the test platform; the answers for a foreign caller, with
shared sign-in off and while another process holds the device lock."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _signin_support as su  # noqa: E402
from harness import START_ADDRESS, timeout, wait_for  # noqa: E402
from page_calls import calls_script, err, ok  # noqa: E402

FIRST_LOAD = "https://app.telmi.test/app/marovi?first=1"
# Site data the page sets on its first load and reports on every load.
SITE_DATA = """
const held = {id: Math.random(), cookie: document.cookie, stored: localStorage.getItem('e2e')};
if (E2E.params.get('first') === '1') {
  document.cookie = 'e2e=kept; Max-Age=3600; Secure; Path=/';
  localStorage.setItem('e2e', 'kept');
}
"""


# A ticket for an access token, asked for by the page from its own origin.
FETCH_TICKET = """
async function ticketFor(access) {
  const r = await fetch('/api/sso/ticket', {method: 'POST', headers: {'Authorization': 'Bearer ' + access,
                        'Content-Type': 'application/json'}, body: JSON.stringify({panel: 'fenu-desktop'})});
  return (await r.json()).ticket;
}
"""


@timeout(90)
def test_state_mint_share_and_forget(s):
    first, second = s.platform.seed_signin("user-3"), s.platform.seed_signin("user-4")
    # The calls run only on the address the app starts on: this app's own forget raises the
    # marker, and when its watch then sends the window back to the built-in start address the
    # page must not run them a second time.
    s.platform.page("/app/marovi", s.page(FETCH_TICKET + """
if (!location.search.includes('calls=1')) return;
const out = [];
const call = async (name, args) => out.push(await E2E.invoke(name, args));
await call('telmi_signin_state', {});
await call('telmi_signin_mint', {access: %s});
await call('telmi_signin_state', {});
E2E.report('minted', {});
await new Promise(r => setTimeout(r, 500));
await call('telmi_signin_share', {ticket: await ticketFor(%s)});
await call('telmi_signin_share', {ticket: 'tk-never-issued-by-the-platform'});
await call('telmi_signin_mint', {access: ' \\t '});
await call('telmi_signin_share', {ticket: ''});
await call('telmi_signin_mint', {});
await call('telmi_signin_share', {ticket: 7});
E2E.report('calls', {results: out});
// Each forget is reported the moment it is answered: the watch may send the window back soon after.
E2E.report('forget-1', {result: await E2E.invoke('telmi_signin_forget', {})});
E2E.report('forget-2', {result: await E2E.invoke('telmi_signin_forget', {})});
E2E.report('state-after', {result: await E2E.invoke('telmi_signin_state', {})});
""" % (json.dumps(first["token"]), json.dumps(second["token"]))))
    app = s.start_app(START_ADDRESS + "&calls=1")
    s.platform.wait_report("minted", 30)
    minted = su.stored_record(s)
    got = s.platform.wait_report("calls", 30)["results"]
    assert got == [
        ok({"signed_in": False}), ok(True), ok({"signed_in": True}),
        ok(True), err("refused"), err("bad-token"), err("bad-ticket"),
        err("invalid args `access` for command `telmi_signin_mint`: "
            "command telmi_signin_mint missing required key access"),
        err("invalid args `ticket` for command `telmi_signin_share`: invalid type: integer `7`, expected a string"),
    ], got
    assert s.platform.wait_report("forget-1", 30)["result"] == ok(True)
    # The second forget and the state read may be cut short by this app's own watch.
    wait_for(lambda: su.signin_lines(app).count("forget: no record") >= 1, 30, "the second forget")
    for kind, want in (("forget-2", ok(False)), ("state-after", ok({"signed_in": False}))):
        for r in s.platform.reports(kind):
            assert r["result"] == want, (kind, r)
    # mint wrote the user id and refresh token of the client session the platform gave out.
    assert minted["user_id"] == "user-3", minted
    assert minted["refresh_token"] not in (first["refreshToken"],), minted
    assert su.stored_text(s) is None
    # This app's own forget raised the marker too, which its watch may act on at any point after it.
    lines = su.signin_lines(app)
    jobs = [l for l in lines if l != su.WATCH_LINE]
    assert jobs == [
        "start: own sign-in (no-record)", "mint: shared record written", "adopt: shared record written",
        "adopt: refused", "mint: bad-token", "adopt: bad-ticket", "forget: record removed", "forget: no record"], lines
    assert su.WATCH_LINE not in lines[:lines.index("forget: record removed")], lines
    assert su.read_marker(s) > 0
    # mint asked for a ticket, then for the client session; the forget signed user-4 out.
    paths = [r["path"] for r in s.platform.requests() if r["path"].startswith("/api/")]
    assert paths[:3] == ["/api/sso/ticket", "/api/sso/client-session", "/api/sso/ticket"], paths
    assert "/api/auth/logout" in paths
    assert "user-4" not in s.platform.signin_state()["refresh_tokens"].values()
    for secret in (first["token"], first["refreshToken"], minted["refresh_token"]):
        assert secret not in app.stderr()


@timeout(90)
def test_foreign_callers_get_no(s):
    s.platform.page("/app/marovi", s.page(
        "await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/app/vorta', label: 'telmi-vorta-1'});"
        + calls_script([["telmi_signin_state", {}]], "main")))
    s.platform.page("/app/vorta", s.page(calls_script([
        ["telmi_signin_state", {}], ["telmi_signin_mint", {"access": "at-anything"}],
        ["telmi_signin_share", {"ticket": "tk-anything-at-all"}], ["telmi_signin_forget_here", {}],
        ["telmi_signin_forget", {}]], "vorta")))
    # The main window on the sibling panel's origin is no own page either.
    s.platform.page("/app/marovi", s.page(calls_script([
        ["telmi_signin_state", {}], ["telmi_signin_mint", {"access": "at-anything"}],
        ["telmi_signin_forget_here", {}]], "sibling")), host="play.telmi.test")
    app = s.start_app()
    no = err("no")
    assert s.platform.wait_report("vorta")["results"] == [no, no, no, no, ok(False)]
    app.stop()
    s.platform.page("/app/marovi", s.page("location.href = 'https://play.telmi.test/app/marovi';"))
    s.start_app()
    assert s.platform.wait_report("sibling")["results"] == [no, no, no]


@timeout(90)
def test_answers_with_shared_sign_in_off(s):
    su.store_record(s, "user-5", "rt-a-stored-token-0123456789")
    before = su.stored_text(s)
    s.platform.page("/app/marovi", s.page(SITE_DATA + """
if (E2E.params.get('first') !== '1') { E2E.report('reloaded', held); return; }
const out = [];
for (const [name, args] of [['telmi_signin_state', {}], ['telmi_signin_mint', {access: 'at-x'}],
                            ['telmi_signin_share', {ticket: ''}], ['telmi_signin_forget', {}]])
  out.push(await E2E.invoke(name, args));
await E2E.report('calls', {results: out});
E2E.invoke('telmi_signin_forget_here', {});
"""))
    app = s.start_app(FIRST_LOAD, env={"TELMI_SHARED_SIGNIN": "0"})
    assert s.platform.wait_report("calls")["results"] == [ok({"signed_in": False}), ok(False), ok(False), ok(False)]
    # forget_here still cleans up here: the page comes back on the start address without its data.
    reloaded = s.platform.wait_report("reloaded")
    assert reloaded["href"] == START_ADDRESS and reloaded["cookie"] == "" and reloaded["stored"] is None, reloaded
    assert su.signin_lines(app) == ["start: off", "forget: this app clears its cookies now"]
    assert su.stored_text(s) == before
    assert not [r for r in s.platform.requests() if r["path"].startswith("/api/")]


@timeout(90)
def test_forget_here_clears_the_site_data_and_reloads(s):
    seeded = s.platform.seed_signin("user-6")
    s.platform.page("/app/marovi", s.page(SITE_DATA + """
E2E.report('load', held);
if (E2E.params.get('first') !== '1') return;
await E2E.invoke('telmi_signin_mint', {access: %s});
E2E.report('minted', {cookie: document.cookie, stored: localStorage.getItem('e2e')});
E2E.invoke('telmi_signin_forget_here', {});
""" % json.dumps(seeded["token"])))
    app = s.start_app(FIRST_LOAD)
    minted = s.platform.wait_report("minted")
    assert "e2e=kept" in minted["cookie"] and minted["stored"] == "kept", minted
    mark = s.platform.mark()
    reloaded = s.platform.wait_report("load", since=mark)
    assert reloaded["href"] == START_ADDRESS and reloaded["cookie"] == "" and reloaded["stored"] is None, reloaded
    assert su.stored_text(s) is None and su.read_marker(s) > 0
    # Its own sign-out is known: the watch does not act on it a second time.
    time.sleep(3.5)
    assert {r["id"] for r in s.platform.reports("load", since=mark)} == {reloaded["id"]}
    assert su.signin_lines(app) == ["start: own sign-in (no-record)", "mint: shared record written",
                                    "forget: record removed", "forget: this app clears its cookies now"]


@timeout(90)
def test_busy_while_another_process_holds_the_lock(s):
    s.platform.page("/app/marovi", s.page(SITE_DATA + """
if (E2E.params.get('first') !== '1') { E2E.report('reloaded', held); return; }
const out = [];
for (const [name, args] of [['telmi_signin_mint', {access: 'at-x'}], ['telmi_signin_share', {ticket: 'tk-x'}],
                            ['telmi_signin_forget', {}], ['telmi_signin_forget_here', {}]])
  out.push(await E2E.invoke(name, args));
E2E.report('calls', {results: out, cookie: document.cookie, stored: localStorage.getItem('e2e'),
                     href: location.href});
"""))
    app = s.start_app(FIRST_LOAD)
    app.wait_window(30)
    with su.LockHolder(s):
        got = s.platform.wait_report("calls", 40)
    assert got["results"] == [err("busy")] * 4, got
    # A forget here that failed leaves the page and its data alone.
    assert got["href"] == FIRST_LOAD and "e2e=kept" in got["cookie"] and got["stored"] == "kept", got
    assert not s.platform.reports("reloaded")
    assert su.signin_lines(app)[1:] == ["mint: busy", "adopt: busy", "forget: busy", "forget: busy"]


@timeout(90)
def test_two_mints_at_once(s):
    a, b = s.platform.seed_signin("user-a"), s.platform.seed_signin("user-b")
    s.platform.page("/app/marovi", s.page("""
const got = await Promise.all([E2E.invoke('telmi_signin_mint', {access: %s}),
                               E2E.invoke('telmi_signin_mint', {access: %s})]);
E2E.report('calls', {results: got});
""" % (json.dumps(a["token"]), json.dumps(b["token"]))))
    app = s.start_app()
    got = s.platform.wait_report("calls", 40)["results"]
    assert all(r in (ok(True), err("busy")) for r in got) and ok(True) in got, got
    user = su.stored_record(s)["user_id"]
    winners = [u for u, r in zip(("user-a", "user-b"), got) if r == ok(True)]
    assert user in winners, (user, got)
    assert sorted(su.signin_lines(app)[1:]) == sorted(
        "mint: shared record written" if r == ok(True) else "mint: busy" for r in got)
