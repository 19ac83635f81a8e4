"""The invoke key stays with the page API, and a frame of another origin cannot call commands.

A page that traps every member lookup and builtin a page API could touch makes calls on both
roads and never sees the key; a frame of a foreign origin inside the panel page, handed the real
key (read here out of the application's memory, as if it had leaked), is refused on both roads
and none of its commands has an effect."""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _invoke_key import invoke_key_of  # noqa: E402
from harness import page_script, timeout  # noqa: E402

SLOW = float(os.environ.get("E2E_TIME_FACTOR") or 1)
# The content security policy that leaves the page API only the message road.
NO_SCHEME = "connect-src 'self'"
ROADS = ("scheme", "message")


def trapped_page(s):
    script = """
const violations = [];
document.addEventListener('securitypolicyviolation', (e) => violations.push(String(e.blockedURI)));
const armed = await TRAPS.selfCheck();
const api = window.__TELMI__;
const settle = (p) => p.then((value) => ({ok: true, value}), (error) => ({ok: false, error: String(error)}));
async function round() {
  const out = {};
  out.version = await settle(api.core.invoke('plugin:app|version', {}));
  out.name = await settle(api.core.invoke('plugin:app|name'));
  out.bytes = await settle(api.core.invoke('plugin:app|version', new Uint8Array([1, 2, 3, 250])));
  out.refused = await settle(api.core.invoke('plugin:window|close', {}));
  out.parallel = await Promise.all([1, 2, 3, 4, 5, 6, 7, 8].map(() => settle(api.core.invoke('plugin:app|version', {}))));
  let heard = null;
  const unlisten = await api.event.listen('trapped', (e) => { heard = e.payload; });
  out.emit = await settle(api.event.emit('trapped', {n: 7}));
  for (let i = 0; i < 100 && heard === null; i++) await new Promise((r) => setTimeout(r, 20));
  out.heard = heard;
  await unlisten();
  // The desktop bridge calls through the page API too.
  let pong = false;
  const onPong = (e) => { if (e.data && e.data.type === 'telmi.tts.pong') pong = true; };
  window.addEventListener('message', onPong);
  window.postMessage({type: 'telmi.tts.ping'}, '*');
  for (let i = 0; i < 100 && !pong; i++) await new Promise((r) => setTimeout(r, 20));
  window.removeEventListener('message', onPong);
  out.pong = pong;
  return out;
}
const first = await round();
TRAPS.install();  // a second layer, put in after the page API has made its calls
const second = await round();
// document.open() takes the window's and the document's listeners away; the roads stay.
document.open();
document.write('<p>rewritten</p>');
document.close();
const reopened = await settle(api.core.invoke('plugin:app|version', {}));
E2E.report('trapped', {armed, first, second, reopened, found: TRAPS.found(), seen_by: TRAPS.seenBy(),
                       hits: TRAPS.hits(), violations});
"""
    return s.page(script, head=page_script("key_traps.js"))


@timeout(int(120 * SLOW))
def test_a_page_that_traps_every_builtin_never_sees_the_key(s):
    for road in ROADS:
        headers = {"Content-Security-Policy": NO_SCHEME} if road == "message" else {}
        s.platform.page("/app/marovi", trapped_page(s), headers=headers)
        since = s.platform.mark()
        app = s.start_app()
        key = invoke_key_of(app)
        r = s.platform.wait_report("trapped", 60 * SLOW, since)
        assert r["armed"], (road, r["hits"])
        assert key not in json.dumps(r) and r["found"] == [], (road, sorted(set(r["found"])), r["seen_by"])
        for rnd in (r["first"], r["second"]):
            version = {"ok": True, "value": "1.0.0"}
            assert rnd["version"] == rnd["bytes"] == version and rnd["parallel"] == [version] * 8, (road, rnd)
            assert rnd["name"] == {"ok": True, "value": "Telmi-marovi"}, (road, rnd)
            assert rnd["refused"] == {"ok": False, "error": "Command plugin:window|close not allowed by ACL"}, rnd
            assert rnd["emit"]["ok"] and rnd["heard"] == {"n": 7} and rnd["pong"], (road, rnd)
        assert r["reopened"] == {"ok": True, "value": "1.0.0"}, (road, r["reopened"])
        # On the message road the scheme was tried and refused by the policy first.
        assert bool(r["violations"]) == (road == "message"), (road, r["violations"])
        assert key not in app.stderr()
        app.stop()


