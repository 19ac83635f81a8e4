"""What depends on the desktop across instances and focus, on X11 and on Wayland alike: a second
instance outlives the first, the sign-out watch reloads the main page without its site data,
and a focus gain makes the watch check at once."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import _signin_support as su  # noqa: E402
import harness  # noqa: E402
from harness import timeout, wait_for  # noqa: E402

FIRST_THEN_SECOND = """
if (!E2E.params.has('second')) {
  E2E.report('first', await E2E.invoke('telmi_open_app_window', {url: 'https://app.telmi.test/app/marovi?second=1'}));
  // Closes its own window once the test says so.
  const wait = setInterval(async () => {
    if ((await fetch('/__close-first', {cache: 'no-store'})).ok) {
      clearInterval(wait);
      await E2E.invoke('telmi_window_ctl', {op: 'close'});
    }
  }, 100);
} else {
  setInterval(() => E2E.report('second', {focus: document.hasFocus()}), 200);
}
"""


@timeout(120)
def test_second_instance_outlives_the_first(s):
    s.platform.page("/app/marovi", s.page(FIRST_THEN_SECOND))
    app = s.start_app()
    assert s.platform.wait_report("first")["ok"] is True
    # The second instance's window is created focused like any main window.
    s.platform.wait_report("second", 40, where=lambda r: r["focus"])
    s.platform.page("/__close-first", "")
    assert app.wait(20) == 0, app.stderr()[-2000:]
    since = s.platform.mark()
    s.platform.wait_report("second", 5, since)  # still there, its page still running


LOADS = """
E2E.report('load', {i: E2E.params.get('i'), cookie: document.cookie});
document.cookie = 'e2e=kept; Max-Age=3600; Secure; Path=/';
if (E2E.params.get('i') === 'focus' && !window.opened) {
  window.opened = true;
  await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/app/panel', label: 'telmi-vorta-1'});
}
"""
PANEL = "setInterval(() => E2E.report('panel', {focus: document.hasFocus()}), 200);"


def watch_lines(app):
    return su.signin_lines(app).count(su.WATCH_LINE)


@timeout(90)
def test_sign_out_reloads_the_main_page_without_its_site_data(s):
    s.platform.page("/app/marovi", s.page(LOADS))
    app = s.start_app("https://app.telmi.test/app/marovi?i=a")
    first = s.platform.wait_report("load", 30)
    assert first["cookie"] == "", first
    time.sleep(0.3)  # the page has set its cookie
    mark = s.platform.mark()
    su.write_marker(s, int(time.time() * 1000))
    again = s.platform.wait_report("load", 10, mark)
    assert again["href"] == first["href"] and again["cookie"] == "", again
    assert watch_lines(app) == 1, su.signin_lines(app)


@timeout(90)
def test_a_focus_gain_checks_at_once(s):
    s.platform.page("/app/marovi", s.page(LOADS))
    s.platform.page("/app/panel", s.page(PANEL))
    app = s.start_app("https://app.telmi.test/app/marovi?i=focus")
    # The panel window, created focused, has the focus.
    s.platform.wait_report("panel", 30, where=lambda r: r["focus"])
    # A marker rise is first seen by the poll thread, right after which the next poll is 1.5 s
    # away: a focus gain now is the only thing that can act sooner.
    su.write_marker(s, 2000)
    wait_for(lambda: watch_lines(app) == 1, 5, "the poll thread's check")
    t0 = time.monotonic()
    su.write_marker(s, 2001)
    give_focus_to_the_other_window(s, app)
    wait_for(lambda: watch_lines(app) == 2, 5, "the focus check")
    took = time.monotonic() - t0
    assert took < 1.0, "the second sign-out was seen after %.2f s, not on focus" % took
    # Focus gained again without a new sign-out does nothing.
    for _ in range(4):
        give_focus_to_the_other_window(s, app)
        time.sleep(0.3)
    time.sleep(0.5)
    assert watch_lines(app) == 2, su.signin_lines(app)


def give_focus_to_the_other_window(s, app):
    """Of the application's two windows, focuses the one that does not have the focus."""
    if harness.desktop_shows("focus"):
        windows = app.windows()
        active = subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True).stdout.strip()
        other = next(w for w in windows if str(w.id) != active)
        subprocess.run(["wmctrl", "-i", "-a", "0x%x" % other.id], check=True)
    else:
        s.press_keys("alt+Tab")
