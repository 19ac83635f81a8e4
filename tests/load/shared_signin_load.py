"""Eight instances of the application with shared sign-in on, and the command line beside them:
two hundred mints and forgets spread over them. Afterwards the keyring holds at most one record,
the sign-out marker only ever rose, every instance cleared itself once for each sign-out it
acted on, and no command waited longer than its bounds (3 s for the device lock plus the
platform's quick answers here)."""
import json
import os
import random
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e", "scenarios"))
import _signin_support as su  # noqa: E402
from harness import timeout  # noqa: E402

INSTANCES = 8
PAGE_OPS = 22            # per instance: 176 from the pages
COMMAND_LINE_OPS = 24    # 16 sign-outs and 8 state queries: 200 in all
LOCK_WAIT_S = 3.0
# The platform here answers within milliseconds; what a command may take beyond its lock wait.
REQUEST_ALLOWANCE_S = 2.0
START = "https://app.telmi.test/app/marovi?i=%d"

PAGE = """
const i = E2E.params.get('i'), plan = %s[i];
const state = window.name ? JSON.parse(window.name) : {next: 0, loads: 0};
state.loads++;
const cookieBefore = document.cookie;
if (state.loads === 1) document.cookie = 'load=' + i + '; Max-Age=3600; Secure; Path=/';
window.name = JSON.stringify(state);
await E2E.report('load', {i: i, loads: state.loads, cookie: cookieBefore});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
while (state.next < plan.length) {
  const k = state.next++;
  window.name = JSON.stringify(state);  // a sign-out elsewhere reloads the page; it goes on after k
  const [op, access] = plan[k];
  const t0 = Date.now();
  const r = await E2E.invoke(op === 'mint' ? 'telmi_signin_mint' : 'telmi_signin_forget',
                             op === 'mint' ? {access: access} : {});
  await E2E.report('op', {i: i, k: k, op: op, r: r, ms: Date.now() - t0});
  await sleep((k * 37 + Number(i) * 11) %% 150);
}
E2E.report('finished', {i: i});
"""


class MarkerWatch(threading.Thread):
    """Reads the sign-out marker every 10 ms; a read during a rewrite may see nothing (0)."""

    def __init__(self, s):
        super().__init__(daemon=True)
        self.s, self.values, self.running = s, [], True

    def run(self):
        while self.running:
            self.values.append(su.read_marker(self.s))
            time.sleep(0.01)


def command_line(s, rng, out):
    for n in range(COMMAND_LINE_OPS):
        time.sleep(rng.uniform(0.5, 2.5))
        mode = "--telmi-signin-state" if n % 3 == 2 else "--telmi-signout"
        t0 = time.monotonic()
        status, stdout, stderr = su.command_line(s, mode)
        out.append({"mode": mode, "s": time.monotonic() - t0, "status": status, "stdout": stdout, "stderr": stderr})


