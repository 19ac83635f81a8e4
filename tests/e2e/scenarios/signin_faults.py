"""Shared sign-in under faults: the Secret Service absent, locked, or killed in the middle of a
mint; the platform refusing, hanging at connect, hanging after the head, trickling its body or
answering garbage; the sign-in directory unwritable; a lock left behind by a killed process; the
marker truncated while the watch reads it; a sign-out redirected away from the platform, and a
FIFO in the marker's place. Each gives the answer and log line of its outcome
table, leaves the stored record as that table says and the application running."""
import os
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _signin_support as su  # noqa: E402
from harness import timeout, wait_for  # noqa: E402
from page_calls import Steps, err, ok, stepping_page  # noqa: E402


def lock_path(s):
    return os.path.join(s.signin_dir, "device.lock")


def keyring_pid():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                          "org.freedesktop.secrets"], capture_output=True, text=True).stdout
    digits = "".join(c for c in out.split()[-1] if c.isdigit()) if out.strip() else ""
    return int(digits) if digits else None


def stop_keyring():
    """Ends this session's Secret Service (its own daemon, found by its bus name)."""
    pid = keyring_pid()
    assert pid, "no Secret Service on the session bus"
    os.kill(pid, signal.SIGKILL)
    wait_for(lambda: not os.path.exists("/proc/%d" % pid) or open("/proc/%d/stat" % pid).read().split()[2] == "Z",
             5, "the keyring daemon to end")


STARTED_DAEMONS = []


def restart_keyring_unlocked(s):
    """A fresh daemon unlocked with the session's password, as session.sh starts it; the
    scenario ends it again (end_started_keyrings)."""
    pid = keyring_pid()
    if pid:
        os.kill(pid, signal.SIGKILL)
        time.sleep(0.3)
    subprocess.run(["gnome-keyring-daemon", "--replace", "--unlock", "--components=secrets"],
                   input=os.environ.get("E2E_KEYRING_PASSWORD", "e2e-keyring-password").encode(),
                   capture_output=True, timeout=20)
    STARTED_DAEMONS.append(wait_for(keyring_pid, 10, "the Secret Service again"))


def end_started_keyrings():
    for pid in STARTED_DAEMONS:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def lock_keyring():
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                    "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock",
                    "['/org/freedesktop/secrets/collection/login']"], check=True, capture_output=True)


CALLS = [["telmi_signin_state", {}], ["telmi_signin_mint", {"access": "ACCESS"}], ["telmi_signin_forget", {}]]


def calls_with(access):
    return [[n, {"access": access} if "access" in a else a] for n, a in CALLS]


@timeout(150)
def test_secret_service_absent_or_locked(s):
    try:
        s.need_app()
        seeded = s.platform.seed_signin("user-5")
        record = su.store_record(s, "user-5", seeded["refreshToken"])
        su.write_marker(s, 1000)

        # Absent: the daemon gone, and the bus unable to start another one.
        daemon = "/usr/bin/gnome-keyring-daemon"
        for phase in ("absent", "locked"):
            if phase == "absent":
                subprocess.run(["mount", "--bind", "/bin/false", daemon], check=True)
                stop_keyring()
            else:
                subprocess.run(["umount", daemon], check=True)
                restart_keyring_unlocked(s)
                lock_keyring()
            s.platform.reset()  # a new page starts its steps from the first again
            s.platform.page("/app/marovi", stepping_page(s))
            app = s.start_app()
            s.platform.wait_report("ready", 30)
            step = Steps(s)
            got = step(*calls_with(s.platform.seed_signin("user-6")["token"]))
            assert got == [ok({"signed_in": False}), err("no-vault"), err("no-vault")], (phase, got)
            assert su.signin_lines(app) == ["start: own sign-in (no-vault)", "mint: no-vault", "forget: no-vault"], \
                (phase, app.stderr())
            assert su.read_marker(s) == 1000 and not os.path.exists(lock_path(s)), phase
            assert su.command_line(s, "--telmi-signin-state") == (0, "shared sign-in: signed out\n", ""), phase
            status, out, errors = su.command_line(s, "--telmi-signout")
            assert (status, out) == (2, "") and errors.endswith("shared sign-in: sign-out failed (no-vault)\n"), phase
            assert app.alive() and su.read_marker(s) == 1000, phase
            app.stop()
        # Nothing was lost: unlocked again, the keyring holds the record as it was.
        restart_keyring_unlocked(s)
        assert su.stored_text(s) == record
    finally:
        end_started_keyrings()


