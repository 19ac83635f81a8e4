"""The harness itself: the session trusts the test CA, the proxy reaches every test host and
nothing else, scripted answers come out as scripted, and a bare WebKitGTK view loads a page of
the platform that reports back. Needs no application."""
import json
import os
import subprocess
import time

from harness import WEBKIT_SWITCHES, timeout


def curl(*args, max_time=20):
    """(status, body, seconds) of one curl through the session's proxy, verification on."""
    t0 = time.monotonic()
    r = subprocess.run(["curl", "-sS", "--max-time", str(max_time), "-o", "-", "-w", "\n%{http_code}", *args],
                       capture_output=True, text=True)
    body, _, code = r.stdout.rpartition("\n")
    return int(code or 0), body, time.monotonic() - t0, r.stderr


@timeout(60)
def test_tls_through_proxy_for_every_host(s):
    for host in ("app.telmi.test", "play.telmi.test", "other.telmi.test", "telmi.test", "foreign.test"):
        code, body, _, err = curl("https://%s/app/marovi?standalone=1" % host)
        assert code == 200 and "marovi panel of the test platform" in body, (host, code, err)
    assert "Test panel page" in curl("https://play.telmi.test/app/elsewhere/x")[1]
    code, body, _, _ = curl("http://app.telmi.test/home")
    assert code == 200 and "launcher" in body.lower()
    got = s.platform.requests(host="app.telmi.test", path="/app/marovi")
    assert got and got[0]["scheme"] == "https" and got[0]["query"] == "standalone=1"
    assert dict(got[0]["headers"])["Host"] == "app.telmi.test"
    # Nothing outside the test platform is reachable from a session.
    code, _, _, err = curl("https://example.com/")
    assert code == 0 and "502" in err, err


@timeout(60)
def test_untrusted_certificate_and_proxy_faults(s):
    s.platform.connect("untrusted", times=1)
    code, _, _, err = curl("https://app.telmi.test/")
    assert code == 0 and "certificate" in err.lower(), err
    s.platform.connect("refuse", times=1)
    assert curl("https://app.telmi.test/")[0] == 0
    s.platform.connect("hang", times=1)
    code, _, took, _ = curl("--connect-timeout", "2", "https://app.telmi.test/")
    assert code == 0 and 1.5 < took < 10, took
    assert curl("https://app.telmi.test/")[0] == 200  # every rule above was used once


@timeout(90)
def test_scripted_answers(s):
    p = s.platform
    p.script("/api/auth/refresh", status=503, json={"error": "down"}, times=1)
    code, body, _, _ = curl("-X", "POST", "-d", "{}", "https://app.telmi.test/api/auth/refresh")
    assert code == 503 and json.loads(body) == {"error": "down"}
    p.script("/api/sso/ticket", delay_head=1.5, json={"ticket": "x" * 16}, times=1)
    code, _, took, _ = curl("-X", "POST", "-d", "{}", "https://app.telmi.test/api/sso/ticket")
    assert code == 200 and took >= 1.4
    p.script("/api/sso/ticket", hang="head", times=1)
    code, _, took, _ = curl("-X", "POST", "-d", "{}", "https://app.telmi.test/api/sso/ticket", max_time=2)
    assert code == 0 and took >= 1.9
    p.script("/api/sso/ticket", hang="body", json={"ticket": "y" * 20}, times=1)
    code, body, _, _ = curl("-X", "POST", "https://app.telmi.test/api/sso/ticket", max_time=2)
    assert code == 200 and body == ""  # the head came, the body never did
    p.script("/api/sso/client-session", trickle={"bytes": 4, "interval": 0.3}, body="0123456789ab", times=1)
    code, body, took, _ = curl("-X", "POST", "https://app.telmi.test/api/sso/client-session")
    assert (code, body) == (200, "0123456789ab") and took >= 0.55
    p.script("/api/auth/logout", raw="this is not HTTP\r\n\r\n", times=1)
    assert curl("-X", "POST", "https://app.telmi.test/api/auth/logout")[0] == 0
    p.script("/app/*", host="play.telmi.test", status=500, body="scripted")
    assert curl("https://play.telmi.test/app/anything")[:2] == (500, "scripted")
    p.page("/app/marovi", "<p>own page</p>", host="other.telmi.test")
    assert curl("https://other.telmi.test/app/marovi")[:2] == (200, "<p>own page</p>")


