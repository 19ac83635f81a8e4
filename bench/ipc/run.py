#!/usr/bin/env python3
"""Runs the bare WebKitGTK probe and the shell probe alternately, each under its own Xvfb,
and prints the median over the runs of each figure, with the shell's ratio to the bare one.

    bench/ipc/run.py BUILD_DIR [--runs 7] [--n 2000]

The shell runs the web process in its sandbox, so the bare probe does too."""
import argparse, os, re, statistics, subprocess, sys, tempfile

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402  (last on the path: its platform.py is not the standard one)

parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("--runs", type=int, default=7)
parser.add_argument("--n", type=int, default=2000)
args = parser.parse_args()

line_re = re.compile(r"RTT who=(\w+) road=(\w+) n=(\d+) median_us=([\d.-]+) p99_us=([\d.-]+)")
figures = {}  # (who, road) -> {"median": [...], "p99": [...]}

def run(command):
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, XDG_DATA_HOME=f"{scratch}/data", XDG_CACHE_HOME=f"{scratch}/cache", HOME=scratch,
                   **harness.WEBKIT_SWITCHES)
        out = subprocess.run(["timeout", "240", "xvfb-run", "-a"] + command, env=env, capture_output=True, text=True)
        for match in line_re.finditer(out.stdout):
            who, road, n, median, p99 = match.groups()
            entry = figures.setdefault((who, road), {"median": [], "p99": []})
            entry["median"].append(float(median))
            entry["p99"].append(float(p99))
            print(match.group(0), flush=True)

bin_dir = os.path.join(args.build, "bin")
for i in range(args.runs):
    pair = [[f"{bin_dir}/bench_ipc_bare", "--sandbox", "--n", str(args.n)], [f"{bin_dir}/bench_ipc_shell", "--n", str(args.n)]]
    for command in (pair if i % 2 == 0 else pair[::-1]):
        run(command)

print(f"\nmedian of {args.runs} runs, {args.n} sequential calls each (microseconds)")
print(f"{'road':8} {'bare median':>12} {'shell median':>13} {'ratio':>6} {'bare p99':>9} {'shell p99':>10} {'ratio':>6}")
for road in ("scheme", "message"):
    bare, shell = figures.get(("bare", road)), figures.get(("shell", road))
    if not bare or not shell:
        print(f"{road:8} missing figures")
        continue
    bm, sm = statistics.median(bare["median"]), statistics.median(shell["median"])
    bp, sp = statistics.median(bare["p99"]), statistics.median(shell["p99"])
    print(f"{road:8} {bm:12.1f} {sm:13.1f} {sm / bm:6.2f} {bp:9.1f} {sp:10.1f} {sp / bp:6.2f}")
