"""Calls forged with the real invoke key, as a page that had learnt it would send them: the same
bytes reach the shell on both roads and get the same answer. A JSON text followed by a NUL byte
and more text is not JSON, on the message road too, where the payload arrives as a script value
that a reader of C strings would cut at the NUL.

The key is only ever in the application's memory: the test reads it from there (as root, or as
the same user) and serves it to the page at an address of its own."""
import json
import re

from harness import timeout, wait_for

KEY_ADDRESS = "/e2e/invoke-key"
# The page API is called with the key as its first argument, a JSON string of 32 hex digits.
KEY_IN_SCRIPT = re.compile(rb'\)\("([0-9a-f]{32})",')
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


def invoke_key_of(pid):
    """The invoke key from the writable memory of the application process."""
    with open("/proc/%d/maps" % pid) as maps:
        regions = []
        for line in maps:
            fields = line.split()
            low, high = (int(x, 16) for x in fields[0].split("-"))
            if fields[1].startswith("rw") and high - low <= 256 << 20:
                regions.append((low, high))
    with open("/proc/%d/mem" % pid, "rb", 0) as mem:
        for low, high in regions:
            try:
                mem.seek(low)
                found = KEY_IN_SCRIPT.search(mem.read(high - low))
            except OSError:
                continue
            if found:
                return found.group(1).decode()
    return None


@timeout(60)
def test_a_nul_inside_the_arguments_is_not_json_on_either_road(s):
    s.platform.page("/app/marovi", s.page(FORGER % {"address": KEY_ADDRESS}))
    since = s.platform.mark()
    app = s.start_app()
    key = wait_for(lambda: invoke_key_of(app.pid), 20, "the invoke key in the application's memory", 0.2)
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
