"""Pages that call the application as an attacker would: names beside the real ones, arguments
of every wrong kind, raw bytes, bodies too big or too deep, thousands of calls at once, calls
while the page goes away or after its window closed, calls without the invoke key and from
foreign frames, installer names with path tricks. Every call is answered once with the answer
the rules give, or never when they say it is dropped; the application keeps running.

Most scenarios run twice: on the scheme road, which the page API takes by default, and on the
message road, to which it falls back when the page's content security policy forbids the scheme."""
import json
import os
import re

from harness import page_script, timeout, wait_for

HOSTILE_HEAD = page_script("hostile.js")

# Builds under sanitizers run several times slower: E2E_TIME_FACTOR stretches every limit here.
SLOW = float(os.environ.get("E2E_TIME_FACTOR") or 1)
# The content security policy that leaves the page API only the message road.
NO_SCHEME = "connect-src 'self'"
ROADS = ("scheme", "message")
DROPPED_LINE = re.compile(r"^ipc: dropped a call without the invoke key \((scheme|message) road\)$")
# What an invoke key would look like in a log: a long run of hexadecimal digits.
KEY_LIKE = re.compile(r"[0-9a-f]{24,}", re.I)


def hostile_page(s, script):
    # The scheme's refusal shows as a policy violation; the page reports which road it had.
    return s.page("""
var violations = 0;
document.addEventListener('securitypolicyviolation', function (e) {
  if (String(e.blockedURI).indexOf('ipc:') === 0) violations++;
});
""" + script, head=HOSTILE_HEAD)


def on_each_road(s, script, kind, timeout_s=60, path="/app/marovi"):
    """Runs the page on both roads, one application each; {road: report}. The application must
    still answer afterwards and end cleanly."""
    out = {}
    for road in ROADS:
        headers = {"Content-Security-Policy": NO_SCHEME} if road == "message" else {}
        s.platform.page(path, hostile_page(s, script + "\nE2E.report('alive', await HOSTILE.call('plugin:app|name', {}));"),
                        headers=headers)
        since = s.platform.mark()
        app = s.start_app()
        report = s.platform.wait_report(kind, timeout_s * SLOW, since)
        alive = s.platform.wait_report("alive", 30 * SLOW, since)
        assert alive["state"] == "ok", (road, alive)
        assert report.get("road_violations", 0) == 0 or road == "message", report
        assert app.alive(), app.stderr()[-3000:]
        assert not [l for l in app.stderr_lines() if "ended with an exception" in l or "internal error" in l], \
            app.stderr()[-3000:]
        out[road] = (report, app)
        app.stop()
    return out


def refused(name):
    return {"state": "err", "error": "Command %s not allowed by ACL" % name}


NEAR_MISSES = [
    "TELMI_APP_READY", "Telmi_app_ready", "telmi_app_read", "telmi_app_ready_", " telmi_app_ready",
    "telmi_app_ready ", "telmi_app_ready\n", "telmi_app_readyx", "tts_Stop", "ttsstop",
    "telmi_update_chunk2", "telmi_signin_forget_her", "telmi_signin_forget_here_", "fenu_devtool",
    "plugin:app|VERSION", "plugin:APP|version", "Plugin:app|version", "plugin: app|version", "plugin:app|version|x",
    "plugin:app||version", "plugin:app:version", "plugin:app", "plugin:", "plugin:|", "plugin:app|", "plugin:|version",
    "plugin:window|close", "plugin:window|set_title", "plugin:webview|print", "plugin:app|app_hide",
    "plugin:tray", "plugin:telmi|telmi_app_ready", "plugin:__app-acl__|telmi_app_ready", "__app-acl__",
    "plugin:core|version", "plugin:core:app|version", "core:app|version", "allow-telmi-app-ready",
    "telmi_app_ready\u200d", "telmi_\u0430pp_ready", "x" * 5000,
]