@timeout(120)
def test_secret_service_killed_in_the_middle_of_a_mint(s):
    try:
        s.need_app()
        old = s.platform.seed_signin("user-7")
        record = su.store_record(s, "user-7", old["refreshToken"])
        # The client-session answer comes late: the keyring goes away between the requests and the store.
        s.platform.script("/api/sso/client-session", delay_head=3, times=1,
                          json={"user": {"id": "user-8"}, "token": "at-new", "refreshToken": "rt-new-refresh-token-0001"})
        s.platform.page("/app/marovi", stepping_page(s))
        app = s.start_app()
        s.platform.wait_report("ready", 30)
        record = su.stored_text(s)  # the start-up hand-off rotated it
        step = Steps(s)
        kind = step.serve(["telmi_signin_mint", {"access": s.platform.seed_signin("user-8")["token"]}])
        wait_for(lambda: s.platform.requests(path="/api/sso/client-session"), 20, "the client-session request")
        stop_keyring()
        got = s.platform.wait_report(kind, 40)["results"]
        # The daemon that the bus starts again holds the keyring locked, and nobody can unlock it here.
        assert got == [err("no-vault")], got
        assert su.signin_lines(app)[-1] == "mint: no-vault" and not os.path.exists(lock_path(s))
        assert step(["plugin:app|version", {}])[0]["ok"] and app.alive()
        restart_keyring_unlocked(s)
        assert su.stored_text(s) == record
        # With the keyring back, the next mint stores its record.
        assert step(["telmi_signin_mint", {"access": s.platform.seed_signin("user-9")["token"]}]) == [ok(True)]
        assert su.stored_record(s)["user_id"] == "user-9"
    finally:
        end_started_keyrings()


# fault name, how to set it up, the mint's answer, and whether the answer waits for a deadline.
TRANSPORT = [
    ("proxy refuses the tunnel", lambda p: p.connect("refuse", times=1), "unavailable", None),
    ("tunnel closed at once", lambda p: p.connect("close", times=1), "unavailable", None),
    ("tunnel hangs at connect", lambda p: p.connect("hang", times=1), "unavailable", 4),
    ("ticket hangs before its head", lambda p: p.script("/api/sso/ticket", hang="head", times=1), "unavailable", 8),
    ("ticket hangs after its head", lambda p: p.script("/api/sso/ticket", hang="body", times=1, json={"ticket": "x" * 20}),
     "bad-reply", 8),
    ("ticket body trickles past its deadline",
     lambda p: p.script("/api/sso/ticket", times=1, trickle={"bytes": 1, "interval": 0.5},
                        json={"ticket": "tk-trickled-ticket-000000000"}), "bad-reply", 8),
    ("ticket answers garbage", lambda p: p.script("/api/sso/ticket", raw="garbage\r\n\r\n", times=1), "unavailable", None),
    ("ticket answers 200 with no JSON", lambda p: p.script("/api/sso/ticket", body="<html>", times=1), "bad-reply", None),
    ("client session answers 503", lambda p: p.script("/api/sso/client-session", status=503, json={}, times=1),
     "unavailable", None),
    ("client session refuses", lambda p: p.script("/api/sso/client-session", status=401, json={}, times=1),
     "refused", None),
]


@timeout(240)
def test_platform_faults_during_a_mint(s):
    s.need_app()
    seeded = s.platform.seed_signin("user-10")
    record = su.store_record(s, "user-10", seeded["refreshToken"])
    s.platform.page("/app/marovi", stepping_page(s))
    app = s.start_app()
    s.platform.wait_report("ready", 40)
    record = su.stored_text(s)  # the hand-off rotated it
    step = Steps(s)
    for name, setup, code, deadline in TRANSPORT:
        setup(s.platform)
        t0 = time.monotonic()
        got = step(["telmi_signin_mint", {"access": s.platform.seed_signin("user-11")["token"]}])
        took = time.monotonic() - t0
        print("%-40s %s in %.1f s" % (name, got, took), flush=True)
        assert got == [err(code)], (name, got)
        assert su.signin_lines(app)[-1] == "mint: " + code, (name, su.signin_lines(app))
        assert su.stored_text(s) == record and not os.path.exists(lock_path(s)), name
        if deadline:
            # It waited for its deadline, and not for the fallback client's 30 s.
            assert deadline - 1 <= took <= deadline + 6, (name, took)
        assert app.alive(), name
    # A body that trickles in within its deadline is read whole: the mint goes through.
    s.platform.script("/api/sso/client-session", times=1, trickle={"bytes": 16, "interval": 0.3},
                      json={"user": {"id": "user-12"}, "token": "at-slow", "refreshToken": "rt-slow-but-in-time-0001"})
    assert step(["telmi_signin_mint", {"access": s.platform.seed_signin("user-12")["token"]}]) == [ok(True)]
    assert su.stored_record(s)["refresh_token"] == "rt-slow-but-in-time-0001"


