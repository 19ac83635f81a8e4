"""Panel windows as their pages see them, on X11 and on Wayland alike: a new window gets the
size asked for within its bounds and the focus, and a second call with its label fronts it and
opens nothing. Where the desktop lets a test look from outside (X11), titles and the window
count are checked too."""
import harness
from harness import timeout, wait_for
from page_calls import VIEW_SCRIPT, Steps, ok, stepping_page

# Each panel page reports its view every 200 ms, named by its address's n parameter.
PANEL_PAGE = ("setInterval(() => E2E.report('panel', Object.assign({name: E2E.params.get('n')}, %s)), 200);"
              % VIEW_SCRIPT)


def panel_view(s, name, check, what, since=0):
    """The first view of the panel page `name` for which check(view) holds."""
    def probe():
        views = [r for r in s.platform.reports("panel", since) if r["name"] == name]
        probe.last = views[-1] if views else None
        return next((r for r in views if check(r)), None)
    try:
        return wait_for(probe, 15, what, 0.1)
    except AssertionError as e:
        raise AssertionError("%s; its page saw %r" % (e, getattr(probe, "last", None))) from None


def opened(name, label, **sizes):
    return ["telmi_open_window", dict(sizes, url="https://app.telmi.test/app/panel?n=" + name, label=label)]


@timeout(150)
def test_new_windows_sizes_focus_and_an_existing_label(s):
    s.platform.page("/app/marovi", stepping_page(s, view=True))
    s.platform.page("/app/panel", s.page(PANEL_PAGE))
    app = s.start_app()
    s.platform.wait_report("ready", 30)
    step = Steps(s)
    cases = [  # name, label, sizes asked for, the inner size the page sees
        ("exact", "telmi-vorta-exact", {"width": 600, "height": 400}, (600, 400)),
        ("small", "telmi-vorta-small", {"width": 100, "height": 100}, (480, 360)),
        ("default", "private-default", {}, (1280, 800)),
    ]
    for name, label, sizes, inner in cases:
        assert step(opened(name, label, **sizes)) == [ok()]
        # A new window is created focused, and its page sees exactly the size asked for.
        panel_view(s, name, lambda r, inner=inner: tuple(r["inner"]) == inner and r["focus"], "%s: %r focused" % (name, inner))
    assert step.view()["focus"] is False

    # Larger than the screen: the desktop fits it into the screen's width.
    assert step(opened("huge", "private-huge", width=9000, height=9000)) == [ok()]
    panel_view(s, "huge", lambda r: r["inner"][0] >= 1900 and r["focus"], "a screen-wide window")

    # The first window's label again: it comes to the front with the focus; nothing opens and
    # its size stays, whatever the call asks.
    if harness.desktop_shows("windows"):
        before = len(app.windows())
    since = s.platform.mark()
    assert step(opened("again", "telmi-vorta-exact", width=2000, height=2000)) == [ok()]
    panel_view(s, "exact", lambda r: tuple(r["inner"]) == (600, 400) and r["focus"], "the first window fronted", since)
    assert not [r for r in s.platform.reports("panel", since) if r["name"] == "again"]
    if harness.desktop_shows("windows"):
        assert len(app.windows()) == before
        assert [w.title() for w in app.windows()].count("تلمی") == 4, [w.title() for w in app.windows()]

    # The main window's own front takes the focus back from the panel windows.
    assert step(["telmi_window_ctl", {"op": "front"}]) == [ok()]
    step.wait_view(lambda v: v["focus"], "the main window focused")
    app.stop()
