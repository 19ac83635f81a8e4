"""What end-to-end scenarios are written with.

A scenario file (tests/e2e/scenarios/*.py) holds plain functions named test_*, each taking one
Scenario `s`; run.py runs each in a desktop session of its own (session.sh) against the test
platform (platform.py), with a fresh HOME, XDG folders, sign-in folder and keyring:

    from harness import timeout

    @timeout(60)
    def test_page_sees_panel_url(s):
        s.platform.page("/app/marovi", s.page("E2E.report('globals', E2E.globals());"))
        app = s.start_app()
        r = s.platform.wait_report("globals")
        assert r["panel_url"] == s.start_address

Everything waits with a deadline and fails with what it was waiting for.
"""
import argparse
import json
import os
import re
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
# The control API is reached directly, never through the session's proxy variables.
_DIRECT = urllib.request.build_opener(urllib.request.ProxyHandler({}))
START_ADDRESS = "https://app.telmi.test/app/marovi?standalone=1&sv=1.0.0.14"
APP_IDENTIFIER = "io.telmi.desktop.marovi"
# Locale variables are cleared for every start unless a scenario sets them; it keeps the
# machine's own locale out of the title and the boot language.
LOCALE_VARS = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")
# What the application sets for itself when they are absent; a bare WebKitGTK program measured or
# run beside it gets them from its caller.
WEBKIT_SWITCHES = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}


# The desktop of the session (session.sh): "x11" (Xvfb and openbox) or "wayland" (mutter).
DESKTOP = os.environ.get("E2E_DESKTOP", "x11")
# What only an X11 desktop lets a test see or do from outside the application, and why Wayland
# does not: there the page's own view of its window is the witness, and these checks are left out.
X11_ONLY = {
    "windows": "no client may list, measure or read the state, title or size hints of another's "
               "windows (wmctrl, xwininfo, xprop)",
    "focus": "no client may give focus to a window of its choice (wmctrl -a); a test switches "
             "windows with the compositor's own keys instead (press_keys)",
    "pixels": "no client may capture another's window (import)",
    "input": "no client may move the pointer or type into another's window (xdotool)",
    "drag": "the drag source offers its data over XDND, an X11 protocol",
}


def desktop_shows(what):
    """Whether this session's desktop lets a test check `what` (a key of X11_ONLY) from outside the
    application; when not, the scenario's output says which check was left out and why."""
    if what not in X11_ONLY:
        raise KeyError(what)
    if DESKTOP == "x11":
        return True
    print("not checked on %s: %s (%s)" % (DESKTOP, what, X11_ONLY[what]), flush=True)
    return False


def session(**env):
    """Variables for the scenario's own desktop session (session.sh), e.g. E2E_SCALE="2"."""
    def mark(fn):
        fn.e2e_session_env = env
        return fn
    return mark


class Skip(Exception):
    """Raised by a scenario that cannot run here (for instance: no application binary)."""


def timeout(seconds):
    """Sets a scenario's time limit (the runner's default is 90 s)."""
    def mark(fn):
        fn.e2e_timeout = seconds
        return fn
    return mark


def wait_for(probe, timeout_s, what, interval=0.05):
    """Calls probe() until it returns something truthy, and returns that; fails after timeout_s."""
    deadline = time.monotonic() + timeout_s
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout_s, what))
        time.sleep(interval)


# ----------------------------------------------------------------------------- the platform

