"""Window commands read back from the real window state (xwininfo, the window manager's
properties): resizing with its bounds, fullscreen, frames, front and close on the calling
window, and panel windows with their label, size, title and init script."""
from harness import timeout, wait_for
from page_calls import Steps, ok, stepping_page

SCREEN_W, SCREEN_H = 1920, 1080
VORTA_PAGE = "/app/vorta"


def near(a, b, tolerance=2):
    return abs(a - b) <= tolerance


@timeout(150)
def test_window_ctl_on_the_main_window(s):
    s.platform.page("/app/marovi", stepping_page(s))
    app = s.start_app()
    s.platform.wait_report("ready")
    step = Steps(s)
    win = app.wait_window()
    wait_for(win.maximized, 10, "the maximized main window")

    # Size with nothing given, from a maximized fullscreen window: 1280 x 800, centred.
    assert step(["telmi_window_ctl", {"op": "fullscreen"}]) == [ok()]
    wait_for(lambda: "FULLSCREEN" in win.state(), 10, "fullscreen")
    assert step(["telmi_window_ctl", {"op": "size", "width": None}]) == [ok()]
    wait_for(lambda: win.geometry()[2:] == (1280, 800), 10, "1280 x 800")
    assert not ({"FULLSCREEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & win.state())
    x, y, w, h = win.geometry()
    assert near(x + w / 2, SCREEN_W / 2, 40) and near(y + h / 2, SCREEN_H / 2, 60), win.geometry()

    # The main window's own minimum (480 x 360) holds a small size back.
    assert step(["telmi_window_ctl", {"op": "size", "width": 100, "height": 100}]) == [ok()]
    wait_for(lambda: win.geometry()[2:] == (480, 360), 10, "480 x 360")
    assert step(["telmi_window_ctl", {"op": "size", "width": 1000.6, "height": 700}]) == [ok()]
    wait_for(lambda: near(win.geometry()[2], 1000.6, 1) and win.geometry()[3] == 700, 10, "1000.6 x 700")

    # Wrong kinds and unknown ops answer without touching the window.
    got = step(["telmi_window_ctl", {"op": "close", "width": "wide"}],
               ["telmi_window_ctl", {"op": "Size"}],
               ["telmi_window_ctl", {"op": "shrink"}],
               ["telmi_window_ctl", {}])
    assert got[0]["ok"] is False, got
    assert got[0]["error"].startswith("invalid args `width` for command `telmi_window_ctl`: invalid type: "), got
    assert got[1:] == [
        {"ok": False, "error": "telmi_window_ctl: unknown op"},
        {"ok": False, "error": "telmi_window_ctl: unknown op"},
        {"ok": False, "error": "invalid args `op` for command `telmi_window_ctl`: "
                               "command telmi_window_ctl missing required key op"},
    ], got
    assert app.alive() and win.mapped()

    assert step(["telmi_window_ctl", {"op": "frameless"}]) == [ok()]
    assert step(["telmi_window_ctl", {"op": "framed"}]) == [ok()]
    assert step(["telmi_window_ctl", {"op": "maximize"}]) == [ok()]
    wait_for(win.maximized, 10, "maximized again")
    assert step(["telmi_window_ctl", {"op": "front"}]) == [ok()]

    # Closing the last window ends the application with status 0.
    step.serve(["telmi_window_ctl", {"op": "close"}])
    assert app.wait(20) == 0


@timeout(150)
def test_panel_windows(s):
    s.platform.page("/app/marovi", stepping_page(s))
    s.platform.page(VORTA_PAGE, s.page("E2E.report('vorta', E2E.globals());"))
    app = s.start_app()
    s.platform.wait_report("ready")
    step = Steps(s)
    main = app.wait_window()

    # Address checks come first, even for a label that is open.
    got = step(["telmi_open_window", {"url": "http://app.telmi.test" + VORTA_PAGE, "label": "main"}],
               ["telmi_open_window", {"url": "https://play.telmi.test" + VORTA_PAGE}],
               ["telmi_open_window", {"url": VORTA_PAGE}])
    assert got == [{"ok": False, "error": "telmi_open_window: foreign host refused"},
                   {"ok": False, "error": "telmi_open_window: foreign host refused"},
                   {"ok": False, "error": "telmi_open_window: bad address"}], got
    assert len(app.windows()) == 1

    # A vorta window: label reduced, smallest size, default title, the built-in start address
    # as its panel address and no boot language.
    assert step(["telmi_open_window", {"url": "https://app.telmi.test" + VORTA_PAGE,
                                       "label": "telmi-vorta-ä 1!", "width": 100, "height": 100}]) == [ok()]
    vorta = app.wait_window(where=lambda w: w.id != main.id)
    wait_for(lambda: vorta.geometry()[2:] == (480, 360), 10, "480 x 360")
    assert vorta.title() == "تلمی"
    r = s.platform.wait_report("vorta")
    assert r["panel_url"] == s.start_address and r["boot_lang"] is None, r
    main.screenshot(s.path("main-window.png"))
    vorta.screenshot(s.path("panel-window.png"))

    # The same label again fronts that window and opens nothing, whatever else the call says.
    assert step(["telmi_open_window", {"url": "https://app.telmi.test:8443/x", "label": "telmi-vorta-1",
                                       "title": "ignored", "width": 2000}]) == [ok()]
    assert len(app.windows()) == 2 and vorta.title() == "تلمی"

    # Large sizes (held to 7680 x 4320); an empty title stays empty.
    assert step(["telmi_open_window", {"url": "https://app.telmi.test" + VORTA_PAGE, "label": "private-2",
                                       "title": "", "width": 9000, "height": 9000}]) == [ok()]
    big = wait_for(lambda: next((w for w in app.windows() if w.id not in (main.id, vorta.id) and w.mapped()), None),
                   20, "the third window")
    assert big.title() == ""
    # The window manager fits a new window larger than the screen into its work area.
    wait_for(lambda: big.geometry()[2] >= SCREEN_W - 10, 10, "a screen-wide window, not %r" % (big.geometry(),))

    # Closing the main window leaves the application running while panel windows are open.
    main.close()
    wait_for(lambda: len(app.windows()) == 2, 10, "the main window to close")
    assert app.alive()
    vorta.close()
    big.close()
    assert app.wait(20) == 0


@timeout(120)
def test_default_label_window_can_call_nothing(s):
    s.platform.page("/app/marovi", s.page(
        "E2E.report('opened', await E2E.invoke('telmi_open_window', {url: 'https://app.telmi.test/app/game'}));"))
    s.platform.page("/app/game", s.page(
        "E2E.report('game', {results: [await E2E.invoke('telmi_window_ctl', {op: 'close'}),"
        " await E2E.invoke('tts_available', {})]});"))
    app = s.start_app()
    opened = s.platform.wait_report("opened")
    assert (opened["ok"], opened["value"]) == (True, None), opened
    got = s.platform.wait_report("game")["results"]
    assert got == [{"ok": False, "error": "Command telmi_window_ctl not allowed by ACL"},
                   {"ok": False, "error": "Command tts_available not allowed by ACL"}], got
    wait_for(lambda: len(app.windows()) == 2, 10, "the game window, still open")


@timeout(120)
def test_size_bounds_on_a_panel_window(s):
    s.platform.page("/app/marovi", s.page(
        "E2E.report('opened', await E2E.invoke('telmi_open_window', "
        "{url: 'https://app.telmi.test/app/sizes', label: 'telmi-vorta-sizes'}));"))
    s.platform.page("/app/sizes", s.page(
        "E2E.report('sized', {results: [await E2E.invoke('telmi_window_ctl', "
        "{op: 'size', width: 100, height: 10000})]});"))
    app = s.start_app()
    main = app.wait_window()
    assert s.platform.wait_report("sized")["results"] == [ok()]
    panel = app.wait_window(where=lambda w: w.id != main.id)
    wait_for(lambda: panel.geometry()[2:] == (320, 4320), 10, "320 x 4320")
