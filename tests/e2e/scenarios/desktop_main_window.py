"""The main window as its page sees it, on X11 and on Wayland alike: maximized at start-up with
the page globals, every telmi_window_ctl op read back from the page's inner size and focus, the
size asked for whatever state the window leaves, and status 0 once the last window has closed.
Where the desktop lets a test look from outside (X11), the window manager's view is checked too."""
import harness
from harness import START_ADDRESS, timeout, wait_for
from page_calls import Steps, ok, stepping_page

def start(s, env=None):
    """The application on a stepping page with views: its Steps, its main window where the
    desktop shows windows, and the page's globals."""
    since = s.platform.mark()
    s.platform.page("/app/marovi", stepping_page(s, view=True))
    app = s.start_app(env=env)
    page = s.platform.wait_report("ready", 30, since)
    window = app.wait_window() if harness.desktop_shows("windows") else None
    return app, Steps(s), window, page


def inner_is(size):
    return lambda view: tuple(view["inner"]) == tuple(size)


def fills_the_screen_width(view):
    # Maximized: as wide as the screen, less the window manager's borders where it draws them.
    return view["inner"][0] >= view["screen"][0] - 12 and view["inner"][1] >= view["screen"][1] * 0.8


@timeout(120)
def test_start_up_maximized_with_the_globals_then_status_0(s):
    app, step, window, page = start(s, env={"LANG": "fa_IR.UTF-8"})
    assert (page["href"], page["panel_url"], page["boot_lang"]) == (START_ADDRESS, START_ADDRESS, "fa"), page
    step.wait_view(fills_the_screen_width, "the maximized main window")
    if window:
        wait_for(window.maximized, 10, "the main window maximized")
        assert window.title() == "اورلندا"
    # Closed as its close button does (on Wayland: the compositor's own keys on the focused window).
    if window:
        window.close()
    else:
        s.press_keys("alt+F4")
    assert app.wait(20) == 0, app.stderr()[-2000:]


@timeout(150)
def test_every_op_as_the_page_sees_it(s):
    app, step, window, _ = start(s)
    maximized = step.wait_view(fills_the_screen_width, "the maximized main window")
    assert maximized["focus"] is True, maximized

    # From the maximized state the window opened in, straight to a size.
    assert step(["telmi_window_ctl", {"op": "size", "width": 900, "height": 700}]) == [ok()]
    step.wait_view(inner_is((900, 700)), "900 x 700 after the first maximized state")

    assert step(["telmi_window_ctl", {"op": "maximize"}]) == [ok()]
    step.wait_view(fills_the_screen_width, "maximized again")
    assert step(["telmi_window_ctl", {"op": "fullscreen"}]) == [ok()]
    step.wait_view(lambda v: tuple(v["inner"]) == tuple(v["screen"]), "fullscreen")
    # From fullscreen over maximized, nothing given: 1280 x 800.
    assert step(["telmi_window_ctl", {"op": "size", "width": None}]) == [ok()]
    step.wait_view(inner_is((1280, 800)), "1280 x 800 after fullscreen")
    if window:
        assert not ({"FULLSCREEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"} & window.state()), window.state()

    # The main window's minimum holds a small size back; a fraction is rounded to whole pixels.
    assert step(["telmi_window_ctl", {"op": "size", "width": 100, "height": 100}]) == [ok()]
    step.wait_view(inner_is((480, 360)), "the minimum 480 x 360")
    assert step(["telmi_window_ctl", {"op": "size", "width": 1000.6, "height": 700}]) == [ok()]
    step.wait_view(inner_is((1001, 700)), "1001 x 700")

    # The frame comes off and back; the content keeps its size either way.
    assert step(["telmi_window_ctl", {"op": "frameless"}]) == [ok()]
    step.wait_view(inner_is((1001, 700)), "1001 x 700 without the frame")
    assert step(["telmi_window_ctl", {"op": "framed"}]) == [ok()]
    step.wait_view(inner_is((1001, 700)), "1001 x 700 with the frame again")
    # From fullscreen straight to a size.
    assert step(["telmi_window_ctl", {"op": "fullscreen"}]) == [ok()]
    step.wait_view(lambda v: tuple(v["inner"]) == tuple(v["screen"]), "fullscreen again")
    assert step(["telmi_window_ctl", {"op": "size", "width": 640, "height": 480}]) == [ok()]
    step.wait_view(inner_is((640, 480)), "640 x 480 after fullscreen")

    assert step(["telmi_window_ctl", {"op": "front"}]) == [ok()]
    assert step.view()["focus"] is True
    # Closing the last window ends the application with status 0.
    step.serve(["telmi_window_ctl", {"op": "close"}])
    assert app.wait(20) == 0, app.stderr()[-2000:]


@timeout(120)
@harness.session(E2E_SCALE="2", E2E_SCREEN="3840x2160x24")
def test_size_at_scale_2(s):
    app, step, window, _ = start(s)
    # A 3840 x 2160 screen at scale 2 is 1920 x 1080 logical pixels wide and high (what the page
    # calls its screen differs: the toolkit's logical size on X11, the compositor's layout on
    # Wayland).
    maximized = step.wait_view(lambda v: v["inner"][0] >= 1900 and v["inner"][1] >= 900, "the maximized main window")
    assert maximized["ratio"] == 2, maximized
    assert step(["telmi_window_ctl", {"op": "size", "width": 900, "height": 700}]) == [ok()]
    step.wait_view(inner_is((900, 700)), "900 x 700 at scale 2")
    assert step(["telmi_window_ctl", {"op": "fullscreen"}]) == [ok()]
    step.wait_view(lambda v: tuple(v["inner"]) == (1920, 1080), "fullscreen at scale 2")
    assert step(["telmi_window_ctl", {"op": "size", "width": 100, "height": 100}]) == [ok()]
    step.wait_view(inner_is((480, 360)), "the minimum at scale 2")
    if window:
        assert window.geometry()[2:] == (960, 720), window.geometry()
    step.serve(["telmi_window_ctl", {"op": "close"}])
    assert app.wait(20) == 0, app.stderr()[-2000:]