class Platform:
    """A client of the test platform's control API; start() also runs the platform itself."""

    def __init__(self, info):
        self.info = info
        self.control = info["control"]
        self.ca = info["ca"]
        self.proxy = info["proxy"]
        self.process = None

    @classmethod
    def start(cls, state_dir, timeout_s=30):
        os.makedirs(state_dir, exist_ok=True)
        ready = os.path.join(state_dir, "platform.json")
        if os.path.exists(ready):
            os.unlink(ready)
        log = open(os.path.join(state_dir, "platform.log"), "w")
        # The platform reads its end of a pipe from us: however this process ends, it ends too.
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "platform.py"), "--state", state_dir,
                                 "--exit-with-stdin"], stdin=subprocess.PIPE, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)
        deadline = time.monotonic() + timeout_s
        while not os.path.exists(ready):
            if proc.poll() is not None or time.monotonic() > deadline:
                proc.kill()
                raise RuntimeError("the test platform did not start; see %s/platform.log" % state_dir)
            time.sleep(0.05)
        with open(ready) as f:
            p = cls(json.load(f))
        p.process = proc
        return p

    @classmethod
    def from_env(cls):
        return cls({"control": os.environ["E2E_CONTROL"], "ca": os.environ.get("E2E_CA"),
                    "proxy": os.environ.get("E2E_PROXY")})

    def env(self):
        """What session.sh and the inner runner need to find this platform."""
        return {"E2E_CA": self.ca, "E2E_PROXY": self.proxy, "E2E_CONTROL": self.control}

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def call(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.control + path, data=data, method="GET" if data is None else "POST",
                                     headers={"Content-Type": "application/json"})
        try:
            with _DIRECT.open(req, timeout=10) as r:
                return json.loads(r.read() or b"null")
        except urllib.error.HTTPError as e:
            raise AssertionError("control %s: %s %s" % (path, e.code, e.read().decode(errors="replace")))

    def reset(self):
        self.call("/__control/reset", {})

    def script(self, path, host="app.telmi.test", **answer):
        """The next answers for host+path (a trailing * matches a prefix). answer: status, json or
        body, headers, delay_head, delay_body, trickle={bytes, interval}, hang="head"|"body", raw,
        close, method, times (uses; default: every request)."""
        self.call("/__control/script", dict(answer, host=host, path=path))

    def connect(self, mode, host="app.telmi.test", **kw):
        """What the proxy does with a CONNECT to host: hang, refuse, close or untrusted."""
        self.call("/__control/connect", dict(kw, host=host, mode=mode))

    def page(self, path, body, host="app.telmi.test", **kw):
        """Serves body at host+path until the next reset."""
        self.call("/__control/page", dict(kw, host=host, path=path, body=body))

    def seed_signin(self, user_id="user-1"):
        """A refresh token (and access token) the platform's sign-in service accepts."""
        return self.call("/__control/signin/seed", {"user_id": user_id})

    def signin_state(self):
        return self.call("/__control/signin")

    def requests(self, host=None, path=None, method=None, since=0):
        """Requests the platform received (CONNECTs included, with method CONNECT)."""
        out = self.call("/__control/log?since=%d" % since)["entries"]
        return [e for e in out if e["listener"] != "control"
                and (host is None or e["host"] == host) and (path is None or e["path"] == path)
                and (method is None or e["method"] == method)]

    def request_mark(self):
        """The position after the last request so far, for requests(since=...)."""
        return self.call("/__control/log?since=1000000000")["next"]

    def mark(self):
        """The position after the last report so far: wait_report(..., since=mark) sees only newer ones."""
        return self.call("/__control/reports?since=1000000000")["next"]

    def reports(self, kind=None, since=0):
        """Findings the pages posted; each is the page's JSON with host, scheme and t_ns added."""
        out = []
        for e in self.call("/__control/reports?since=%d" % since)["entries"]:
            r = e["report"] if isinstance(e["report"], dict) else {"value": e["report"]}
            r = dict(r, _host=e["host"], _scheme=e["scheme"], _t_ns=e["t_ns"], _seq=e["seq"])
            if kind is None or r.get("kind") == kind:
                out.append(r)
        return out

    def wait_report(self, kind, timeout_s=30, since=0, where=None):
        """The first report of this kind (and matching where(report), if given)."""
        def probe():
            for r in self.reports(kind, since):
                if where is None or where(r):
                    return r
            return None
        return wait_for(probe, timeout_s, "a %r report from a page" % kind, 0.1)


# ----------------------------------------------------------------------------- X windows

def _x(*args):
    return subprocess.run(list(args), capture_output=True, text=True, env=dict(os.environ, LC_ALL="C")).stdout