# The frame's calls: each would leave a trace if it ran.
FRAME = """
const key = await (async () => {
  for (;;) {
    const r = await fetch('/key', {cache: 'no-store'});
    if (r.ok) return (await r.text()).trim();
    await new Promise((r) => setTimeout(r, 100));
  }
})();
const CALLS = [
  ['telmi_update_begin', {filename: 'Frame.AppImage'}],
  ['telmi_update_chunk', {data: 'QUJD'}],
  ['tts_speak', {text: 'spoken-by-the-frame'}],
  ['telmi_open_window', {url: 'https://app.telmi.test/app/frame', label: 'telmi-vorta-frame'}],
  ['plugin:app|version', {}],
];
const settle = (p) => Promise.race([p.then((v) => 'answered ' + JSON.stringify(v), (e) => 'failed ' + String(e)),
                                    new Promise((r) => setTimeout(() => r('pending'), 3000))]);
const out = {api: typeof window.__TELMI__, message: {}, scheme: {}, relayed: 'sent'};
let top = 'readable';
try { void window.top.webkit; } catch (e) { top = 'blocked'; }
out.top = top;
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
for (const [cmd, args] of CALLS) {
  out.message[cmd] = channel
    ? await settle(channel.postMessage({cmd, key, kind: 'application/json', payload: JSON.stringify(args)}))
    : 'no channel';
  out.scheme[cmd] = await settle(fetch('ipc://localhost/invoke', {method: 'POST', body: JSON.stringify(args),
      headers: {'Content-Type': 'application/json', 'Telmi-Invoke-Key': key, 'Telmi-Command': encodeURIComponent(cmd)}})
    .then((r) => r.text()));
  // The top page's own messages: a frame can post to the top window, and must get nowhere by it.
  window.top.postMessage({cmd, key, kind: 'application/json', payload: JSON.stringify(args)}, '*');
}
await E2E.report('frame', out);
parent.postMessage('frame-done', '*');
"""


@timeout(int(90 * SLOW))
def test_a_foreign_frame_with_the_key_is_refused_on_both_roads(s):
    tmp = s.path("tmp")
    os.makedirs(tmp)
    s.platform.page("/frame", s.page(FRAME), host="foreign.test")
    # The panel page itself is left only the message road, which judged every frame by the top address.
    s.platform.page("/app/marovi", s.page("""
const done = new Promise((r) => window.addEventListener('message', (e) => { if (e.data === 'frame-done') r(); }));
const f = document.createElement('iframe');
f.src = 'https://foreign.test/frame';
document.body.appendChild(f);
E2E.report('panel', {version: await E2E.invoke('plugin:app|version', {})});
await done;
E2E.report('panel-after', {version: await E2E.invoke('plugin:app|version', {})});
"""),
        headers={"Content-Security-Policy": NO_SCHEME})
    app = s.start_app(env={"TMPDIR": tmp})
    s.platform.page("/key", invoke_key_of(app), host="foreign.test", content_type="text/plain")
    assert s.platform.wait_report("panel", 30 * SLOW)["version"] == {"ok": True, "value": "1.0.0"}
    frame = s.platform.wait_report("frame", 40 * SLOW)
    assert frame["_host"] == "foreign.test" and frame["api"] == "undefined" and frame["top"] == "blocked", frame
    for cmd, got in frame["message"].items():
        assert got in ("no channel", "pending"), (cmd, got)
    for cmd, got in frame["scheme"].items():
        assert got == "answered " + json.dumps(json.dumps("Command %s not allowed by ACL" % cmd)), (cmd, got)
    time.sleep(1.5 * SLOW)  # a speech process or a window would have shown by now
    assert os.listdir(tmp) == [] or os.listdir(os.path.join(tmp, "telmi-update")) == [], os.listdir(tmp)
    assert not [c for c in s.spd_calls() if "spoken-by-the-frame" in c["argv"]], s.spd_calls()
    assert len(app.windows()) == 1, app.windows()
    assert s.platform.wait_report("panel-after", 20 * SLOW)["version"] == {"ok": True, "value": "1.0.0"}
    assert app.alive()
