"""The installed package's binary (scripts/check-packages runs this file with
--app /usr/bin/telmi-marovi): its command-line mode, and a windowed start whose window class is
the one the installed desktop entry names, so that desktops group the window with its entry.

The leading underscore keeps this file out of the ctest list: it needs the package installed."""
import configparser
import os
import re
import subprocess

from harness import HERE, Skip, timeout, wait_for

ENTRY = "io.telmi.desktop.marovi.desktop"


def desktop_entry(app_path):
    """The entry installed beside the binary (/usr/bin -> /usr/share/applications), else the
    one in the source tree."""
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(app_path)))
    for path in (os.path.join(prefix, "share", "applications", ENTRY),
                 os.path.join(HERE, "..", "..", "packaging", ENTRY)):
        if os.path.exists(path):
            parser = configparser.ConfigParser(interpolation=None)
            parser.optionxform = str
            parser.read(path, encoding="utf-8")
            return path, parser["Desktop Entry"]
    raise Skip("no desktop entry for %s" % app_path)


def wm_class(window):
    out = subprocess.run(["xprop", "-id", str(window.id), "WM_CLASS"], capture_output=True, text=True).stdout
    return re.findall(r'"([^"]*)"', out)


@timeout(60)
def test_signin_state_mode(s):
    app = s.start_app("--telmi-signin-state")
    assert app.wait() == 0
    assert app.stdout() == "shared sign-in: signed out\n", app.stdout()


@timeout(90)
def test_window_class_matches_the_desktop_entry(s):
    app = s.start_app()
    path, entry = desktop_entry(s.app_path)
    window = app.wait_window()
    instance, klass = wm_class(window)
    assert klass == entry["StartupWMClass"], (path, instance, klass, entry["StartupWMClass"])
    # The entry starts the same program: its Exec names the binary by a name on PATH.
    assert entry["Exec"].split()[0] == os.path.basename(s.app_path), entry["Exec"]
    window.close()
    wait_for(lambda: not app.alive(), 20, "the application to end")
