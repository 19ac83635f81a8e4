"""A hostile page's calls by the hundred thousand: the application process holds no more memory
after 100,000 of them than within 10% of what it held after the first 1,000 (PSS of the
application process itself; the web process keeps the page's own garbage)."""
import os
import time

import harness
from harness import timeout, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(os.path.dirname(HERE), "e2e", "pages", "hostile.js")) as f:
    HOSTILE_JS = f.read()

MARKS = (1000, 100000)
BATCH = 250
PAGE = """
const mix = [
  ['plugin:app|version', {}], ['TELMI_APP_READY', {}], ['tts_speak', {text: 5}], ['telmi_signin_state', {}],
  ['tts_speak', new Uint8Array(64)], ['plugin:app|version', {pad: 'p'.repeat(4096)}], ['fenu_devtools', {}],
  ['plugin:event|emit', {event: 'noise', payload: {n: [1, 2, 3]}}], ['plugin:path|join', {paths: ['a', 'b']}],
  ['telmi_update_chunk', {data: '!'}], ['telmi_window_ctl', {op: 'nothing-such'}], ['plugin:window|title', {}],
  ['plugin:menu|new', {kind: 5}], ['plugin:image|new', {rgba: 'x', width: 1, height: 1}],
  ['plugin:app|' + 'x'.repeat(300), {}], ['telmi_open_app_window', {url: 'relative'}],
];
await HOSTILE.api.event.listen('noise', () => {});
const next = HOSTILE.rng(7);
const marks = %s;
let done = 0, unanswered = 0;
for (const mark of marks) {
  while (done < mark) {
    const batch = [];
    for (let j = 0; j < %d && done < mark; j++, done++) {
      const [name, args] = mix[next() %% mix.length];
      batch.push(HOSTILE.call(name, args, 60000));
    }
    // A call without the key now and then: never answered, and held only up to a bound.
    fetch('ipc://localhost/invoke', {method: 'POST', body: '{}', headers: {'Telmi-Command': 'plugin:app|version'}})
      .catch(() => {});
    for (const r of await Promise.all(batch)) if (r.state === 'pending') unanswered++;
  }
  await E2E.report('mark', {calls: done, unanswered: unanswered});
  while ((await fetch('/load/go-' + mark)).status !== 200) await HOSTILE.sleep(200);
}
"""


def settled_pss_kb(app):
    """The application process's PSS once it has stopped moving (within 1% over 0.5 s)."""
    last = None
    for _ in range(20):
        time.sleep(0.5)
        now = harness.pss_kb(app.pid)
        if last and abs(now - last) <= last * 0.01:
            return now
        last = now
    return last


@timeout(600)
def test_memory_after_100000_calls_stays_within_10_percent_of_1000(s):
    s.platform.page("/app/marovi", s.page(PAGE % (list(MARKS), BATCH), head="<script>%s</script>" % HOSTILE_JS))
    app = s.start_app()
    pss = {}
    for mark in MARKS:
        r = s.platform.wait_report("mark", 500, where=lambda r, m=mark: r["calls"] == m)
        assert r["unanswered"] == 0, r
        assert app.alive(), app.stderr()[-2000:]
        pss[mark] = settled_pss_kb(app)
        s.platform.page("/load/go-%d" % mark, "go")
    dropped = sum(1 for l in app.stderr_lines() if l.startswith("ipc: dropped a call"))
    print("application process PSS: %d kB after %d calls, %d kB after %d calls (%+.1f%%); %d calls dropped"
          % (pss[MARKS[0]], MARKS[0], pss[MARKS[1]], MARKS[1], 100.0 * (pss[MARKS[1]] / pss[MARKS[0]] - 1), dropped))
    assert pss[MARKS[1]] <= pss[MARKS[0]] * 1.10, pss
    wait_for(app.alive, 1, "the application")