@timeout(420)
def test_eight_instances_and_the_command_line_share_one_sign_in(s):
    s.need_app()
    rng = random.Random(20261231)
    plans = {}
    for i in range(INSTANCES):
        plan = []
        for k in range(PAGE_OPS):
            if rng.random() < 0.55:
                plan.append(["mint", s.platform.seed_signin("load-%d-%d" % (i, k))["token"]])
            else:
                plan.append(["forget", None])
        plans[str(i)] = plan
    s.platform.page("/app/marovi", s.page(PAGE % json.dumps(plans)))
    marker = MarkerWatch(s)
    marker.start()
    apps = []
    for i in range(INSTANCES):
        apps.append(s.start_app(START % i))
    for i in range(INSTANCES):
        s.platform.wait_report("load", 60, where=lambda r, i=i: r["i"] == str(i))
    cli = []
    cli_thread = threading.Thread(target=command_line, args=(s, rng, cli), daemon=True)
    cli_thread.start()
    for i in range(INSTANCES):
        s.platform.wait_report("finished", 300, where=lambda r, i=i: r["i"] == str(i))
    cli_thread.join(120)
    time.sleep(3)  # the last sign-out reaches every poll thread within 1.5 s
    marker.running = False
    marker.join()

    # Every page command was answered within its bounds, with an answer its table allows.
    # A call cut off by its page going away (this app's own watch sending it to the sign-in wall)
    # is rejected by the page API with the failed load, if the page still reports at all.
    ops = [r for r in s.platform.reports("op") if r["r"]["ok"] or not str(r["r"]["error"]).startswith("TypeError")]
    allowed = {"mint": {True, "busy"}, "forget": {True, False, "busy"}}
    for r in ops:
        answer = r["r"]["value"] if r["r"]["ok"] else r["r"]["error"]
        assert answer in allowed[r["op"]], r
        seconds = r["ms"] / 1000
        assert seconds <= LOCK_WAIT_S + REQUEST_ALLOWANCE_S, r
        if answer == "busy":
            assert seconds >= LOCK_WAIT_S - 0.1, r  # a busy answer comes only after the whole wait
    interrupted = INSTANCES * PAGE_OPS - len(ops)
    assert len({(r["i"], r["k"]) for r in ops}) == len(ops)
    for c in cli:
        assert c["status"] in (0, 2) and c["s"] <= LOCK_WAIT_S + REQUEST_ALLOWANCE_S, c
        if c["mode"] == "--telmi-signin-state":
            assert c["status"] == 0 and c["stdout"] in ("shared sign-in: signed in\n", "shared sign-in: signed out\n"), c
        elif c["status"] == 2:
            assert c["stderr"].endswith("shared sign-in: sign-out failed (busy)\n") and c["stdout"] == "", c
            assert c["s"] >= LOCK_WAIT_S - 0.1, c
        else:
            assert c["stdout"] in ("shared sign-in: signed out (record removed)\n",
                                   "shared sign-in: signed out (no record)\n"), c
    assert len(cli) == COMMAND_LINE_OPS

    # At most one record, and the marker only rose (a read during a rewrite may see 0).
    assert len(s.keyring_search({"service": su.SERVICE})) <= 1, s.keyring_search({"service": su.SERVICE})
    seen = [v for v in marker.values if v]
    assert seen == sorted(seen), "the marker fell"
    sign_outs = sum(1 for r in ops if r["op"] == "forget" and r["r"]["ok"]) + \
        sum(1 for c in cli if c["mode"] == "--telmi-signout" and c["status"] == 0)
    assert sign_outs > 0 and len(set(seen)) <= sign_outs + interrupted

    # Each instance cleared itself once per sign-out it acted on: every clearing reloaded the
    # page once, and the page came back without the cookie of its first load.
    for i, app in enumerate(apps):
        assert app.alive(), app.stderr()[-2000:]
        loads = [r for r in s.platform.reports("load") if r["i"] == str(i)]
        cleared = [l for l in su.signin_lines(app) if l == su.WATCH_LINE]
        assert len(cleared) >= 1, (i, su.signin_lines(app))
        assert len(loads) - 1 == len(cleared), (i, len(loads), len(cleared))
        assert all(r["cookie"] == "" for r in loads[1:]), (i, loads)
        assert len(cleared) <= len(set(seen)), (i, len(cleared), len(set(seen)))
    # Every command the pages made ran once (one log line per job), but for those a clearing cut
    # off: the navigation cancels their requests, and one the shell has not received yet is lost
    # with the page; none ran twice.
    for i, app in enumerate(apps):
        lines = su.signin_lines(app)
        ran = {op: sum(1 for l in lines if l.startswith(op + ": ")) for op in ("mint", "forget")}
        planned = {op: sum(1 for o, _ in plans[str(i)] if o == op) for op in ("mint", "forget")}
        answered = sum(1 for r in ops if r["i"] == str(i))
        cut_off = len(plans[str(i)]) - answered
        assert all(ran[op] <= planned[op] for op in ran), (i, ran, planned)
        assert sum(planned.values()) - sum(ran.values()) <= cut_off, (i, ran, planned, cut_off)
    print("ops %d (interrupted by a clearing %d), command line %d, sign-outs %d, marker values %d, "
          "slowest page command %.2f s" % (len(ops), interrupted, len(cli), sign_outs, len(set(seen)),
                                           max(r["ms"] for r in ops) / 1000))
