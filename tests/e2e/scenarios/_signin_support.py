"""What the shared sign-in scenarios share: the record in the session's keyring, the sign-in
log lines, the device lock held by another process and the sign-out marker."""
import json
import os
import subprocess
import sys
import time

from harness import wait_for

SERVICE = "test.telmi.desktop.signin"
RECORD_KEY = {"service": SERVICE, "username": "shared", "target": "default"}
LOG_PREFIX = "[telmi-signin] "


def store_record(s, user_id, refresh_token, updated_at=1700000000000):
    text = json.dumps({"v": 1, "user_id": user_id, "refresh_token": refresh_token, "updated_at": updated_at},
                      separators=(",", ":"))
    s.keyring_store(RECORD_KEY, text)
    return text


def stored_text(s):
    return s.keyring_lookup(RECORD_KEY)


def stored_record(s):
    text = stored_text(s)
    return json.loads(text) if text else None


def signin_lines(app):
    return [l[len(LOG_PREFIX):] for l in app.stderr_lines() if l.startswith(LOG_PREFIX)]


def wait_signin_line(app, message, timeout_s=20):
    return wait_for(lambda: message in signin_lines(app), timeout_s,
                    "%r among %s's sign-in lines (so far %r)" % (message, app.name, signin_lines(app)))


def command_line(s, mode):
    """Runs the application's command-line mode (mode: --telmi-signout, --telmi-signin-state) as
    a user would, without the runner's TELMI_APP; (status, stdout, stderr)."""
    env = {k: v for k, v in os.environ.items() if k != "TELMI_APP"}
    p = subprocess.run([s.app_path, mode], capture_output=True, text=True, timeout=60, env=env)
    return p.returncode, p.stdout, p.stderr


def marker_path(s):
    return os.path.join(s.signin_dir, "signed-out-at")


def write_marker(s, value):
    os.makedirs(s.signin_dir, exist_ok=True)
    with open(marker_path(s), "w") as f:
        f.write("%d\n" % value)


def read_marker(s):
    try:
        with open(marker_path(s)) as f:
            return int(f.read().strip() or 0)
    except (OSError, ValueError):
        return 0


class LockHolder:
    """Another process that keeps the device lock file fresh (younger than the 20 s after which
    it could be taken over) until stopped."""

    SCRIPT = r"""
import os, sys, time
path = os.path.join(sys.argv[1], "device.lock")
fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
os.write(fd, b"%d\n" % os.getpid())
os.close(fd)
print("held", flush=True)
while True:
    os.utime(path)
    time.sleep(1)
"""

    def __init__(self, s):
        os.makedirs(s.signin_dir, exist_ok=True)
        self.path = os.path.join(s.signin_dir, "device.lock")
        self.process = subprocess.Popen([sys.executable, "-c", self.SCRIPT, s.signin_dir], stdout=subprocess.PIPE,
                                        text=True)
        assert self.process.stdout.readline().strip() == "held"

    def release(self):
        self.process.kill()
        self.process.wait()
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


def report_page(s, kind="page"):
    """A page that reports its address and what it still holds of its site data."""
    return s.page("E2E.report(%s, {cookie: document.cookie, stored: localStorage.getItem('e2e')});"
                  % json.dumps(kind))


def since_ms(t0):
    return (time.monotonic() - t0) * 1000.0


WATCH_LINE = "signed out elsewhere: clearing this app's cookies and showing the sign-in wall"


def poll_threads(app):
    """Threads of the application that carry no name of their own and sleep in
    clock_nanosleep: the sign-out poll thread between its checks."""
    out = []
    task_dir = "/proc/%d/task" % app.pid
    try:
        tids = [int(t) for t in os.listdir(task_dir) if int(t) != app.pid]
    except OSError:
        return out
    main_comm = open("/proc/%d/comm" % app.pid).read().strip()
    for tid in tids:
        try:
            comm = open("%s/%d/comm" % (task_dir, tid)).read().strip()
            syscall = open("%s/%d/syscall" % (task_dir, tid)).read().split()[0]
        except OSError:
            continue
        if comm == main_comm and syscall == "230":
            out.append(tid)
    return out
