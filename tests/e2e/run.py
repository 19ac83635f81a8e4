#!/usr/bin/env python3
"""Runs end-to-end scenarios.

    run.py [--app PATH] [--work DIR] [-k SUBSTRING] [--keep] scenarios/FILE.py ...

Starts the test platform once, then runs every test_* function of the given files, each in a
desktop session of its own (session.sh: private mount namespace with the test CA, D-Bus,
unlocked keyring, Xvfb with openbox, fresh HOME/XDG/sign-in folders) with its own time limit.
The application binary comes from --app or TELMI_APP; scenarios that need it are skipped
without it. Exit status 0 when nothing failed. A failed scenario keeps its folder (stderr of
every start, screenshots, session logs) under --work. Status 77 when every scenario was skipped.
"""
import argparse
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
# This folder goes last on the module path: its platform.py must not stand in for the
# standard library's platform module (uuid, for one, imports it).
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != HERE] + [HERE]
import harness  # noqa: E402

DEFAULT_TIMEOUT_S = 90
SKIP_STATUS = 77


def load(path):
    name = "e2e_" + os.path.splitext(os.path.basename(path))[0]
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def scenarios(module):
    """The test_* functions in the order they are written."""
    fns = [f for n, f in vars(module).items() if n.startswith("test_") and callable(f)]
    return sorted(fns, key=lambda f: f.__code__.co_firstlineno)


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "SUMMARY: UndefinedBehaviorSanitizer",
                   ": runtime error: ")


def sanitizer_reports(apps):
    """Lines of a sanitizer report on any application's stderr: a scenario whose checks all held
    still fails on one (the sanitized build reports and goes on where it can)."""
    return ["%s: %s" % (app.name, line) for app in apps for line in app.stderr_lines()
            if any(mark in line for mark in SANITIZER_MARKS)]


def inner(path, name):
    """Inside the session: run one scenario."""
    fn = getattr(load(path), name)
    s = harness.Scenario(name)
    # At the time limit the runner ends the session with SIGTERM: the applications started
    # here (each in a process group of its own) are stopped on the way out.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("ended at the time limit"))
    try:
        fn(s)
        reports = sanitizer_reports(s.apps)
        if reports:
            print("\n".join(reports))
            return 1
        return 0
    except harness.Skip as e:
        print("skipped: %s" % e)
        return SKIP_STATUS
    except BaseException:
        traceback.print_exc()
        for app in s.apps:
            print("---- %s %s (status %s)" % (app.name, app.argv[1:], app.process.poll()))
            print(app.stderr()[-3000:])
        return 1
    finally:
        s.close()


def run_one(platform, path, fn, work, app):
    d = os.path.join(work, os.path.splitext(os.path.basename(path))[0], fn.__name__)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    platform.reset()
    env = dict(os.environ, **platform.env(), E2E_DIR=d, **getattr(fn, "e2e_session_env", {}))
    if app:
        env["TELMI_APP"] = app
    limit = getattr(fn, "e2e_timeout", DEFAULT_TIMEOUT_S)
    t0 = time.monotonic()
    with open(os.path.join(d, "output.txt"), "w") as out:
        p = subprocess.Popen([os.path.join(HERE, "session.sh"), sys.executable, os.path.abspath(__file__),
                              "--inner", os.path.abspath(path), fn.__name__],
                             env=env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            rc = p.wait(limit)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
            rc = "timeout"
    with open(os.path.join(d, "output.txt")) as f:
        output = f.read()
    return rc, time.monotonic() - t0, output, d


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("files", nargs="*")
    ap.add_argument("--app", default=os.environ.get("TELMI_APP"))
    ap.add_argument("--work", help="folder for the platform and every scenario's session")
    ap.add_argument("-k", dest="only", help="run only scenarios whose name contains this")
    ap.add_argument("--keep", action="store_true", help="keep the folders of passed scenarios too")
    ap.add_argument("--inner", nargs=2, help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.inner:
        return inner(*a.inner)
    if not a.files:
        a.files = sorted(os.path.join(HERE, "scenarios", f) for f in os.listdir(os.path.join(HERE, "scenarios"))
                         if f.endswith(".py") and not f.startswith("_"))
    work = os.path.abspath(a.work or tempfile.mkdtemp(prefix="telmi-e2e-"))
    os.makedirs(work, exist_ok=True)
    app = os.path.abspath(a.app) if a.app else None
    platform = harness.Platform.start(os.path.join(work, "platform"))
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    try:
        for path in a.files:
            for fn in scenarios(load(path)):
                if a.only and a.only not in fn.__name__:
                    continue
                rc, took, output, d = run_one(platform, path, fn, work, app)
                label = "%s::%s" % (os.path.basename(path), fn.__name__)
                if rc == 0:
                    counts["passed"] += 1
                    print("PASS %s (%.1f s)" % (label, took), flush=True)
                    if not a.keep:
                        shutil.rmtree(d, ignore_errors=True)
                elif rc == SKIP_STATUS:
                    counts["skipped"] += 1
                    print("SKIP %s: %s" % (label, output.strip().splitlines()[-1] if output.strip() else ""))
                    shutil.rmtree(d, ignore_errors=True)
                else:
                    counts["failed"] += 1
                    why = "timed out after %d s" % getattr(fn, "e2e_timeout", DEFAULT_TIMEOUT_S) \
                        if rc == "timeout" else "status %s" % rc
                    print("FAIL %s (%s, %.1f s); folder %s\n%s" % (label, why, took, d, output[-6000:]),
                          flush=True)
    finally:
        platform.stop()
    print("%(passed)d passed, %(failed)d failed, %(skipped)d skipped" % counts)
    if counts["failed"]:
        return 1
    return SKIP_STATUS if counts["skipped"] and not counts["passed"] else 0


if __name__ == "__main__":
    sys.exit(main())