@timeout(150)
def test_unwritable_directory_and_a_lock_left_by_a_killed_process(s):
    s.need_app()
    ro = s.path("read-only")
    os.makedirs(ro)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", ro], check=True)
    try:
        s.platform.page("/app/marovi", stepping_page(s))
        app = s.start_app(env={"TELMI_SIGNIN_DIR": os.path.join(ro, "signin")})
        s.platform.wait_report("ready", 30)
        step = Steps(s)
        t0 = time.monotonic()
        got = step(*calls_with(s.platform.seed_signin("user-13")["token"]))
        # The lock cannot be made: busy at once, without waiting out the lock wait.
        assert got == [ok({"signed_in": False}), err("busy"), err("busy")], got
        assert time.monotonic() - t0 < 2.5
        assert su.signin_lines(app) == ["start: own sign-in (busy)", "mint: busy", "forget: busy"], app.stderr()
        app.stop()
    finally:
        subprocess.run(["umount", ro], check=True)

    # A holder killed while it held the lock leaves its file behind: busy until it is 20 s old.
    os.makedirs(s.signin_dir, exist_ok=True)
    holder = subprocess.Popen([sys.executable, "-c", "import os,sys,time\n"
                               "fd=os.open(sys.argv[1],os.O_WRONLY|os.O_CREAT|os.O_EXCL,0o666)\n"
                               "os.write(fd,b'%d\\n'%os.getpid());print('held',flush=True);time.sleep(600)",
                               lock_path(s)], stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline().strip() == "held"
    holder.kill()
    holder.wait()
    left_at = os.stat(lock_path(s)).st_mtime
    s.platform.reset()
    s.platform.page("/app/marovi", stepping_page(s))
    app = s.start_app()
    s.platform.wait_report("ready", 30)
    assert su.signin_lines(app) == ["start: own sign-in (busy)"], app.stderr()
    step = Steps(s)
    assert step(["telmi_signin_mint", {"access": s.platform.seed_signin("user-14")["token"]}]) == [err("busy")]
    wait_for(lambda: time.time() - left_at > 20.5, 30, "the left lock to turn 20 s old")
    assert step(["telmi_signin_mint", {"access": s.platform.seed_signin("user-14")["token"]}]) == [ok(True)]
    assert su.stored_record(s)["user_id"] == "user-14" and not os.path.exists(lock_path(s))
    assert su.signin_lines(app)[1:] == ["mint: busy", "mint: shared record written"]


@timeout(90)
def test_marker_truncated_while_the_watch_reads_it(s):
    s.need_app()
    start = 1_800_000_000_000
    su.write_marker(s, start)
    s.platform.page("/app/marovi", s.page("E2E.report('load', {cookie: document.cookie});"
                                          "document.cookie = 'seen=1; Max-Age=3600; Secure; Path=/';"))
    app = s.start_app()
    s.platform.wait_report("load", 30)
    path = su.marker_path(s)
    # Rewritten in place again and again, as a sign-out does: empty, partly written, then whole;
    # the partial values are smaller than the one the application started with.
    final = start + 5000
    t_end = time.monotonic() + 8
    while time.monotonic() < t_end:
        for text in ("", str(final)[:3], str(final)[:9], "%d\n" % final):
            with open(path, "r+" if os.path.exists(path) else "w") as f:
                f.truncate(0)
                f.write(text)
            time.sleep(0.013)
    wait_for(lambda: su.WATCH_LINE in su.signin_lines(app), 10, "the watch to act")
    time.sleep(3.5)
    assert su.signin_lines(app).count(su.WATCH_LINE) == 1, su.signin_lines(app)
    loads = s.platform.reports("load")
    assert len(loads) == 2 and loads[1]["cookie"] == "", loads
    assert app.alive()


@timeout(90)
def test_sign_out_redirected_away_or_with_a_fifo_for_a_marker(s):
    s.need_app()
    seeded = s.platform.seed_signin("user-8")
    su.store_record(s, "user-8", seeded["refreshToken"])
    s.platform.script("/api/auth/logout", status=308, json={},
                      headers={"Location": "https://other.telmi.test/api/auth/logout"})
    status, out, errors = su.command_line(s, "--telmi-signout")
    assert (status, out) == (0, "shared sign-in: signed out (record removed)\n"), (status, out, errors)
    assert len(s.platform.requests(host="app.telmi.test", path="/api/auth/logout")) == 1
    assert not s.platform.requests(host="other.telmi.test"), "the token stays on the platform"
    assert su.stored_text(s) is None and seeded["refreshToken"] not in out + errors

    # A FIFO in the marker's place: the sign-out ends at once, the lock released, the FIFO left.
    su.store_record(s, "user-8", s.platform.seed_signin("user-8")["refreshToken"])
    os.remove(su.marker_path(s))
    os.mkfifo(su.marker_path(s))
    started = time.monotonic()
    status, out, errors = su.command_line(s, "--telmi-signout")
    assert (status, out) == (0, "shared sign-in: signed out (record removed)\n"), (status, out, errors)
    assert time.monotonic() - started < 10
    assert not os.path.exists(lock_path(s)) and su.stored_text(s) is None
    assert stat.S_ISFIFO(os.lstat(su.marker_path(s)).st_mode)
