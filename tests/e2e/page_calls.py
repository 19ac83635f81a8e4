"""Pages that make command calls and report their outcomes, for scenarios that check answers.

An outcome is what E2E.invoke (pages/e2e.js) reports for one call: {ok: true, value} or
{ok: false, error}; ok() and err() build the expected ones.

    s.platform.page("/app/marovi", calls_page(s, [["telmi_app_ready", {}]]))
    assert s.platform.wait_report("calls")["results"] == [ok()]

A stepping page instead takes its calls batch by batch while the application runs:

    s.platform.page("/app/marovi", stepping_page(s))
    app = s.start_app()
    s.platform.wait_report("ready")
    step = Steps(s)
    assert step(["telmi_window_ctl", {"op": "maximize"}]) == [ok()]
"""
import json

from harness import wait_for


def ok(value=None):
    return {"ok": True, "value": value}


def err(text):
    return {"ok": False, "error": text}


def calls_script(calls, kind="calls"):
    """Page script that makes each (name, args) call in turn and reports every outcome as kind."""
    return """
const out = [];
for (const [name, args] of %s) out.push(await E2E.invoke(name, args));
E2E.report(%s, {results: out});
""" % (json.dumps(calls), json.dumps(kind))


def calls_page(s, calls, kind="calls"):
    return s.page(calls_script(calls, kind))


# What the page sees of its window once a batch has run: the inner size in CSS pixels (the
# window's logical size), the screen, the pixel ratio and whether its document has the focus.
VIEW_SCRIPT = """{inner: [innerWidth, innerHeight], screen: [screen.width, screen.height],
  ratio: devicePixelRatio, focus: document.hasFocus()}"""


def stepping_page(s, events=False, view=False):
    """A page that fetches numbered batches of calls from the platform (/__step/N) as Steps serves
    them, runs each batch in order and reports its outcomes as stepN. events: the report also
    carries the "telmi://update-progress" payloads received since the previous batch. view: it
    also carries the page's view of its window (VIEW_SCRIPT), read after the batch."""
    extra = (", events: events.splice(0)" if events else "") + (", view: " + VIEW_SCRIPT if view else "")
    return s.page("""
var next = 0, busy = false, events = [];
%s
async function poll() {
  if (busy) return;
  busy = true;
  try {
    const r = await fetch('/__step/' + next, {cache: 'no-store'});
    if (r.ok) {
      const out = [];
      for (const [name, args] of await r.json()) out.push(await E2E.invoke(name, args));
      await E2E.report('step' + next, {results: out%s});
      next++;
    }
  } finally { busy = false; }
}
E2E.report('ready', E2E.globals());
setInterval(poll, 100);
""" % ("await E2E.api().event.listen('telmi://update-progress', function (e) { events.push(e.payload); });"
       if events else "", extra))


class Steps:
    """step(call, ...) has the stepping page make the calls and returns their outcomes;
    step.report(call, ...) returns the page's whole report of them."""

    def __init__(self, s, timeout_s=30):
        self.s, self.n, self.timeout_s = s, 0, timeout_s

    def serve(self, *calls):
        kind = "step%d" % self.n
        self.s.platform.page("/__step/%d" % self.n, json.dumps(list(calls)), content_type="application/json")
        self.n += 1
        return kind

    def report(self, *calls):
        return self.s.platform.wait_report(self.serve(*calls), self.timeout_s)

    def __call__(self, *calls):
        return self.report(*calls)["results"]

    def view(self):
        """The page's view of its window now (a stepping page made with view=True)."""
        return self.report()["view"]

    def wait_view(self, check, what, timeout_s=10):
        """The page's view once check(view) holds; fails with the last view seen."""
        seen = []

        def probe():
            seen[:] = [self.view()]
            return seen[0] if check(seen[0]) else None
        try:
            return wait_for(probe, timeout_s, what, 0.1)
        except AssertionError as e:
            raise AssertionError("%s; the page saw %r" % (e, seen[0] if seen else None)) from None