class Window:
    def __init__(self, wid):
        self.id = wid

    def __repr__(self):
        return "Window(0x%x %r)" % (self.id, self.title())

    def _bytes_prop(self, name):
        out = _x("xprop", "-id", str(self.id), "-f", name, "8x", name)
        return bytes(int(h, 16) for h in re.findall(r"0x([0-9a-f]+)", out.partition("=")[2]))

    def title(self):
        """_NET_WM_NAME (UTF-8), else WM_NAME."""
        raw = self._bytes_prop("_NET_WM_NAME") or self._bytes_prop("WM_NAME")
        return raw.decode("utf-8", "replace")

    def state(self):
        """The _NET_WM_STATE atoms without their prefix, e.g. {"MAXIMIZED_VERT", "FOCUSED"}."""
        out = _x("xprop", "-id", str(self.id), "_NET_WM_STATE").partition("=")[2]
        return {a.strip().replace("_NET_WM_STATE_", "") for a in out.split(",") if a.strip()}

    def maximized(self):
        return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.state()

    def geometry(self):
        """(x, y, width, height) of the client area on the screen."""
        out = _x("xwininfo", "-id", str(self.id))
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")

    def mapped(self):
        return "IsViewable" in _x("xwininfo", "-id", str(self.id))

    def size_hints(self):
        return _x("xprop", "-id", str(self.id), "WM_NORMAL_HINTS")

    def close(self):
        """Asks the window manager to close it, as a click on the close button does."""
        subprocess.run(["wmctrl", "-i", "-c", "0x%x" % self.id], check=True)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "0x%x" % self.id, path], check=True, capture_output=True)
        return path

    def pixel(self, x, y, path):
        """(r, g, b) at x, y of the window (a screenshot is written to path)."""
        self.screenshot(path)
        out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                             capture_output=True, text=True, check=True).stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups())


def page_script(name):
    """A <script> element holding pages/<name> inline, for the head of a test page."""
    with open(os.path.join(HERE, "pages", name)) as f:
        return "<script>%s</script>" % f.read()


def managed_windows():
    """(window, pid) of every window the window manager manages."""
    out = []
    for line in _x("wmctrl", "-lp").splitlines():
        parts = line.split(None, 3)
        if len(parts) >= 3:
            out.append((Window(int(parts[0], 16)), int(parts[2])))
    return out


# ----------------------------------------------------------------------------- processes

def children_of(pid):
    kids = []
    for d in os.listdir("/proc"):
        if d.isdigit():
            try:
                with open("/proc/%s/stat" % d) as f:
                    stat = f.read()
                if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
                    kids.append(int(d))
            except (OSError, ValueError):
                pass
    return kids


def process_tree(pid):
    """pid and all its descendants."""
    out, i = [pid], 0
    while i < len(out):
        out += children_of(out[i])
        i += 1
    return out


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def environ_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        items = f.read().split(b"\0")
    return dict(i.split(b"=", 1) for i in items if b"=" in i)