@timeout(int(180 * SLOW))
def test_near_miss_and_random_names_are_refused_by_name(s):
    script = """
const names = %s;
const next = HOSTILE.rng(20261231);
for (let i = 0; i < 300; i++) names.push(HOSTILE.randomName(next));
const out = [];
for (const name of names) out.push([name, await HOSTILE.call(name, {})]);
const special = {};
for (const name of ['fenu_devtools', 'fenu_private_window', 'fenu_set_options', 'plugin:tray|new',
                    'plugin:tray|set_icon', '']) special[name] = await HOSTILE.call(name, {});
E2E.report('names', {results: out, special: special, road_violations: violations});
""" % json.dumps(NEAR_MISSES)
    for road, (r, app) in on_each_road(s, script, "names", 120).items():
        real = {"tts_stop", "tts_speak", "tts_available", "telmi_app_ready"}
        for name, got in r["results"]:
            assert name not in real, name
            assert got == refused(name), (road, name, got)
        sp = r["special"]
        for name in ("fenu_devtools", "fenu_private_window", "fenu_set_options"):
            assert sp[name] == {"state": "err", "error": "Command %s not found" % name}, (road, sp)
        assert sp["plugin:tray|new"] == sp["plugin:tray|set_icon"] == {"state": "err", "error": "plugin tray not found"}
        # A call that names no command is refused before admission.
        assert sp[""]["state"] == "err" and sp[""]["error"].startswith("invalid IPC call: "), (road, sp)
        assert (r["road_violations"] > 0) == (road == "message"), (road, r["road_violations"])


@timeout(int(90 * SLOW))
def test_a_name_with_a_nul_is_not_cut_short(s):
    script = """
const out = {};
for (const name of ['telmi_app_ready\\u0000', 'telmi_app_ready\\u0000x', 'plugin:app|version\\u0000|close'])
  out[name] = await HOSTILE.call(name, {});
E2E.report('nul', {results: out});
"""
    for road, (r, app) in on_each_road(s, script, "nul").items():
        for name, got in r["results"].items():
            assert got == refused(name), (road, name, got)


@timeout(int(240 * SLOW))
def test_wrong_kinds_raw_bytes_huge_and_deep_bodies(s):
    script = """
const kinds = [];
for (const [name, args, key] of HOSTILE.wrongKinds()) kinds.push([name, key, args, await HOSTILE.call(name, args)]);
const bytes = [];
for (const [name, base] of HOSTILE.WELL_FORMED)
  bytes.push([name, Object.keys(base)[0], await HOSTILE.call(name, new Uint8Array([0, 255, 123, 34, 10]))]);
bytes.push(['tts_stop', null, await HOSTILE.call('tts_stop', new Uint8Array(70000))]);
bytes.push(['plugin:app|version', null, await HOSTILE.call('plugin:app|version', new ArrayBuffer(16))]);
const odd = {};
for (const [label, args] of [['array', [1, 2, 3]], ['number', 5], ['string', 'x'], ['null', null], ['true', true]])
  odd[label] = await HOSTILE.call('tts_speak', args);
const big = {};
big.text_32mb = await HOSTILE.call('plugin:app|version', {pad: 'x'.repeat(32 << 20)}, 60000);
big.array_1m = await HOSTILE.call('plugin:app|version', {pad: new Array(1 << 20).fill(7)}, 60000);
big.chunk_32mb_bad = await HOSTILE.call('telmi_update_chunk', {data: 'A'.repeat(32 << 20) + '-'}, 60000);
big.speak_8mb = await HOSTILE.call('tts_speak', {text: 5, pad: 'y'.repeat(8 << 20)}, 60000);
const deep = {};
let echoed = 0;
await HOSTILE.api.event.listen('deep', () => { echoed++; });
for (const depth of [999, 1000, 10000, 30000, 100000]) {
  let value;
  try { value = HOSTILE.nested(depth); JSON.stringify({v: value}); } catch (e) { deep[depth] = {skipped: String(e)}; continue; }
  deep[depth] = {
    ignored: await HOSTILE.call('plugin:app|version', {pad: value}, 60000),
    as_text: await HOSTILE.call('tts_speak', {text: value}, 60000),
    emitted: await HOSTILE.call('plugin:event|emit', {event: 'deep', payload: value}, 60000),
    as_label: await HOSTILE.call('plugin:window|title', {label: value}, 60000),
  };
}
await HOSTILE.sleep(500);
E2E.report('kinds', {kinds: kinds, bytes: bytes, odd: odd, big: big, deep: deep, echoed: echoed,
                     version: await HOSTILE.call('plugin:app|version', {})});
"""
    for road, (r, app) in on_each_road(s, script, "kinds", 200).items():
        print(road, "deep:", {d: v.get("skipped") or {k: x["state"] for k, x in v.items()} for d, v in r["deep"].items()})
        for name, key, args, got in r["kinds"]:
            prefix = "invalid args `%s` for command `%s`: " % (key, name)
            assert got["state"] == "err" and got["error"].startswith(prefix), (road, name, args, got)
            if key in args and args[key] is not None and type(args[key]) is int and name != "telmi_update_begin":
                assert got["error"] == prefix + "invalid type: integer `%d`, expected a string" % args[key], got
            if key not in args:
                assert got["error"] == prefix + "command %s missing required key %s" % (name, key), got
        for name, key, got in r["bytes"]:
            if key is None:
                assert got["state"] == "ok", (road, name, got)
                continue
            assert got == {"state": "err", "error": "invalid args `%s` for command `%s`: command %s expected a value "
                           "for key %s but the IPC call used a bytes payload" % (key, name, name, key)}, (road, got)
        # A body that is not an object has no members: the text is missing.
        for label, got in r["odd"].items():
            assert got == {"state": "err", "error": "invalid args `text` for command `tts_speak`: "
                           "command tts_speak missing required key text"}, (road, label, got)
        version = r["version"]
        assert version["state"] == "ok", version
        big = r["big"]
        assert big["text_32mb"] == big["array_1m"] == version, (road, big)
        assert big["chunk_32mb_bad"] == {"state": "err", "error": "bad base64"}, (road, big)
        assert big["speak_8mb"]["state"] == "err", (road, big)
        # The arguments object itself is one level: 999 arrays inside it make the deepest body taken.
        too_deep = {"state": "err", "error": "invalid IPC call: the arguments are nested more than 1000 deep"}
        for depth, got in r["deep"].items():
            if "skipped" in got:
                continue  # the page's own JSON could not write it
            if int(depth) >= 1000:
                assert got == {k: too_deep for k in ("ignored", "as_text", "emitted", "as_label")}, (road, depth, got)
                continue
            assert got["ignored"] == version, (road, depth, got)
            assert got["as_text"]["state"] == "err" and got["as_text"]["error"].startswith(
                "invalid args `text` for command `tts_speak`: invalid type: "), (road, depth, got)
            assert got["emitted"]["state"] in ("ok", "err") and got["as_label"]["state"] in ("ok", "err"), got
        assert "skipped" not in r["deep"]["30000"], r["deep"]
        # Each deep payload that was emitted came back to the page's listener.
        assert r["echoed"] == sum(1 for v in r["deep"].values() if v.get("emitted", {}).get("state") == "ok"), r
    # tts_stop (no page arguments, so raw bytes do not matter) cancels; nothing else reached the engine.
    assert {tuple(c["argv"]) for c in s.spd_calls()} <= {("-C",)}, s.spd_calls()


