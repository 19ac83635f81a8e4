"""A hostile page's calls by the hundred thousand: the application process's memory (the memory
it alone has written to; the web process keeps the page's own garbage) after 100,000 calls
against after the first 1,000, and whether it still grows from 100,000 to 200,000.

Pages of the shared libraries count as the process's own while no other process maps them, so
they come and go with what runs beside it (9 MB at once when a neighbour exits); a leak shows in
the written pages, and those are what is measured."""
import os
import time

from harness import page_script, timeout, wait_for

MARKS = (1000, 100000, 200000)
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


def written_kb(pid):
    """The pages only this process has written to, in memory or swapped out."""
    total = 0
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith(("Private_Dirty:", "Swap:")):
                total += int(line.split()[1])
    return total


def settled_written_kb(app):
    """The application process's written memory once it has stopped moving (within 1% over 0.5 s)."""
    last = None
    for _ in range(20):
        time.sleep(0.5)
        now = written_kb(app.pid)
        if last and abs(now - last) <= last * 0.01:
            return now
        last = now
    return last


@timeout(900)
def test_memory_stops_growing_under_a_hostile_pages_calls(s):
    s.platform.page("/app/marovi", s.page(PAGE % (list(MARKS), BATCH), head=page_script("hostile.js")))
    app = s.start_app()
    held, threads = {}, {}
    for mark in MARKS:
        r = s.platform.wait_report("mark", 500, where=lambda r, m=mark: r["calls"] == m)
        assert r["unanswered"] == 0, r
        assert app.alive(), app.stderr()[-2000:]
        held[mark] = settled_written_kb(app)
        threads[mark] = len(os.listdir("/proc/%d/task" % app.pid))
        s.platform.page("/load/go-%d" % mark, "go")
    dropped = sum(1 for l in app.stderr_lines() if l.startswith("ipc: dropped a call"))
    first, middle, last = (held[m] for m in MARKS)
    print("application process written memory: %d kB after %d calls, %d kB after %d (%+.1f%%), %d kB after %d "
          "(%+.1f%% on %d); %d calls dropped; threads %s"
          % (first, MARKS[0], middle, MARKS[1], 100.0 * (middle / first - 1), last, MARKS[2],
             100.0 * (last / middle - 1), MARKS[1], dropped, threads))
    assert middle <= first * 1.10, held
    assert last <= middle * 1.05, held
    wait_for(app.alive, 1, "the application")