def pss_kb(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def tree_pss_kb(pid):
    """The PSS of pid and all its descendants (web, network and sandbox helper processes)."""
    return sum(pss_kb(p) for p in process_tree(pid))


def stop_group(process, grace_s=3):
    """Ends a process started with start_new_session=True and everything of its process group
    (web and network processes, sandbox helpers); returns once the whole group is gone."""
    if process.poll() is None:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(process.pid, sig)
                process.wait(grace_s)
                break
            except ProcessLookupError:
                break
            except subprocess.TimeoutExpired:
                continue
    for _ in range(250):  # helpers that outlived the main process
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            return
        time.sleep(0.02)


def run_inner_in_session(script, inner_args, prefix, extra_env=None):
    """Runs `script --inner inner_args` in a desktop session of its own against a platform of its
    own, as the runner runs a scenario; the exit status. Tools beside the scenarios (the
    benchmarks) measure through it."""
    import shutil
    import tempfile
    work = tempfile.mkdtemp(prefix=prefix)
    platform = Platform.start(os.path.join(work, "platform"))
    try:
        env = dict(os.environ, **platform.env(), E2E_DIR=os.path.join(work, "session"), **(extra_env or {}))
        return subprocess.call([os.path.join(HERE, "session.sh"), sys.executable, os.path.abspath(script),
                                "--inner", *inner_args], env=env)
    finally:
        platform.stop()
        shutil.rmtree(work, ignore_errors=True)


def bench_main(script, parser, inner, prefix, bare_default):
    """The driver of a benchmark that measures the application beside a bare probe: inside its
    session (--inner) it runs inner(options); outside, it finds both binaries and runs the script
    again in a session of its own with the options it was given."""
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    a = parser.parse_args()
    if a.inner:
        return inner(a)
    app = find_binary(a.app, "build/test/bin/telmi-marovi")
    bare = find_binary(a.bare, bare_default)
    if not app or not bare:
        sys.exit("need --app and --bare (build the test preset: cmake --build --preset test)")
    # argparse keeps the last of a repeated option, so the binaries found win over those given.
    return run_inner_in_session(script, sys.argv[1:] + ["--app", app, "--bare", bare], prefix)


def find_binary(given, *candidates):
    """given, or the first of candidates (relative to the source tree) that can be run; None."""
    root = os.path.dirname(os.path.dirname(HERE))
    for path in ([given] if given else []) + [os.path.join(root, c) for c in candidates]:
        if path and os.access(path, os.X_OK):
            return os.path.abspath(path)
    return None


class App:
    """One run of the application binary."""

    def __init__(self, s, argv, env, name, executable=None):
        self.s, self.argv, self.name = s, argv, name
        self.stdout_path = os.path.join(s.dir, name + ".stdout")
        self.stderr_path = os.path.join(s.dir, name + ".stderr")
        self.started_ns = time.monotonic_ns()
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(argv, executable=executable, env=env, stdout=out, stderr=err,
                                            stdin=subprocess.DEVNULL, start_new_session=True)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout_s=20):
        """The exit status (negative: killed by that signal)."""
        try:
            return self.process.wait(timeout_s)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s still runs after %.0f s" % (self.name, timeout_s))

    def stop(self):
        """Ends the process and its group (its web processes), whatever state it is in."""
        stop_group(self.process)

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stderr_lines(self):
        return self.stderr().splitlines()

    def wait_stderr(self, pattern, timeout_s=20):
        """The first stderr line matching the regular expression."""
        rx = re.compile(pattern)
        return wait_for(lambda: next((l for l in self.stderr_lines() if rx.search(l)), None), timeout_s,
                        "a line matching %r on %s's stderr" % (pattern, self.name))

    def processes(self):
        """(pid, comm) of the process and its descendants."""
        return [(p, comm(p)) for p in process_tree(self.pid)]

    def web_process(self, timeout_s=20):
        return wait_for(lambda: next((p for p, c in self.processes() if c.startswith("WebKitWebProces")), None),
                        timeout_s, "a WebKitWebProcess of %s" % self.name)

    def windows(self):
        return [w for w, pid in managed_windows() if pid == self.pid]

    def wait_window(self, timeout_s=20, where=None):
        """The first managed, mapped window of this process (matching where(window), if given)."""
        def probe():
            if not self.alive():
                raise AssertionError("%s ended (status %s) before showing a window:\n%s"
                                     % (self.name, self.process.returncode, self.stderr()[-2000:]))
            return next((w for w in self.windows() if w.mapped() and (where is None or where(w))), None)
        return wait_for(probe, timeout_s, "a window of %s" % self.name, 0.1)

    def pss_kb(self):
        return tree_pss_kb(self.pid)


# ----------------------------------------------------------------------------- a scenario

