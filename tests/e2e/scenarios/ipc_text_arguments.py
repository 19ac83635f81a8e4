"""Arguments reach a command alike on both roads. The page makes each call on the scheme road,
then its content security policy forbids the scheme and it makes the same calls again, which go
by the message road. There, arguments that are an object of text members alone travel as their
names and their texts, not as one JSON text; every other argument as JSON text. Each call's
answer, and the payload the shell's event brings back, must be the same on both roads."""
import json

from harness import timeout

PAGE = """
const api = E2E.api();
let delivered = null;
await api.event.listen('echo', (e) => { delivered = e.payload; });
const big = 'QUJD'.repeat(1 << 20);                        // 4 MiB of base64 text
const tricky = 'é ا 🙂 \\u0000 \\n\\t"\\\\ \\u2028 \\u001f end';
const bare = Object.create(null);
bare.event = 'echo';
bare.payload = 'from an object without a prototype';
class Carrier { constructor() { this.event = 'echo'; this.payload = 'from a class'; } }
const cases = {
  plain: {event: 'echo', payload: 'plain'},
  tricky: {event: 'echo', payload: tricky},
  empty_text: {event: 'echo', payload: ''},
  big: {event: 'echo', payload: big},
  no_prototype: bare,
  class_instance: new Carrier(),
  to_json: {event: 'echo', payload: 'not sent', toJSON() { return {event: 'echo', payload: 'sent instead'}; }},
  proto_key: {event: 'echo', payload: 'p', ['__proto__']: 'an own member'},
  names_beside: {'événement': 'x', event: 'echo', payload: 'names beside', '': 'empty name'},
  lone_surrogate: {event: 'echo', payload: 'a\\ud800b'},
  lone_surrogate_name: {event: 'echo', payload: 'p', ['\\udc00']: 'x'},
  number_member: {event: 'echo', payload: 5},
  no_members: {},
  wrong_name: {Event: 'echo', payload: 'p'},
};
// A text of megabytes is reported by its length and a few marks, not as it is.
const shown = (v) => typeof v === 'string' && v.length > 1000
    ? {length: v.length, head: v.slice(0, 8), tail: v.slice(-8), same_as_big: v === big} : v;
async function round() {
  const out = {};
  for (const [name, args] of Object.entries(cases)) {
    delivered = undefined;
    let answer;
    try { answer = {ok: await api.core.invoke('plugin:event|emit', args)}; }
    catch (e) { answer = {err: String(e)}; }
    await new Promise((done) => setTimeout(done, 30));    // the event travels apart from the answer
    out[name] = {answer: answer, delivered: shown(delivered)};
  }
  return out;
}
let violations = 0;
document.addEventListener('securitypolicyviolation', (e) => {
  if (String(e.blockedURI).indexOf('ipc:') === 0) violations++;
});
const scheme = await round();
const policy = document.createElement('meta');
policy.httpEquiv = 'Content-Security-Policy';
policy.content = "connect-src 'self'";
document.head.appendChild(policy);
const message = await round();
await new Promise((done) => setTimeout(done, 100));
E2E.report('rounds', {scheme: scheme, message: message, violations: violations});
"""

BIG = {"length": 4 << 20, "head": "QUJDQUJD", "tail": "QUJDQUJD", "same_as_big": True}
DELIVERED = {
    "plain": "plain",
    "tricky": "é ا 🙂 \u0000 \n\t\"\\ \u2028 \u001f end",
    "empty_text": "",
    "big": BIG,
    "no_prototype": "from an object without a prototype",
    "class_instance": "from a class",
    "to_json": "sent instead",
    "proto_key": "p",
    "names_beside": "names beside",
    "number_member": 5,
}


@timeout(90)
def test_arguments_reach_the_shell_alike_on_both_roads(s):
    s.platform.page("/app/marovi", s.page(PAGE))
    since = s.platform.mark()
    app = s.start_app()
    r = s.platform.wait_report("rounds", 60, since)
    # The first call refused on the scheme sends the page API to the message road for good.
    assert r["violations"] >= 1, r["violations"]
    for name, expected in DELIVERED.items():
        assert r["scheme"][name] == {"answer": {"ok": None}, "delivered": expected}, (name, r["scheme"][name])
    for name in ("lone_surrogate", "lone_surrogate_name", "no_members", "wrong_name"):
        assert "err" in r["scheme"][name]["answer"], (name, r["scheme"][name])
    differing = {name: (r["scheme"][name], r["message"].get(name)) for name in r["scheme"]
                 if r["message"].get(name) != r["scheme"][name]}
    assert differing == {}, json.dumps(differing, ensure_ascii=False)[:3000]
    assert app.alive(), app.stderr()[-3000:]
    print("both roads:", json.dumps({n: r["scheme"][n]["answer"] for n in r["scheme"]}, ensure_ascii=False)[:1500])
