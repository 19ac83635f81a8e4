"""Calls forged with the real invoke key, as a page that had learnt it would send them: the same
bytes reach the shell on both roads and get the same answer. A JSON text followed by a NUL byte
and more text is not JSON, on the message road too, where the payload arrives as a script value
that a reader of C strings would cut at the NUL.

The test reads the key from the application's memory and serves it to the page at an address of
its own."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from _invoke_key import invoke_key_of  # noqa: E402
from harness import timeout  # noqa: E402

KEY_ADDRESS = "/e2e/invoke-key"
NOT_JSON = "invalid IPC call: the arguments are not valid JSON"

FORGER = """
let key = null;
while (key === null) {
  const r = await fetch('%(address)s', {cache: 'no-store'});
  if (r.ok) key = (await r.text()).trim();
  else await new Promise((done) => setTimeout(done, 100));
}
const payload = '{"text":"x"}' + '\\u0000' + 'garbage';
const out = {};
const scheme = await fetch('ipc://localhost/invoke', {method: 'POST', body: payload, headers: {
  'Content-Type': 'application/json', 'Telmi-Invoke-Key': key, 'Telmi-Command': 'tts_speak'}});
out.scheme = {status: scheme.status, value: JSON.parse(await scheme.text())};
// Where page scripts cannot post to the channel at all, a page cannot forge this either.
const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
if (channel) {
  const reply = await channel.postMessage({cmd: 'tts_speak', key: key, kind: 'application/json', payload: payload});
  out.message = typeof reply === 'string' ? JSON.parse(reply) : reply;
}
await new Promise((done) => setTimeout(done, 1000));
E2E.report('forged', out);
"""


@timeout(60)
def test_a_nul_inside_the_arguments_is_not_json_on_either_road(s):
    s.platform.page("/app/marovi", s.page(FORGER % {"address": KEY_ADDRESS}))
    since = s.platform.mark()
    app = s.start_app()
    key = invoke_key_of(app)
    s.platform.page(KEY_ADDRESS, key)
    r = s.platform.wait_report("forged", 30, since)
    assert r["scheme"] == {"status": 400, "value": NOT_JSON}, r
    if "message" in r:
        assert r["message"] == {"ok": False, "value": NOT_JSON}, r
    spoken = [c["argv"] for c in s.spd_calls() if c["argv"] and c["argv"][-1] == "x"]
    assert spoken == [], spoken
    assert app.alive(), app.stderr()[-3000:]
    roads = [road for road in ("scheme", "message") if road in r]
    print("forged on the %s road: %s" % (" and ".join(roads), json.dumps({road: r[road] for road in roads})))