class Scenario:
    """Everything one scenario works with; made by the runner inside its session."""

    def __init__(self, name):
        self.name = name
        self.dir = os.environ["E2E_DIR"]
        self.home = os.environ["HOME"]
        self.data_home = os.environ["XDG_DATA_HOME"]
        self.config_home = os.environ["XDG_CONFIG_HOME"]
        self.cache_home = os.environ["XDG_CACHE_HOME"]
        self.runtime_dir = os.environ["XDG_RUNTIME_DIR"]
        self.signin_dir = os.environ["TELMI_SIGNIN_DIR"]
        self.app_path = os.environ.get("TELMI_APP") or None
        self.start_address = START_ADDRESS
        self.webview_data_dir = os.path.join(self.data_home, APP_IDENTIFIER)
        self.platform = Platform.from_env()
        self.apps = []

    def need_app(self):
        if not self.app_path or not os.access(self.app_path, os.X_OK):
            raise Skip("no application binary (TELMI_APP)")

    def start_app(self, *args, env=None, argv0=None):
        """Starts the application with args (argv0: another program name). env: variables to
        set; a value of None unsets one. The locale variables, the two WebKitGTK switches and
        TELMI_SHARED_SIGNIN start out unset."""
        self.need_app()
        e = dict(os.environ)
        for k in LOCALE_VARS + tuple(WEBKIT_SWITCHES) + ("TELMI_SHARED_SIGNIN", "TELMI_APP", "E2E_CONTROL"):
            e.pop(k, None)
        for k, v in (env or {}).items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        app = App(self, [argv0 or self.app_path, *args], e, "app-%d" % (len(self.apps) + 1), self.app_path)
        self.apps.append(app)
        return app

    def page(self, script, head=""):
        """A test page running script once it has loaded (E2E helpers available)."""
        return ("<!doctype html><html><head><meta charset='utf-8'><title>e2e</title>"
                "<style>html,body{margin:0;height:100%%;background:#2e6b9e}</style>"
                "<script src='/__e2e.js'></script>%s</head><body><script>"
                "window.addEventListener('load', async function () {\n%s\n});</script></body></html>"
                % (head, script))

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def press_keys(self, chord):
        """Types a key chord such as "alt+Tab" on the session's keyboard: xdotool on X11, the
        keys helper of session.sh on Wayland (mutter switches windows on alt+Tab)."""
        if DESKTOP == "x11":
            subprocess.run(["xdotool", "key", chord], check=True)
            return
        fifo = os.environ.get("E2E_KEYS")
        if not fifo:
            raise Skip("no keyboard in this Wayland session (E2E_WAYLAND_KEYS)")
        with open(fifo, "w") as f:
            f.write(chord + "\n")

    # -- the keyring (secret-tool talks to the session's Secret Service)

    def keyring_store(self, attributes, secret, label="e2e"):
        args = [x for kv in attributes.items() for x in kv]
        subprocess.run(["secret-tool", "store", "--label", label, *args], input=secret.encode(),
                       check=True, capture_output=True)

    def keyring_lookup(self, attributes):
        """The secret of the item with these attributes, or None."""
        args = [x for kv in attributes.items() for x in kv]
        r = subprocess.run(["secret-tool", "lookup", *args], capture_output=True)
        return r.stdout.decode() if r.returncode == 0 else None

    def keyring_search(self, attributes):
        """Every item carrying these attributes: dicts of label, secret and attributes."""
        args = [x for kv in attributes.items() for x in kv]
        r = subprocess.run(["secret-tool", "search", "--all", "--unlock", *args], capture_output=True,
                           text=True)
        items, cur = [], None
        for line in (r.stdout + r.stderr).splitlines():
            if line.startswith("["):
                cur = {"attributes": {}}
                items.append(cur)
            elif cur is not None and " = " in line:
                k, v = line.split(" = ", 1)
                if k.startswith("attribute."):
                    cur["attributes"][k[len("attribute."):]] = v
                else:
                    cur[k] = v
        return items

    def keyring_clear(self, attributes):
        args = [x for kv in attributes.items() for x in kv]
        subprocess.run(["secret-tool", "clear", *args], capture_output=True)

    def spd_calls(self):
        """The calls the spd-say stand-in recorded, oldest first."""
        try:
            with open(os.environ["E2E_SPD_LOG"]) as f:
                return [json.loads(l) for l in f if l.strip()]
        except FileNotFoundError:
            return []

    def close(self):
        for app in self.apps:
            app.stop()