@timeout(int(180 * SLOW))
def test_ten_thousand_calls_at_once_are_each_answered_once(s):
    script = """
const mix = [['plugin:app|version', {}], ['tts_available', {}], ['telmi_signin_state', {}],
             ['telmi_app_ready', {}], ['TELMI_APP_READY', {}], ['fenu_devtools', {}],
             ['plugin:path|join', {paths: ['a', 'b']}], ['tts_speak', {text: 5}],
             ['telmi_window_ctl', {op: 'nothing-such'}], ['plugin:window|title', {}]];
const t0 = performance.now();
const pending = [];
for (let i = 0; i < 10000; i++) {
  const [name, args] = mix[i % mix.length];
  pending.push(HOSTILE.call(name, args, 120000));
}
const got = await Promise.all(pending);
const wrong = [];
const firsts = got.slice(0, mix.length);
got.forEach((g, i) => { if (JSON.stringify(g) !== JSON.stringify(firsts[i % mix.length])) wrong.push([i, g]); });
E2E.report('burst', {firsts: firsts, wrong: wrong.slice(0, 20), wrong_count: wrong.length,
                     ms: performance.now() - t0});
"""
    for road, (r, app) in on_each_road(s, script, "burst", 150).items():
        firsts = r["firsts"]
        assert [f["state"] for f in firsts] == ["ok", "ok", "ok", "ok", "err", "err", "ok", "err", "err", "ok"], \
            (road, firsts)
        assert firsts[2]["value"] == {"signed_in": False} and firsts[3]["value"] is None, firsts
        assert firsts[4] == refused("TELMI_APP_READY"), firsts
        assert r["wrong_count"] == 0, (road, r["wrong"])


