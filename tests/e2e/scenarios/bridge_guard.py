"""The launcher guard with real navigations of real windows: launcher entry pages sent back to
the start address, sign-in and hand-off addresses left alone, another panel sent back only when
reached from the launcher, the stop after three returns within 15 s and the fresh count after
it, the address counter when session storage fails, and a panel window sent back to the built-in
start address.

Every page of these scenarios is a walker: it reports where it landed (address, referrer, the
guard's session-storage record, the length of the session history) and then runs what the
runner serves it, one snippet after another, so every step is a real navigation of the page."""
import json
import time
import urllib.parse

from harness import START_ADDRESS, timeout, wait_for

ORIGIN = "https://app.telmi.test"
BOUNCE_KEY = "telmi.scope.bounce"
LAUNCHER_ENTRIES = ("/", "/index.html", "/index.htm", "/home")

WALKER = """
const id = Math.random().toString(36).slice(2) + Date.now().toString(36);
let record;
try { record = sessionStorage.getItem('%(key)s'); } catch (e) { record = {throws: String(e)}; }
await E2E.report('landing', {id: id, path: location.pathname, search: location.search,
                             referrer: document.referrer, record: record, history: history.length,
                             now: Date.now(), boot_lang: E2E.globals().boot_lang});
for (let n = 0; ; ) {
  const r = await fetch('/__walk/' + id + '/' + n, {cache: 'no-store'});
  if (!r.ok) { await new Promise(function (ok) { setTimeout(ok, 100); }); continue; }
  let out;
  try { out = {value: await (new Function('return (async function () {' + await r.text() + '})()'))()}; }
  catch (e) { out = {error: String(e)}; }
  await E2E.report('ran', Object.assign({id: id, n: n}, out));
  n++;
}
""" % {"key": BOUNCE_KEY}


class Walk:
    """Serves the walker on the given paths and drives it."""

    def __init__(self, s, paths, host="app.telmi.test"):
        self.s, self.sent = s, {}
        for path in paths:
            s.platform.page(path, s.page(WALKER), host=host)

    def serve_walker(self, path, host):
        self.s.platform.page(path, self.s.page(WALKER), host=host)

    def landing(self, path, since=0, timeout_s=20, where=None):
        """The first landing on path reported after the report position since."""
        return self.s.platform.wait_report(
            "landing", timeout_s, since, where=lambda r: r["path"] == path and (where is None or where(r)))

    def run(self, landing, js, wait=True):
        """Runs js (the body of an async function) in the landed page; its value when wait."""
        n = self.sent.get(landing["id"], 0)
        self.sent[landing["id"]] = n + 1
        since = self.s.platform.mark()
        self.s.platform.page("/__walk/%s/%d" % (landing["id"], n), js, host=landing["_host"],
                             content_type="text/javascript")
        if not wait:
            return None
        r = self.s.platform.wait_report("ran", 20, since, where=lambda r: r["id"] == landing["id"] and r["n"] == n)
        assert "error" not in r, r
        return r.get("value")

    def go(self, landing, address, first=""):
        """Has the landed page follow a link to address (a new history entry); returns the report
        and request positions from before the navigation."""
        marks = self.s.platform.mark(), self.s.platform.request_mark()
        self.run(landing, "%s\nsetTimeout(function () { location.href = %s; }, 0);" % (first, json.dumps(address)))
        return marks

    def stays(self, landing, request_since, settle_s=2.0):
        """Checks that nothing took the landed page anywhere: no later landing, no later page
        request of the window's panel."""
        time.sleep(settle_s)
        later = [r for r in self.s.platform.reports("landing") if r["_seq"] > landing["_seq"]]
        assert not later, (landing, later)
        back = self.s.platform.requests(path="/app/marovi", method="GET", since=request_since)
        assert not back, (landing, back)


def record_of(landing):
    return json.loads(landing["record"]) if isinstance(landing["record"], str) else landing["record"]


def start_main(s, walk):
    since = s.platform.mark()
    app = s.start_app()
    app.wait_window(60)
    return app, walk.landing("/app/marovi", since, 30)


def query(landing):
    return urllib.parse.parse_qs(landing["search"][1:], keep_blank_values=True)


