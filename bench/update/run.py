#!/usr/bin/env python3
"""Update throughput: 64 MiB pushed from a page through telmi_update_begin and
telmi_update_chunk in 1 MiB and 4 MiB pieces, beside the bare WebKitGTK channel moving the same
base64 text without the shell (bench_update_bare), alternated run by run in one desktop session.

    bench/update/run.py [--app PATH] [--bare PATH] [--runs 5] [--mib 64] [--json FILE]

  mb_per_s   decoded payload (10^6 B/s) over the page's wall time of the transfer; the page
             encodes every piece before the clock starts, in the application as in the probe
  growth_mb  the application process's PSS at its peak during the transfer minus its PSS just
             before it (sampled every 20 ms, after a pause of 600 ms); the web process holds the
             page's own copies. The bare probe's own process is measured the same way, around
             each of its transfers, and it lives as the application's does: one process per
             road, fresh, moving the 1 MiB pieces and then the 4 MiB ones (what a process already
             did before a transfer changes what the transfer makes it grow by).

The application is fed by its page API, which takes the scheme road; "app-message" serves the
same page with a content security policy that forbids the scheme, so the page API falls back
to the message road. The bare probe runs its web process in the sandbox, as the application does.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.append(os.path.join(ROOT, "tests", "e2e"))  # last: its platform.py is not the standard one
import harness  # noqa: E402

SIZES = (1, 4)
with open(os.path.join(HERE, "payload.js")) as f:
    PAYLOAD_JS = f.read()  # the bare probe builds and encodes the same payload with it
PAGE = """
const TOTAL = %(mib)d * 1048576, SIZES = %(sizes)s, api = E2E.api();
const payload = makePayload(TOTAL);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Which road the page API can use: a call without the key is never answered on the scheme, a
// blocked scheme fails at once.
const scheme = await Promise.race([
  fetch('ipc://localhost/invoke', {method: 'POST', body: '{}'}).then(() => 'open', () => 'blocked'),
  sleep(1000).then(() => 'open')]);
let events = 0;
await api.event.listen('telmi://update-progress', () => { events++; });
for (const pieceMiB of SIZES) {
  const size = pieceMiB * 1048576, pieces = [];
  for (let off = 0; off < TOTAL; off += size) pieces.push(encode(payload.subarray(off, off + size)));
  await api.core.invoke('telmi_update_begin', {filename: 'bench-' + pieceMiB + '.AppImage', total: TOTAL});
  await E2E.report('encoded', {piece_mib: pieceMiB});
  await sleep(600);
  await E2E.report('start', {piece_mib: pieceMiB});
  events = 0;
  const t0 = performance.now();
  let received = 0;
  for (const data of pieces) received = await api.core.invoke('telmi_update_chunk', {data: data});
  const wall = performance.now() - t0;
  await E2E.report('done', {piece_mib: pieceMiB, wall_ms: wall, received: received, events: events, scheme: scheme});
}
"""
CSP_BLOCKING_THE_SCHEME = "default-src 'self' 'unsafe-inline'; connect-src 'self'"


class PssSampler(threading.Thread):
    """(monotonic ns, PSS kB) of one process every 20 ms until stopped."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.samples, self.running = pid, [], True

    def run(self):
        while self.running:
            self.samples.append((time.monotonic_ns(), harness.pss_kb(self.pid)))
            time.sleep(0.02)

    def peak_kb(self, t0, t1):
        inside = [kb for t, kb in self.samples if t0 <= t <= t1 and kb]
        return max(inside) if inside else 0

    def last_kb(self, t1):
        """The last sample taken before t1: what the process held when the transfer began. (The
        peak of the pause before it would count what an earlier transfer of the same process
        was still giving back.)"""
        before = [kb for t, kb in self.samples if t <= t1 and kb]
        return before[-1] if before else 0


def app_run(s, platform, variant, mib, scratch):
    headers = {"Content-Security-Policy": CSP_BLOCKING_THE_SCHEME} if variant == "app-message" else {}
    platform.page("/app/marovi", s.page(PAYLOAD_JS + PAGE % {"mib": mib, "sizes": json.dumps(SIZES)}), headers=headers)
    since = platform.mark()
    os.makedirs(scratch)
    app = s.start_app(env={"TMPDIR": scratch})
    sampler = None
    try:
        sampler = PssSampler(app.pid)
        sampler.start()
        out = []
        for piece in SIZES:
            encoded = platform.wait_report("encoded", 120, since, lambda r, p=piece: r["piece_mib"] == p)
            start = platform.wait_report("start", 30, since, lambda r, p=piece: r["piece_mib"] == p)
            done = platform.wait_report("done", 240, since, lambda r, p=piece: r["piece_mib"] == p)
            if done["received"] != mib * 1048576:
                raise RuntimeError("%s: the application counted %r bytes" % (variant, done["received"]))
            size = os.path.getsize(os.path.join(scratch, "telmi-update", "bench-%d.AppImage" % piece))
            if size != mib * 1048576:
                raise RuntimeError("%s: the installer file holds %d bytes" % (variant, size))
            before = sampler.last_kb(start["_t_ns"])
            peak = sampler.peak_kb(start["_t_ns"], done["_t_ns"])
            wanted = "blocked" if variant == "app-message" else "open"
            if done["scheme"] != wanted:
                raise RuntimeError("%s: the scheme road was %s" % (variant, done["scheme"]))
            out.append({"who": variant, "piece_mib": piece, "wall_ms": done["wall_ms"],
                        "mb_per_s": mib * 1048576 / 1e6 / (done["wall_ms"] / 1e3),
                        "growth_mb": (peak - before) / 1024, "pss_before_mb": before / 1024,
                        "events": done["events"]})
        return out
    except AssertionError as e:
        raise RuntimeError("%s: %s\n%s" % (variant, e, app.stderr()[-3000:]))
    finally:
        if sampler:
            sampler.running = False
        app.stop()
        shutil.rmtree(scratch, ignore_errors=True)


