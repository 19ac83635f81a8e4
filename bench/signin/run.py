#!/usr/bin/env python3
"""Shared sign-in benchmarks, in one desktop session against the test platform.

    bench/signin/run.py --app PATH --handoff-bench PATH [--samples 20]

  handoff    signin-handoff-bench: start_handoff timed whole (device lock, marker, keyring read
             and write, a new client, the refresh and the ticket request, the log line) beside
             the same client and two requests made alone; the difference is the hand-off's own
             cost beyond the platform's answers (which answer at once here)
  watch      the running application, main window not touched: the time from the marker's rise
             (an atomic rename of signed-out-at, as a third process would write it) to the log
             line the watch writes just before it asks for the clearing; the rises are spread
             at random over the 1.5 s poll period
  focus      the same, but the main window gains the focus right after the rise (a panel window
             held it), at a moment the poll thread has just checked: the focus listener's time

Prints median and worst (and the mean for the hand-off) of every figure, and the raw samples
as JSON on the last line.
"""
import argparse
import json
import os
import shutil
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
E2E = os.path.join(ROOT, "tests", "e2e")
sys.path.append(E2E)
sys.path.append(os.path.join(E2E, "scenarios"))
import harness  # noqa: E402
import _signin_support as su  # noqa: E402

WATCH_LINE = su.LOG_PREFIX + su.WATCH_LINE
MARKER_PAGE = "<!doctype html><meta charset='utf-8'><title>bench</title><body style='background:#2e6b9e'></body>"


def write_marker(s, value):
    tmp = os.path.join(s.signin_dir, ".signed-out-at.tmp")
    with open(tmp, "w") as f:
        f.write("%d\n" % value)
    os.rename(tmp, os.path.join(s.signin_dir, "signed-out-at"))


def watch_count(app):
    return app.stderr().count(WATCH_LINE)


def wait_count(app, n, timeout_s=5.0):
    deadline = time.monotonic() + timeout_s
    while watch_count(app) < n:
        if time.monotonic() > deadline:
            raise AssertionError("the watch did not act within %.1f s" % timeout_s)
        time.sleep(0.001)
    return time.monotonic()


def bench_handoff(s, tool, samples):
    seeded = s.platform.seed_signin("bench-user")
    su.store_record(s, "bench-user", seeded["refreshToken"])
    out = subprocess.run([tool, str(samples)], capture_output=True, text=True, check=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def bench_watch(s, samples):
    os.makedirs(s.signin_dir, exist_ok=True)
    s.platform.page("/app/marovi", MARKER_PAGE)
    app = s.start_app()
    app.wait_window(30)
    time.sleep(1.0)
    out, value = [], 10_000
    for _ in range(samples):
        time.sleep(random.uniform(0.2, 1.7))
        n = watch_count(app)
        value += 1
        t0 = time.monotonic()
        write_marker(s, value)
        out.append((wait_count(app, n + 1) - t0) * 1000.0)
    app.stop()
    return out


def bench_focus(s, samples):
    s.platform.page("/app/marovi", MARKER_PAGE.replace("</body>", "<script>if (!sessionStorage.getItem('o')) {"
                    "sessionStorage.setItem('o', '1'); window.__TELMI__.core.invoke('telmi_open_window', "
                    "{url: 'https://app.telmi.test/app/panel', label: 'telmi-vorta-1'});}</script></body>"))
    s.platform.page("/app/panel", MARKER_PAGE)
    app = s.start_app()
    main = app.wait_window(30)
    harness.wait_for(lambda: len(app.windows()) == 2, 20, "the panel window")
    panel = next(w for w in app.windows() if w.id != main.id)
    out, value = [], 20_000
    for _ in range(samples):
        subprocess.run(["wmctrl", "-i", "-a", "0x%x" % panel.id], check=True)
        time.sleep(0.2)
        n = watch_count(app)
        value += 1
        write_marker(s, value)
        wait_count(app, n + 1)  # the poll thread's check: the next one is 1.5 s away
        value += 1
        t0 = time.monotonic()
        write_marker(s, value)
        subprocess.run(["wmctrl", "-i", "-a", "0x%x" % main.id], check=True)
        out.append((wait_count(app, n + 2) - t0) * 1000.0)
    app.stop()
    return out


def inner(a):
    s = harness.Scenario("bench")
    try:
        results = {"handoff": bench_handoff(s, a.handoff_bench, a.samples),
                   "watch_ms": bench_watch(s, a.samples), "focus_ms": bench_focus(s, a.samples)}
    finally:
        s.close()
    with open(a.out, "w") as f:
        json.dump(results, f)
    return 0


def summary(name, values):
    return "%-34s median %8.2f ms   worst %8.2f ms   mean %8.2f ms   (n=%d)" % (
        name, statistics.median(values), max(values), statistics.mean(values), len(values))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--app", required=True)
    ap.add_argument("--handoff-bench", required=True)
    ap.add_argument("--samples", type=int, default=20)
    ap.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--out", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.inner:
        return inner(a)
    out_dir = tempfile.mkdtemp(prefix="telmi-signin-bench-out-")
    out = os.path.join(out_dir, "results.json")
    status = harness.run_inner_in_session(__file__, sys.argv[1:] + ["--out", out], "telmi-signin-bench-",
                                          {"TELMI_APP": os.path.abspath(a.app)})
    if status != 0:
        sys.exit("the sign-in benchmark's session ended with status %d" % status)
    with open(out) as f:
        r = json.load(f)
    shutil.rmtree(out_dir, ignore_errors=True)
    h = r["handoff"]
    extra = [x - y for x, y in zip(h["handoff_ms"], h["requests_ms"])]
    print(summary("hand-off, whole", h["handoff_ms"]))
    print(summary("the two requests alone", h["requests_ms"]))
    print(summary("hand-off beyond the requests", extra))
    print(summary("keyring read alone", h["keyring_read_ms"]))
    print(summary("keyring write alone", h["keyring_write_ms"]))
    print("%-34s %8.2f ms" % ("median minus median", statistics.median(h["handoff_ms"]) -
                              statistics.median(h["requests_ms"])))
    print(summary("watch: marker rise -> clearing", r["watch_ms"]))
    print(summary("focus: marker rise + focus -> clearing", r["focus_ms"]))
    print(json.dumps(r))
    return 0


if __name__ == "__main__":
    sys.exit(main())
