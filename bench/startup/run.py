#!/usr/bin/env python3
"""Start-up benchmark: the application against a bare WebKitGTK 4.1 launcher, side by side.

    bench/startup/run.py [--app PATH] [--bare PATH] [--runs 7] [--variants app,bare,bare-sandbox]

Both load the same start page of the test platform (https://app.telmi.test/app/marovi?...,
through its proxy, real TLS) in one desktop session: one Xvfb with openbox, one D-Bus session
with the keyring, for all runs, variants alternated run by run (rotated, after a discarded
warm-up of each). Every run gets fresh XDG folders, so each webview starts on an empty profile.

  load_ms  exec -> the page's load beacon: the page POSTs to the platform on its window load
           event, and the platform stamps the arrival with CLOCK_MONOTONIC
  pss_mb   the sum of PSS (/proc/PID/smaps_rollup) over the process and all its descendants
           (web, network, sandbox helper processes), read --settle-ms after the beacon
  unique_mb  the same tree's distinct resident pages (from /proc/PID/pagemap; root only): PSS
           falls when other programs on the machine map the same libraries (another WebKit),
           this does not, so it is the steadier figure on a shared machine

Both get WEBKIT_DISABLE_DMABUF_RENDERER=1 and WEBKIT_DISABLE_COMPOSITING_MODE=1 (what the
application sets for itself when they are absent). The application runs its web processes
in the sandbox; "bare-sandbox" is the launcher with the sandbox on too, so the difference
between "bare" and "bare-sandbox" is what the sandbox costs. Medians over --runs.
"""
import argparse
import array
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.append(os.path.join(ROOT, "tests", "e2e"))  # last: its platform.py is not the standard one
import harness  # noqa: E402