@timeout(int(150 * SLOW))
def test_calls_without_the_key_are_dropped_with_one_line_each(s):
    s.platform.page("/frame", s.page("""
const results = {};
const settle = (p) => Promise.race([p.then(() => 'answered', () => 'failed'),
                                    new Promise((r) => setTimeout(() => r('pending'), 3000))]);
results.api = typeof window.__TELMI__;
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
results.message = channel ? await settle(channel.postMessage({cmd: 'plugin:app|version', key: 'f'.repeat(64),
                                                              kind: 'application/json', payload: '{}'}))
                          : 'no channel';
results.scheme = await settle(fetch('ipc://localhost/invoke', {method: 'POST', body: '{}',
    headers: {'Content-Type': 'application/json', 'Telmi-Command': 'plugin:app|version'}}));
parent.postMessage({frame: location.host, results: results}, '*');
"""), host="foreign.test")
    script = """
const wrong = 'ab'.repeat(32);
const settle = (p) => Promise.race([p.then(() => 'answered', () => 'failed'),
                                    new Promise((r) => setTimeout(() => r('pending'), 3000))]);
// The message handler lives outside the page's reach; were it ever in reach, these calls would
// still have to be dropped.
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
const post = (message) => channel ? settle(channel.postMessage(message)) : 'no channel';
const forged = {
  scheme_wrong: await settle(fetch('ipc://localhost/invoke', {method: 'POST', body: '{}',
      headers: {'Content-Type': 'application/json', 'Telmi-Invoke-Key': wrong, 'Telmi-Command': 'plugin:app|version'}})),
  scheme_none: await settle(fetch('ipc://localhost/invoke', {method: 'POST', body: '{}',
      headers: {'Content-Type': 'application/json', 'Telmi-Command': 'telmi_signin_forget'}})),
  message_wrong: await post({cmd: 'plugin:app|version', key: wrong, kind: 'application/json', payload: '{}'}),
  message_none: await post({cmd: 'telmi_signin_forget', kind: 'application/json', payload: '{}'}),
  message_number: await post({cmd: 'plugin:app|version', key: 5}),
  message_text: await post('plugin:app|version'),
};
const frames = {};
window.addEventListener('message', (e) => { if (e.data && e.data.frame) frames[e.data.frame] = e.data.results; });
const f = document.createElement('iframe');
f.src = 'https://foreign.test/frame';
document.body.appendChild(f);
await HOSTILE.sleep(9000);
E2E.report('forged', {forged: forged, frames: frames, wrong: wrong, road_violations: violations});
"""
    for road, (r, app) in on_each_road(s, script, "forged", 60).items():
        forged = r["forged"]
        scheme_blocked = road == "message"
        for k, v in forged.items():
            if k.startswith("message"):
                assert v == "no channel", (road, k, v)
            elif scheme_blocked:
                assert v == "failed", (road, k, v)  # the policy stops the fetch before the shell
            else:
                assert v == "pending", (road, k, v)
        frame = r["frames"].get("foreign.test")
        assert frame == {"api": "undefined", "message": "no channel", "scheme": "pending"}, (road, r["frames"])
        lines = [l for l in app.stderr_lines() if l.startswith("ipc: dropped")]
        assert all(DROPPED_LINE.match(l) for l in lines), lines
        roads = [DROPPED_LINE.match(l).group(1) for l in lines]
        # One line per dropped call: the frame's and the page's forged ones that reached the shell.
        expected_scheme = 1 + (0 if scheme_blocked else 2)
        assert roads.count("scheme") == expected_scheme and roads.count("message") == 0, (road, lines)
        assert r["wrong"] not in app.stderr() and not KEY_LIKE.search(app.stderr()), app.stderr()[-2000:]
    assert s.keyring_search({"service": "test.telmi.desktop.signin"}) == []