@timeout(120)
def test_launcher_entry_pages_go_back_and_sign_in_addresses_stay(s):
    walk = Walk(s, ("/app/marovi",) + LAUNCHER_ENTRIES)
    app, here = start_main(s, walk)
    assert ORIGIN + here["path"] + here["search"] == START_ADDRESS and here["history"] == 1, here

    for path in LAUNCHER_ENTRIES:
        marks = walk.go(here, path, first="sessionStorage.removeItem('%s');" % BOUNCE_KEY)
        back = walk.landing("/app/marovi", marks[0])
        # The guard replaced the launcher's history entry: one entry more than before, for the
        # page's own navigation only, and the launcher page as the referrer.
        assert ORIGIN + back["path"] + back["search"] == START_ADDRESS, (path, back)
        assert back["referrer"] == ORIGIN + path and back["history"] == here["history"] + 1, (path, here, back)
        assert record_of(back)["n"] == 1, (path, back)
        got = [(r["path"], r["query"]) for r in s.platform.requests(method="GET", since=marks[1])
               if r["path"] in (path, "/app/marovi")]
        assert got == [(path, ""), ("/app/marovi", "standalone=1&sv=1.0.0.14")], (path, got)
        here = back

    # A sign-in or hand-off key in the query, with a value or none, keeps the launcher page.
    for address in ("/?ticket=x", "/index.html?next=/app/marovi", "/home?share"):
        marks = walk.go(here, address)
        path = address.partition("?")[0]
        landed = walk.landing(path, marks[0])
        assert landed["search"] == "?" + address.partition("?")[2], (address, landed)
        walk.stays(landed, marks[1])
        here = landed

    # The same launcher page on another origin of the platform is not the window's own.
    walk.serve_walker("/", "play.telmi.test")
    marks = walk.go(here, "https://play.telmi.test/")
    landed = walk.landing("/", marks[0], where=lambda r: r["_host"] == "play.telmi.test")
    walk.stays(landed, marks[1])
    assert app.alive()


@timeout(120)
def test_another_panel_goes_back_only_when_reached_from_the_launcher(s):
    walk = Walk(s, ("/app/marovi", "/", "/app/other", "/app/marovix", "/app/marovi/inner"))
    app, here = start_main(s, walk)

    # Reached from the panel itself: every other page of the origin is left alone, also one
    # whose path only begins like the panel's, and the pages below the panel's own path.
    for address in ("/app/other", "/app/marovix", "/app/marovi/inner"):
        marks = walk.go(here, address)
        landed = walk.landing(address, marks[0])
        assert landed["referrer"] == ORIGIN + here["path"] + here["search"], (here, landed)
        walk.stays(landed, marks[1])
        here = landed

    # From a launcher page (kept by a hand-off key), another panel goes back to the start address.
    marks = walk.go(here, "/?share=1")
    launcher = walk.landing("/", marks[0])
    marks = walk.go(launcher, "/app/other")
    other_request = wait_for(lambda: s.platform.requests(path="/app/other", since=marks[1]), 10, "/app/other")
    back = walk.landing("/app/marovi", marks[0])
    assert ORIGIN + back["path"] + back["search"] == START_ADDRESS, back
    assert back["referrer"] == ORIGIN + "/app/other", back
    assert (dict(other_request[0]["headers"]).get("Referer")) == ORIGIN + "/?share=1", other_request

    # The same step without a referrer (a link with rel=noreferrer) leaves the panel alone.
    marks = walk.go(back, "/?share=1")
    launcher = walk.landing("/", marks[0])
    marks = s.platform.mark(), s.platform.request_mark()
    walk.run(launcher, """
const a = document.createElement('a');
a.href = '/app/other';
a.rel = 'noreferrer';
document.body.appendChild(a);
setTimeout(function () { a.click(); }, 0);
""")
    landed = walk.landing("/app/other", marks[0])
    assert landed["referrer"] == "", landed
    walk.stays(landed, marks[1])
    assert app.alive()