@timeout(60)
def test_signin_service_rotates_and_redeems(s):
    def post(path, body, *extra):
        code, text, _, _ = curl("-X", "POST", "-H", "Content-Type: application/json", *extra, "-d",
                                json.dumps(body), "https://app.telmi.test" + path)
        return code, json.loads(text) if text else None

    seed = s.platform.seed_signin("user-7")
    code, pair = post("/api/auth/refresh", {"refreshToken": seed["refreshToken"]})
    assert code == 200 and pair["refreshToken"] != seed["refreshToken"]
    assert post("/api/auth/refresh", {"refreshToken": seed["refreshToken"]})[0] == 401  # rotated away
    assert post("/api/sso/ticket", {"panel": "fenu-desktop"})[0] == 401
    code, t = post("/api/sso/ticket", {"panel": "fenu-desktop"}, "-H", "Authorization: Bearer " + pair["token"])
    assert code == 200 and len(t["ticket"]) >= 16
    # The hand-off page redeems a ticket too, and sends the page on to `next`.
    code, t2 = post("/api/sso/ticket", {"panel": "fenu-desktop"}, "-H", "Authorization: Bearer " + pair["token"])
    r = subprocess.run(["curl", "-sS", "-D", "-", "-o", "/dev/null", "https://app.telmi.test/api/sso/session?ticket="
                        + t2["ticket"] + "&next=%2Fapp%2Fmarovi%3Fstandalone%3D1"], capture_output=True, text=True)
    assert "HTTP/1.1 302" in r.stdout and "Location: /app/marovi?standalone=1" in r.stdout, r.stdout
    assert "tl_sso=user-7" in r.stdout
    assert t2["ticket"] in s.platform.signin_state()["used_tickets"]
    code, sess = post("/api/sso/client-session", {"ticket": t["ticket"]})
    assert code == 200 and sess["user"]["id"] == "user-7"
    assert post("/api/sso/client-session", {"ticket": t["ticket"]})[0] == 401  # one redemption only
    assert post("/api/auth/logout", {"everywhere": True, "refreshToken": sess["refreshToken"]})[0] == 200
    assert post("/api/auth/refresh", {"refreshToken": pair["refreshToken"]})[0] == 401
    body = s.platform.requests(path="/api/sso/ticket")[-1]
    assert ("Authorization", "Bearer " + pair["token"]) in [tuple(h) for h in body["headers"]]


@timeout(60)
def test_session_has_its_own_desktop(s):
    assert s.home.startswith(os.environ["E2E_DIR"]) and os.path.isdir(s.signin_dir)
    assert oct(os.stat(s.runtime_dir).st_mode & 0o777) == "0o700"
    s.keyring_store({"service": "e2e.selftest", "username": "shared"}, "a secret")
    assert s.keyring_lookup({"service": "e2e.selftest", "username": "shared"}) == "a secret"
    items = s.keyring_search({"service": "e2e.selftest"})
    assert len(items) == 1 and items[0]["attributes"]["username"] == "shared", items
    subprocess.run(["spd-say", "-w", "hello"], check=True)
    assert s.spd_calls()[0]["argv"] == ["-w", "hello"]
    wm = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
    assert "window id" in wm


@timeout(60)
def test_bare_webkit_page_reaches_the_platform(s):
    probe = os.environ.get("E2E_BARE_WEBKIT")
    if not probe:
        from harness import Skip
        raise Skip("no bare WebKitGTK launcher (E2E_BARE_WEBKIT)")
    s.platform.page("/app/marovi", s.page("E2E.report('bare', E2E.globals());"))
    r = subprocess.run([probe, "--exit-after-load-ms", "100", s.start_address], capture_output=True, text=True, timeout=40,
                       env=dict(os.environ, **WEBKIT_SWITCHES))
    assert r.returncode == 0 and "COLD" in r.stdout, r.stdout + r.stderr
    got = s.platform.wait_report("bare", 10)
    assert got["href"] == s.start_address and got["_scheme"] == "https"