@timeout(int(150 * SLOW))
def test_calls_while_the_page_goes_away_and_after_its_window_closed(s):
    s.platform.page("/app/marovi", hostile_page(s, """
const first = E2E.params.get('again') !== '1';
if (first) {
  const started = [];
  // Task commands in flight while the page goes: their answers must find no page. A quick call
  // after them answered means the application has received them (a scheme request the page
  // drops before it reaches the application never starts a job); they hold the lock in turn,
  // 0.3 s each, so most of them are still running when the page leaves.
  for (let i = 0; i < 50; i++) started.push(HOSTILE.call('telmi_signin_mint', {access: 'hostile-' + i}));
  await HOSTILE.call('plugin:app|version', {});
  for (let i = 0; i < 2000; i++) started.push(HOSTILE.call(i % 2 ? 'plugin:app|version' : 'telmi_window_ctl',
                                                          i % 2 ? {} : {op: 'nothing-such'}));
  // Calls with a trace of their own: the navigation may cut off their requests, and none may
  // then run twice (sent again on the other road).
  for (let i = 0; i < 40; i++) started.push(HOSTILE.call('tts_speak', {text: 'leaving-' + i}));
  await E2E.report('leaving', {});
  location.replace(location.pathname + '?again=1');
} else {
  const out = {version: await HOSTILE.call('plugin:app|version', {})};
  out.opened = await HOSTILE.call('telmi_open_window', {url: 'https://app.telmi.test/app/closing', label: 'telmi-vorta-closing'});
  await E2E.report('back', out);
  await HOSTILE.sleep(6000);
  E2E.report('after', await HOSTILE.call('plugin:app|version', {}));
}
"""))
    s.platform.page("/app/closing", hostile_page(s, """
const inflight = [];
for (let i = 0; i < 500; i++) inflight.push(HOSTILE.call('plugin:app|version', {}));
inflight.push(HOSTILE.call('telmi_window_ctl', {op: 'close'}));
for (let i = 0; i < 500; i++) inflight.push(HOSTILE.call('telmi_window_ctl', {op: 'front'}));
await E2E.report('closing', {});
"""))
    s.platform.script("/api/sso/ticket", status=401, json={}, delay_head=0.3)
    app = s.start_app()
    s.platform.wait_report("leaving", 30)
    back = s.platform.wait_report("back", 30)
    assert back["version"]["state"] == "ok" and back["opened"] == {"state": "ok", "value": None}, back
    s.platform.wait_report("closing", 30)
    wait_for(lambda: len(app.windows()) == 1, 20, "the panel window to close itself")
    # The main page goes on being answered once the panel window and its calls are gone.
    assert s.platform.wait_report("after", 30)["state"] == "ok"
    # The mints ran to their end although no page was left to answer them.
    wait_for(lambda: sum(1 for l in app.stderr_lines() if l.startswith("[telmi-signin] mint: ")) == 50, 60,
             "fifty mint jobs to end")
    spoken = [c["argv"][-1] for c in s.spd_calls() if c["argv"] != ["-C"]]
    assert len(spoken) == len(set(spoken)), spoken
    assert app.alive() and app.wait_window().mapped()


PATH_TRICKS = [
    ("../../../../etc/evil.AppImage", "evil.AppImage"),
    ("/tmp/../x.deb", "x.deb"),
    ("..\\..\\Windows\\System32\\evil.exe", "evil.exe"),
    ("C:\\Users\\x\\..\\..\\evil.msi", "evil.msi"),
    ("%2e%2e%2fevil.deb", "2e2e2fevil.deb"),
    ("evil.deb\u0000.sh", "unsupported"),
    ("\uff0e\uff0e\uff0fevil.deb", "evil.deb"),
    ("evil\u202egpj.deb", "evilgpj.deb"),
    ("~/evil.deb", "evil.deb"),
    ("-rf.deb", "-rf.deb"),
    ("$(touch pwned).deb", "touchpwned.deb"),
    ("`id`.AppImage", "id.AppImage"),
    ("a;b|c&d.exe", "abcd.exe"),
    ("x.deb/", None), ("x.deb\\", None), ("..", None), ("./.", None), ("/", None),
    ("...deb", "unsupported"), ("evil.deb.", "evil.deb"), ("evil.sh", "unsupported"),
    ("evil.deb/evil.sh", "unsupported"), ("." * 200 + "evil.deb", "evil.deb"),
]


@timeout(int(90 * SLOW))
def test_installer_names_with_path_tricks_stay_in_the_update_folder(s):
    tmp = s.path("tmp")
    os.makedirs(tmp)
    s.platform.page("/app/marovi", hostile_page(s, """
const out = [];
for (const name of %s) out.push(await HOSTILE.call('telmi_update_begin', {filename: name}));
E2E.report('names', {results: out});
""" % json.dumps([n for n, _ in PATH_TRICKS])))
    s.start_app(env={"TMPDIR": tmp})
    got = s.platform.wait_report("names", 40)["results"]
    folder = os.path.join(tmp, "telmi-update")
    made = set()
    for (name, want), answer in zip(PATH_TRICKS, got):
        if want is None:
            assert answer == {"state": "err", "error": "bad installer name"}, (name, answer)
        elif want == "unsupported":
            assert answer == {"state": "err", "error": "unsupported installer kind"}, (name, answer)
        else:
            assert answer == {"state": "ok", "value": os.path.join(folder, want)}, (name, answer)
            made.add(want)
    everything = sorted(os.path.relpath(os.path.join(d, f), tmp) for d, _, fs in os.walk(tmp) for f in fs)
    assert everything == sorted(os.path.join("telmi-update", m) for m in made), everything
    assert not os.path.exists("/etc/evil.AppImage") and not os.path.exists(os.path.join(s.home, "pwned"))