BULK = re.compile(r"BULK who=bare road=(\w+) piece_mib=(\d+) .*?bad=(\d+) wall_ms=([\d.]+) mb_per_s=([\d.]+)")
MARK = re.compile(r"MARK (encoded|start) road=(\w+) piece_mib=(\d+)")


def bare_run(bare, road, mib, scratch):
    """The bare probe's two transfers on one road, each with the growth of the probe's own PSS,
    sampled as the application's is: the peak during the transfer minus the PSS just before it."""
    os.makedirs(scratch)
    env = dict(os.environ, XDG_DATA_HOME=scratch, XDG_CACHE_HOME=scratch, HOME=scratch, **harness.WEBKIT_SWITCHES)
    lines = []  # (monotonic ns when read, line)
    p = subprocess.Popen([bare, "--sandbox", "--mib", str(mib), "--road", road], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sampler = PssSampler(p.pid)
    sampler.start()
    errors = []
    reader = threading.Thread(target=lambda: errors.append(p.stderr.read()), daemon=True)
    reader.start()
    try:
        for line in p.stdout:
            lines.append((time.monotonic_ns(), line))
        p.wait(timeout=290)
    finally:
        sampler.running = False
        if p.poll() is None:
            p.kill()
        shutil.rmtree(scratch, ignore_errors=True)
    reader.join(5)
    marks, out = {}, []
    for t, line in lines:
        m = MARK.match(line)
        if m:
            marks[(m.group(1), m.group(2), int(m.group(3)))] = t
            continue
        m = BULK.search(line)
        if not m:
            continue
        road, piece, bad, wall, rate = m.groups()
        if int(bad):
            raise RuntimeError("the bare probe saw %s bad pieces" % bad)
        encoded, start = marks.get(("encoded", road, int(piece))), marks.get(("start", road, int(piece)))
        if encoded is None or start is None:
            raise RuntimeError("the bare probe marked no start for %s/%s" % (road, piece))
        before, peak = sampler.last_kb(start), sampler.peak_kb(start, t)
        out.append({"who": "bare-" + road, "piece_mib": int(piece), "wall_ms": float(wall), "mb_per_s": float(rate),
                    "growth_mb": (peak - before) / 1024, "pss_before_mb": before / 1024})
    if len(out) != len(SIZES):
        raise RuntimeError("the bare probe printed:\n%s\n%s" % ("".join(l for _, l in lines), "".join(errors)[-2000:]))
    return out


def summary(results, runs, mib):
    """Median figures per (who, piece) and the ratios to the bare road of the same kind."""
    med = {}
    for r in results:
        med.setdefault((r["who"], r["piece_mib"]), []).append(r)
    table = {}
    for key, rows in med.items():
        table[key] = {k: statistics.median(x[k] for x in rows) for k in rows[0] if k not in ("who", "piece_mib")}
    lines = ["\nmedian of %d runs, %d MiB each (decoded MB/s; growth of each one's own process)" % (runs, mib),
             "%-12s %5s %9s %9s %7s %10s %10s" % ("who", "piece", "MB/s", "bare MB/s", "ratio", "growth MB",
                                                   "bare growth")]
    for who, bare in (("app", "bare-scheme"), ("app-message", "bare-message")):
        for piece in SIZES:
            if (who, piece) not in table or (bare, piece) not in table:
                continue
            a, b = table[(who, piece)], table[(bare, piece)]
            lines.append("%-12s %4dM %9.1f %9.1f %7.2f %10.1f %10.1f" % (
                who, piece, a["mb_per_s"], b["mb_per_s"], a["mb_per_s"] / b["mb_per_s"], a["growth_mb"], b["growth_mb"]))
    return table, "\n".join(lines)


def inner(a):
    os.environ["TELMI_APP"] = a.app
    s = harness.Scenario("bench-update")
    platform = s.platform
    root = tempfile.mkdtemp(prefix="bench-update-", dir=os.environ.get("E2E_DIR"))
    results = []
    variants = ["app", "app-message", "bare-scheme", "bare-message"]
    try:
        for r in range(a.runs):
            for v in variants[r % 4:] + variants[:r % 4]:
                scratch = os.path.join(root, "%s-%d" % (v, r))
                if v.startswith("bare-"):
                    got = bare_run(a.bare, v[len("bare-"):], a.mib, scratch)
                else:
                    got = app_run(s, platform, v, a.mib, scratch)
                for g in got:
                    print("run=%d %s" % (r, json.dumps(g, sort_keys=True)), flush=True)
                results += got
    finally:
        s.close()
    table, text = summary(results, a.runs, a.mib)
    print(text)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"runs": results, "median": {"%s/%d" % k: v for k, v in table.items()}}, f, indent=1)
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--app", help="the telmi-marovi binary of a test build (default: build/test/bin/)")
    ap.add_argument("--bare", help="bench_update_bare (default: build/test/bin/)")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--json", help="write every run and the medians here")
    return harness.bench_main(__file__, ap, inner, "telmi-bench-update-", "build/test/bin/bench_update_bare")

if __name__ == "__main__":
    sys.exit(main())
