"""The sign-out watch across processes: a sign-out anywhere raises the marker and every running
instance clears its main webview's site data and shows its start address again, at the next
poll or at once on focus; a marker that does not rise does nothing; the poll thread ends once
the main window is gone."""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _signin_support as su  # noqa: E402
from harness import timeout, wait_for  # noqa: E402

# Every load reports what it still holds, then sets its site data again.
LOADS = """
E2E.report('load', {id: Math.random(), i: E2E.params.get('i'), cookie: document.cookie, stored: localStorage.getItem('e2e-' + E2E.params.get('i'))});
document.cookie = 'e2e-' + E2E.params.get('i') + '=kept; Max-Age=3600; Secure; Path=/';
localStorage.setItem('e2e-' + E2E.params.get('i'), 'kept');
"""


def address(i):
    return "https://app.telmi.test/app/marovi?i=%s" % i


def loads(s, i, since=0):
    """One entry per page load (a report can arrive twice when its first post seemed to fail)."""
    seen = {}
    for r in s.platform.reports("load", since):
        if r["i"] == i:
            seen.setdefault(r["id"], r)
    return list(seen.values())


def watch_lines(app):
    return su.signin_lines(app).count(su.WATCH_LINE)


def focus(window):
    subprocess.run(["wmctrl", "-i", "-a", "0x%x" % window.id], check=True)


@timeout(90)
def test_sign_out_from_a_third_process_clears_both_instances(s):
    s.platform.page("/app/marovi", s.page(LOADS))
    # Each instance keeps its site data in a folder of its own: two WebKit processes sharing one
    # local-storage folder can bring back what the other had cleared, which is no watch's doing.
    apps = {i: s.start_app(address(i), env={"XDG_DATA_HOME": os.path.join(s.dir, "data-" + i)})
            for i in ("a", "b")}
    for i in apps:
        s.platform.wait_report("load", 30, where=lambda r, i=i: r["i"] == i)
    time.sleep(0.3)  # both pages have set their site data
    mark = s.platform.mark()
    signout = s.start_app("--telmi-signout")
    assert signout.wait(20) == 0, signout.stderr()
    for i, app in apps.items():
        again = s.platform.wait_report("load", 10, mark, where=lambda r, i=i: r["i"] == i)
        assert again["href"] == address(i) and again["cookie"] == "" and again["stored"] is None, again
        assert watch_lines(app) == 1, su.signin_lines(app)


@timeout(90)
def test_focus_acts_at_once(s):
    s.platform.page("/app/marovi", s.page(LOADS + """
if (!window.opener && E2E.params.get('i') === 'a' && !sessionStorage.getItem('opened')) {
  sessionStorage.setItem('opened', '1');
  await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/app/panel', label: 'telmi-vorta-1'});
}
"""))
    s.platform.page("/app/panel", s.page("E2E.report('panel', {});"))
    app = s.start_app(address("a"))
    main = app.wait_window(30, where=lambda w: "vorta" not in w.title())
    s.platform.wait_report("panel", 30)
    wait_for(lambda: len(app.windows()) == 2, 10, "the panel window")
    # The panel window has the focus. A marker rise is first seen by the poll thread, right after
    # which the next poll is 1.5 s away: a focus gain now is the only thing that can act sooner.
    su.write_marker(s, 2000)
    wait_for(lambda: watch_lines(app) == 1, 5, "the poll thread's check")
    t0 = time.monotonic()
    su.write_marker(s, 2001)
    focus(main)
    wait_for(lambda: watch_lines(app) == 2, 5, "the focus check")
    took = time.monotonic() - t0
    assert took < 1.0, "the second sign-out was seen after %.2f s, not on focus" % took
    # Focus gained again without a new sign-out does nothing.
    for _ in range(3):
        focus(next(w for w in app.windows() if w.id != main.id))
        time.sleep(0.2)
        focus(main)
        time.sleep(0.2)
    time.sleep(0.5)
    assert watch_lines(app) == 2, su.signin_lines(app)


@timeout(90)
def test_marker_that_does_not_rise_does_nothing(s):
    su.write_marker(s, 1000)
    s.platform.page("/app/marovi", s.page(LOADS))
    app = s.start_app(address("a"))
    s.platform.wait_report("load", 30)
    for value in (1000, 999, 0):
        su.write_marker(s, value)
        time.sleep(3.2)
        assert watch_lines(app) == 0 and len(loads(s, "a")) == 1, (value, su.signin_lines(app), loads(s, "a"))
    os.unlink(su.marker_path(s))
    time.sleep(3.2)
    assert watch_lines(app) == 0
    # Against the value known at start-up, not the missing file: 1001 is new, acted on once.
    su.write_marker(s, 1001)
    wait_for(lambda: len(loads(s, "a")) == 2, 5, "the reload after 1001")
    time.sleep(3.2)
    assert watch_lines(app) == 1 and len(loads(s, "a")) == 2, su.signin_lines(app)


@timeout(90)
def test_poll_thread_ends_with_the_main_window(s):
    s.platform.page("/app/marovi", s.page("""
await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/app/panel', label: 'telmi-vorta-1'});
E2E.report('opened', {});
"""))
    s.platform.page("/app/panel", s.page("E2E.report('panel', {});"))
    app = s.start_app()
    s.platform.wait_report("panel", 30)
    wait_for(lambda: su.poll_threads(app), 5, "the sign-out poll thread")
    main = app.wait_window(30, where=lambda w: "vorta" not in w.title())
    main.close()
    wait_for(lambda: len(app.windows()) == 1, 10, "the main window closed")
    wait_for(lambda: not su.poll_threads(app), 5, "the poll thread to end")
    time.sleep(1.6)
    assert app.alive() and not su.poll_threads(app) and len(app.windows()) == 1


@timeout(60)
def test_no_watch_with_shared_sign_in_off(s):
    s.platform.page("/app/marovi", s.page(LOADS))
    app = s.start_app(address("a"), env={"TELMI_SHARED_SIGNIN": "0"})
    s.platform.wait_report("load", 30)
    time.sleep(0.5)
    assert not su.poll_threads(app)
    su.write_marker(s, 5000)
    time.sleep(3.2)
    assert su.signin_lines(app) == ["start: off"] and len(loads(s, "a")) == 1
