"""The desktop bridge in real webviews: window messages from the page and from frames reach the
speech commands (the spd-say stand-in records them), pongs go back to the sender, untrusted
senders get nothing; the guard's decision function is there for pages."""
from harness import timeout, wait_for

# The page speaks through its parent, which in the top frame is the window itself.
PING_THEN_SPEAK = """
var pongs = 0;
window.addEventListener('message', function (e) { if (e.data && e.data.type === 'telmi.tts.pong') pongs++; });
parent.postMessage({type: 'telmi.tts.ping'}, '*');
await new Promise(function (r) { setTimeout(r, 1500); });
parent.postMessage({type: 'telmi.tts.speak', text: '  salam  ', lang: 'fa-IR', rate: 0.5}, '*');
parent.postMessage({type: 'telmi.tts.speak', text: '-12 is a number'}, '*');
await new Promise(function (r) { setTimeout(r, 1500); });
parent.postMessage({type: 'telmi.tts.stop'}, '*');
await new Promise(function (r) { setTimeout(r, 1000); });
E2E.report('speech', {pongs: pongs, installed: window.__TELMI_DESKTOP_BRIDGE_INSTALLED__ === true,
                      desktop: window.__TELMI_DESKTOP__ === true});
"""


@timeout(90)
def test_page_messages_reach_the_speech_engine(s):
    s.platform.page("/app/marovi", s.page(PING_THEN_SPEAK))
    s.start_app()
    r = s.platform.wait_report("speech", 40)
    assert r["pongs"] == 1 and r["installed"] and r["desktop"], r
    # Each speak waits for its cancel, but nobody waits for a speech process: its record may land
    # after the next cancel's.
    calls = [c["argv"] for c in s.spd_calls()]
    assert calls[0] == ["-C"] and calls.count(["-C"]) == 3 and calls[-1] == ["-C"], calls
    assert [c for c in calls if c != ["-C"]] == [["-r", "-50", "-l", "fa", "--", "salam"],
                                                 ["-r", "0", "-l", "fa", "--", "-12 is a number"]], calls


FRAMES = """
function frame(src) {
  return new Promise(function (resolve) {
    var f = document.createElement('iframe');
    f.onload = function () { resolve(f); };
    f.src = src;
    document.body.appendChild(f);
  });
}
var results = {};
window.addEventListener('message', function (e) {
  if (e.data && e.data.frame) results[e.data.frame] = e.data.pongs;
});
await frame('https://play.telmi.test/frame?name=trusted');
var sandboxed = document.createElement('iframe');
sandboxed.setAttribute('sandbox', 'allow-scripts');
sandboxed.srcdoc = "<script>var n=0;addEventListener('message',function(e){if(e.data&&e.data.type==='telmi.tts.pong')n++;});" +
  "parent.postMessage({type:'telmi.tts.speak',text:'untrusted'},'*');parent.postMessage({type:'telmi.tts.ping'},'*');" +
  "setTimeout(function(){parent.postMessage({frame:'untrusted',pongs:n},'*');},2500);<\\/script>";
document.body.appendChild(sandboxed);
await new Promise(function (r) { setTimeout(r, 4000); });
E2E.report('frames', {results: results});
"""

FRAME_PAGE = """
var n = 0;
window.addEventListener('message', function (e) { if (e.data && e.data.type === 'telmi.tts.pong') n++; });
parent.postMessage({type: 'telmi.tts.ping'}, '*');
setTimeout(function () { parent.postMessage({frame: E2E.params.get('name'), pongs: n}, '*'); }, 2500);
"""


@timeout(90)
def test_a_trusted_frame_gets_its_pong_and_an_untrusted_one_nothing(s):
    s.platform.page("/app/marovi", s.page(FRAMES))
    s.platform.page("/frame", s.page(FRAME_PAGE), host="play.telmi.test")
    s.start_app()
    r = s.platform.wait_report("frames", 40)
    assert r["results"] == {"trusted": 1, "untrusted": 0}, r
    assert s.spd_calls() == [], "the untrusted speak said nothing"


SCOPE_TARGET = """
E2E.report('scope', {type: typeof window.__tlScopeTarget,
                     target: window.__tlScopeTarget(window.__TL_PANEL_URL, location.origin + '/', ''),
                     own: window.__tlScopeTarget(window.__TL_PANEL_URL, location.href, '')});
"""


@timeout(60)
def test_scope_target_is_exposed_to_pages(s):
    s.platform.page("/app/marovi", s.page(SCOPE_TARGET))
    s.start_app()
    r = s.platform.wait_report("scope", 30)
    assert r == dict(r, type="function", target=s.start_address, own=""), r