PRESENT, FRAME_MASK = 1 << 63, (1 << 55) - 1  # /proc/PID/pagemap entry: page present, its frame number
BEACON_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>start-up benchmark</title>
<style>html, body { margin: 0; height: 100%; background: #2e6b9e; color: #fff; font: 20px sans-serif; }</style>
</head><body><p>Start-up benchmark page.</p>
<script>
window.addEventListener("load", function () {
  fetch("/__report", {method: "POST", body: JSON.stringify({kind: "loaded", href: location.href}),
                      keepalive: true});
});
</script></body></html>"""


def resident_pages(pid):
    """The physical pages resident in pid's memory (page frame numbers, root only), read from
    /proc/PID/pagemap over the mappings that have anything resident."""
    frames = set()
    try:
        ranges, rss = [], None
        with open("/proc/%d/smaps" % pid) as f:
            for line in f:
                head = line.split()[0]
                if "-" in head and not head.endswith(":"):
                    lo, hi = (int(x, 16) for x in head.split("-"))
                    ranges.append([lo, hi, 0])
                elif head == "Rss:" and ranges:
                    ranges[-1][2] = int(line.split()[1])
        with open("/proc/%d/pagemap" % pid, "rb") as pm:
            for lo, hi, rss in ranges:
                if rss == 0:
                    continue
                pm.seek(lo // 4096 * 8)
                entries = array.array("Q")
                entries.frombytes(pm.read((hi - lo) // 4096 * 8))
                frames.update(e & FRAME_MASK for e in entries if e & PRESENT)
    except OSError:
        pass
    return frames


def tree_memory_mb(tree):
    """The memory the process tree holds, each physical page counted once however many of its
    processes map it; unlike PSS it does not shrink when other programs on the machine map the
    same libraries. None when page frame numbers are not readable (not root)."""
    frames = set()
    for pid in tree:
        frames |= resident_pages(pid)
    return len(frames) * 4096 / 2**20 if frames else None


def one_run(variant, argv, platform, scratch, settle_ms, extra_env):
    env = dict(os.environ, **harness.WEBKIT_SWITCHES, **extra_env)
    for d in ("data", "cache", "config", "signin"):
        os.makedirs(os.path.join(scratch, d))
    env.update(XDG_DATA_HOME=scratch + "/data", XDG_CACHE_HOME=scratch + "/cache",
               XDG_CONFIG_HOME=scratch + "/config", TELMI_SIGNIN_DIR=scratch + "/signin")
    for k in harness.LOCALE_VARS:
        env.pop(k, None)
    env["LANG"] = "C.UTF-8"
    since = platform.mark()
    out_path, err_path = os.path.join(scratch, "stdout"), os.path.join(scratch, "stderr")
    with open(out_path, "w") as out, open(err_path, "w") as err:
        t0 = time.monotonic_ns()
        env["BENCH_T0_NS"] = str(t0)
        p = subprocess.Popen(argv, env=env, stdout=out, stderr=err, stdin=subprocess.DEVNULL, start_new_session=True)
    try:
        beacon = platform.wait_report("loaded", 60, since)
        result = {"load_ms": (beacon["_t_ns"] - t0) / 1e6}
        time.sleep(settle_ms / 1000)
        tree = harness.process_tree(p.pid)
        result["pss_mb"] = harness.tree_pss_kb(p.pid) / 1024
        unique = tree_memory_mb(tree)
        if unique is not None:
            result["unique_mb"] = unique
        result["procs"] = len(tree)
    except AssertionError:
        with open(err_path) as f:
            raise RuntimeError("%s: no load beacon; stderr:\n%s" % (variant, f.read()[-3000:]))
    finally:
        harness.stop_group(p)
    with open(out_path) as f:  # the bare launcher's own view of its load
        for line in f:
            if line.startswith("COLD"):
                fields = dict(kv.split("=", 1) for kv in line.split()[1:] if "=" in kv)
                result["own_finished_ms"] = float(fields["finished_ms"])
    return result


def inner(a):
    platform = harness.Platform.from_env()
    platform.page("/app/marovi", BEACON_PAGE)
    variants = {
        "app": ([a.app], {}),
        "bare": ([a.bare, harness.START_ADDRESS], {}),
        "bare-sandbox": ([a.bare, "--sandbox", harness.START_ADDRESS], {}),
        "app-signin-off": ([a.app], {"TELMI_SHARED_SIGNIN": "0"}),
    }
    names = [n for n in a.variants.split(",") if n]
    results = {n: [] for n in names}
    root = tempfile.mkdtemp(prefix="bench-startup-", dir=os.environ.get("E2E_DIR"))
    for r in range(-a.warmup, a.runs):
        order = names[r % len(names):] + names[:r % len(names)]
        for n in order:
            scratch = os.path.join(root, "%s-%d" % (n, r))
            argv, extra = variants[n]
            res = one_run(n, argv, platform, scratch, a.settle_ms, extra)
            shutil.rmtree(scratch, ignore_errors=True)
            print("run=%d %-14s %s" % (r, n, json.dumps(res, sort_keys=True)), flush=True)
            if r >= 0:
                results[n].append(res)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(results, f, indent=1)
    keys = ("load_ms", "pss_mb", "unique_mb")
    med = {n: {k: statistics.median(x[k] for x in v) if all(k in x for x in v) else float("nan") for k in keys}
           for n, v in results.items() if v}
    print("\n%-15s %9s %9s %9s %9s %10s %5s" % ("variant", "load_ms", "min", "max", "pss_mb", "unique_mb", "runs"))
    for n, v in results.items():
        loads = [x["load_ms"] for x in v]
        print("%-15s %9.1f %9.1f %9.1f %9.1f %10.1f %5d" % (n, med[n]["load_ms"], min(loads), max(loads),
                                                            med[n]["pss_mb"], med[n]["unique_mb"], len(v)))
    for base in ("bare", "bare-sandbox"):
        for n in ("app", "app-signin-off"):
            if base in med and n in med:
                print("%s vs %s: time x%.2f (aim <= 1.10), PSS %+.1f MB, unique %+.1f MB (aim <= +15)"
                      % (n, base, med[n]["load_ms"] / med[base]["load_ms"], med[n]["pss_mb"] - med[base]["pss_mb"],
                         med[n]["unique_mb"] - med[base]["unique_mb"]))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--app", help="the telmi-marovi binary of a test build (default: build/test/bin/)")
    ap.add_argument("--bare", help="the bare-webkit-launcher (default: build/test/bench/)")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--warmup", type=int, default=1)
    ap.add_argument("--settle-ms", type=int, default=1000)
    ap.add_argument("--variants", default="app,bare,bare-sandbox")
    ap.add_argument("--json", help="write every run here")
    return harness.bench_main(__file__, ap, inner, "telmi-bench-startup-", "build/test/bench/bare-webkit-launcher")

if __name__ == "__main__":
    sys.exit(main())
