"""A page that calls by the thousand on both roads at once: the first half of its calls on the
scheme road, then, with those still in flight, its content security policy forbids the scheme
and the second half goes by the message road. Every call is answered once, alike on both roads;
the application then stays up while idle and ends cleanly when its window is closed."""
import os
import time

from harness import page_script, timeout

# Builds under sanitizers run several times slower: E2E_TIME_FACTOR stretches every limit here.
SLOW = float(os.environ.get("E2E_TIME_FACTOR") or 1)
# WebKitGTK keeps the JavaScript context that reads the message road's calls in this process for
# 10 to 20 s after its last use; its release tears down a JavaScriptCore VM here, which the
# scenario waits for.
CONTEXT_RELEASE_S = 25

PAGE = """
var violations = 0;
document.addEventListener('securitypolicyviolation', function (e) {
  if (String(e.blockedURI).indexOf('ipc:') === 0) violations++;
});
const mix = [['plugin:app|version', {}], ['tts_available', {}], ['telmi_signin_state', {}],
             ['telmi_app_ready', {}], ['TELMI_APP_READY', {}], ['fenu_devtools', {}],
             ['plugin:path|join', {paths: ['a', 'b']}], ['tts_speak', {text: 5}],
             ['telmi_window_ctl', {op: 'nothing-such'}], ['plugin:window|title', {}]];
const pending = [];
const send = (from, to) => {
  for (let i = from; i < to; i++) pending.push(HOSTILE.call(mix[i % mix.length][0], mix[i % mix.length][1], 120000));
};
send(0, 5000);
const policy = document.createElement('meta');
policy.httpEquiv = 'Content-Security-Policy';
policy.content = "connect-src 'self'";
document.head.appendChild(policy);
send(5000, 10000);
const got = await Promise.all(pending);
const firsts = got.slice(0, mix.length);
const wrong = [];
got.forEach((g, i) => { if (JSON.stringify(g) !== JSON.stringify(firsts[i % mix.length])) wrong.push([i, g]); });
E2E.report('storm', {firsts: firsts, wrong: wrong.slice(0, 20), wrong_count: wrong.length, violations: violations});
"""


@timeout(int(150 * SLOW) + CONTEXT_RELEASE_S)
def test_ten_thousand_calls_on_both_roads_at_once(s):
    s.platform.page("/app/marovi", s.page(PAGE, head=page_script("hostile.js")))
    app = s.start_app()
    window = app.wait_window(30 * SLOW)
    r = s.platform.wait_report("storm", 120 * SLOW)
    assert [f["state"] for f in r["firsts"]] == ["ok", "ok", "ok", "ok", "err", "err", "ok", "err", "err", "ok"], r
    assert r["wrong_count"] == 0, r["wrong"]
    # Every call of the second half was refused on the scheme and went by the message road.
    assert r["violations"] >= 5000, r["violations"]
    deadline = time.monotonic() + CONTEXT_RELEASE_S
    while time.monotonic() < deadline:
        assert app.alive(), app.stderr()[-3000:]
        time.sleep(0.5)
    window.close()
    assert app.wait(30 * SLOW) == 0, app.stderr()[-3000:]