@timeout(120)
def test_three_returns_within_15_s_then_the_launcher_stays(s):
    walk = Walk(s, ("/app/marovi", "/", "/home"))
    # The panel page goes straight back to the launcher whenever the bounce flag is set: a start
    # address that itself leads to the launcher.
    bounce = s.page(WALKER.replace("const id =", "if (sessionStorage.getItem('e2e.bounce')) { "
                                   "location.href = '/'; return; }\nconst id =", 1))
    app, here = start_main(s, walk)
    s.platform.page("/app/marovi", bounce)
    marks = walk.go(here, "/", first="sessionStorage.setItem('e2e.bounce', '1');")
    stayed = walk.landing("/", marks[0], 30)
    walk.stays(stayed, s.platform.request_mark(), 1.0)
    visits = [r["path"] for r in s.platform.requests(method="GET", since=marks[1]) if r["path"] in ("/", "/app/marovi")]
    assert visits == ["/", "/app/marovi"] * 3 + ["/"], visits
    record = record_of(stayed)
    assert record["n"] == 3 and stayed["now"] - record["t"] < 15000, stayed
    assert list(json.loads(stayed["record"])) == ["n", "t"], stayed

    # Once 15 s have passed since the latest return, the count starts again.
    walk.run(stayed, "sessionStorage.removeItem('e2e.bounce');")
    time.sleep(max(0.0, (record["t"] + 15200 - stayed["now"]) / 1000.0))
    marks = walk.go(stayed, "/home")
    back = walk.landing("/app/marovi", marks[0])
    assert back["referrer"] == ORIGIN + "/home" and record_of(back)["n"] == 1, back
    assert app.alive()


# Fills the origin's session storage until it refuses even one more character.
FILL_STORAGE = """
let size = 1 << 20, n = 0, total = 0;
for (;;) {
  if (total > (64 << 20)) return 'no quota';
  try { sessionStorage.setItem('fill' + n, 'x'.repeat(size)); n++; total += size; }
  catch (e) { if (size === 1) break; size = size >> 1; }
}
try { sessionStorage.setItem('%s', '{"n":0,"t":0}'); return 'accepted'; }
catch (e) { return e.name; }
""" % BOUNCE_KEY


@timeout(150)
def test_the_address_counter_when_session_storage_fails(s):
    walk = Walk(s, ("/app/marovi", "/", "/home"))
    app, here = start_main(s, walk)

    def steps(here, first, road):
        """'/' -> tlb 1, '/?tlb=1' -> tlb 2, '/?tlb=2' stays; the record is never written."""
        for seen, address in enumerate(("/", "/?tlb=1")):
            marks = walk.go(here, address, first=first if seen == 0 else "")
            back = walk.landing("/app/marovi", marks[0])
            assert back["search"] == "?standalone=1&sv=1.0.0.14&tlb=%d" % (seen + 1), (road, address, back)
            assert back["referrer"] == ORIGIN + address, (road, back)
            here = back
        marks = walk.go(here, "/home?tlb=2")
        stayed = walk.landing("/home", marks[0])
        walk.stays(stayed, marks[1])
        return stayed

    # A record that is not JSON.
    stayed = steps(here, "sessionStorage.setItem('%s', '{n: 1');" % BOUNCE_KEY, "bad record")
    assert stayed["record"] == "{n: 1", stayed

    # A storage that refuses the write: full up to its quota.
    marks = walk.go(stayed, START_ADDRESS, first="sessionStorage.clear();")
    here = walk.landing("/app/marovi", marks[0])
    assert walk.run(here, FILL_STORAGE) == "QuotaExceededError"
    stayed = steps(here, "", "full storage")
    assert stayed["record"] is None, stayed
    assert app.alive()


@timeout(120)
def test_a_panel_window_goes_back_to_the_builtin_start_address(s):
    walk = Walk(s, ("/app/marovi", "/", "/home"))
    app, main = start_main(s, walk)
    main_window = app.windows()[0]
    # One return in the main window first: the panel window keeps a count of its own.
    marks = walk.go(main, "/home")
    main = walk.landing("/app/marovi", marks[0])
    assert record_of(main)["n"] == 1, main

    marks = s.platform.mark(), s.platform.request_mark()
    opened = walk.run(main, """
return await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/', label: 'telmi-vorta-x'});
""")
    assert opened == {"ok": True, "value": None}, opened
    app.wait_window(where=lambda w: w.id != main_window.id)
    back = walk.landing("/app/marovi", marks[0])
    assert ORIGIN + back["path"] + back["search"] == START_ADDRESS, back
    assert back["boot_lang"] is None and back["referrer"] == ORIGIN + "/", back
    assert back["history"] == 1 and record_of(back)["n"] == 1, back
    got = [r["path"] for r in s.platform.requests(method="GET", since=marks[1]) if r["path"] in ("/", "/app/marovi")]
    assert got == ["/", "/app/marovi"], got
    assert len(app.windows()) == 2
