"""The application's own-page commands in real webviews: gate and readiness only for the main
window on an https page of the panel's host, a second instance of the application on another
address of that host, and the names the dispatcher does not handle."""
import os
import subprocess
import time

from harness import children_of, managed_windows, timeout, wait_for
from page_calls import Steps, calls_page, err, ok, stepping_page

OTHER_PAGE = "https://app.telmi.test/app/other"


def results(s, kind="calls", timeout_s=30):
    return s.platform.wait_report(kind, timeout_s)["results"]


@timeout(90)
def test_gate_and_ready_answer_the_main_window_on_its_own_page(s):
    s.platform.page("/app/marovi", calls_page(s, [
        ["telmi_gate_open", {}], ["telmi_gate_show", {}], ["telmi_app_ready", {"extra": 1}],
        ["fenu_devtools", {}], ["fenu_private_window", {}], ["fenu_set_options", {}]]))
    app = s.start_app()
    got = results(s)
    assert got[:3] == [ok(), ok(), ok()], got
    assert got[3:] == [err("Command fenu_devtools not found"), err("Command fenu_private_window not found"),
                       err("Command fenu_set_options not found")], got
    assert app.wait_window().mapped()


def iconified(window):
    """Iconic for the window manager, and no longer on the screen."""
    return "HIDDEN" in window.state() and not window.mapped()


@timeout(90)
def test_gate_leaves_an_iconified_main_window_iconified(s):
    s.platform.page("/app/marovi", stepping_page(s))
    app = s.start_app()
    s.platform.wait_report("ready", 30)
    window = app.wait_window()
    step = Steps(s)
    subprocess.run(["xdotool", "windowminimize", str(window.id)], check=True)
    wait_for(lambda: iconified(window), 10, "the main window iconified")
    assert step(["telmi_gate_open", {}], ["telmi_gate_show", {}]) == [ok(), ok()]
    time.sleep(1)  # time for the window manager to act on anything the shell may have asked
    assert iconified(window), window.state()
    # Bringing the window to the front is what brings an iconified window back.
    assert step(["telmi_window_ctl", {"op": "front"}]) == [ok()]
    wait_for(lambda: not iconified(window), 10, "the main window back on the screen")


@timeout(90)
def test_ready_is_refused_on_the_sibling_panel_and_a_vorta_window(s):
    # The main window moves to the sibling panel's origin, which the grant admits.
    s.platform.page("/app/marovi", s.page("location.href = 'https://play.telmi.test/app/marovi';"))
    s.platform.page("/app/marovi", calls_page(s, [["telmi_app_ready", {}], ["telmi_gate_open", {}]], "sibling"),
                    host="play.telmi.test")
    s.start_app()
    assert results(s, "sibling") == [err("ready: not the application's own page"),
                                      err("gate: not the application's own page")]


@timeout(90)
def test_gate_is_refused_in_a_panel_window_on_the_same_address(s):
    s.platform.page("/app/marovi", s.page(
        "E2E.report('opened', await E2E.invoke('telmi_open_window', "
        "{url: 'https://app.telmi.test/app/vorta', label: 'telmi-vorta-1'}));"))
    s.platform.page("/app/vorta", calls_page(s, [["telmi_gate_open", {}], ["telmi_app_ready", {}]], "vorta"))
    app = s.start_app()
    assert s.platform.wait_report("opened")["ok"] is True
    assert results(s, "vorta") == [err("gate: not the application's own page"),
                                   err("ready: not the application's own page")]
    wait_for(lambda: len(app.windows()) == 2, 10, "the panel window")


def instance_children(app):
    """(pid, argv, state) of the application's direct children that run its own executable."""
    out = []
    for pid in children_of(app.pid):
        try:
            with open("/proc/%d/stat" % pid) as f:
                stat = f.read()
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                argv = [a.decode() for a in f.read().split(b"\0") if a]
            state = stat[stat.rindex(")") + 2]
        except (OSError, ValueError):
            continue
        if state == "Z" or (argv and os.path.basename(argv[0]) == os.path.basename(app.argv[0])):
            out.append((pid, argv, state))
    return out


@timeout(120)
def test_open_app_window_starts_a_second_instance_on_the_normalised_address(s):
    s.platform.page("/app/marovi", calls_page(s, [
        ["telmi_open_app_window", {"url": "http://app.telmi.test/app/other"}],
        ["telmi_open_app_window", {"url": "https://play.telmi.test/app/other"}],
        ["telmi_open_app_window", {"url": "/app/other"}],
        ["telmi_open_app_window", {"url": ""}],
        ["telmi_open_app_window", {}],
        ["telmi_open_app_window", {"url": 5}],
        ["telmi_open_app_window", {"url": "HTTPS://APP.TELMI.TEST:8443"}]]))
    app = s.start_app()
    got = results(s)
    assert got[:6] == [
        err("foreign host refused"), err("foreign host refused"), err("bad address"), err("bad address"),
        err("invalid args `url` for command `telmi_open_app_window`: "
            "command telmi_open_app_window missing required key url"),
        err("invalid args `url` for command `telmi_open_app_window`: invalid type: integer `5`, expected a string"),
    ], got
    assert got[6] == ok(), got
    # Exactly one second instance, given the address as the parser writes it.
    kids = wait_for(lambda: instance_children(app), 10, "the second instance")
    assert [argv[1:] for _, argv, _ in kids] == [["https://app.telmi.test:8443/"]], kids
    wait_for(lambda: any(w for w, p in managed_windows() if p == kids[0][0]), 40, "the second instance's window")
    # When the second instance ends it is collected: no zombie is left behind.
    pid = kids[0][0]
    os.kill(pid, 15)
    wait_for(lambda: not instance_children(app), 15, "the ended instance to be reaped")
    assert app.alive()


@timeout(120)
def test_second_instance_outlives_the_first(s):
    s.platform.page("/app/marovi", s.page(
        "if (!E2E.params.has('second')) E2E.report('first', await E2E.invoke('telmi_open_app_window', "
        "{url: 'https://app.telmi.test/app/marovi?second=1'}));"
        "else E2E.report('second', E2E.globals());"))
    app = s.start_app()
    assert s.platform.wait_report("first")["ok"] is True
    s.platform.wait_report("second", 40)
    pid = wait_for(lambda: instance_children(app), 10, "the second instance")[0][0]
    app.wait_window().close()
    assert app.wait(20) == 0
    time.sleep(1)
    os.kill(pid, 0)  # still there
    os.kill(pid, 15)
