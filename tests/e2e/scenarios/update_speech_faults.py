"""The updater with its temporary folder full or turned read-only in the middle of a transfer,
and speech with spd-say missing or hanging: the answers of their failure tables, the count of
received bytes kept, and the application running on. The folders are small file systems
mounted inside the session's own mount namespace."""
import base64
import os
import subprocess

from harness import timeout, wait_for
from page_calls import Steps, err, ok, stepping_page

NAME = "Orlenda-Test.AppImage"
PIECE = 512 * 1024  # decoded bytes per piece


def mount_tmpfs(path, options):
    os.makedirs(path, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", path], check=True)


def piece(n, fill):
    return base64.b64encode(bytes([fill]) * n).decode()


@timeout(120)
def test_update_folder_full_or_read_only_in_the_middle_of_a_transfer(s):
    full, ro = s.path("full"), s.path("ro")
    mount_tmpfs(full, "size=768k")
    mount_tmpfs(ro, "size=4m")
    try:
        s.platform.page("/app/marovi", stepping_page(s, events=True))
        app = s.start_app(env={"TMPDIR": full})
        s.platform.wait_report("ready", 30)
        step = Steps(s, timeout_s=60)
        path = os.path.join(full, "telmi-update", NAME)
        got = step(["telmi_update_begin", {"filename": NAME, "total": 3 * PIECE}])
        assert got == [ok(path)], got
        r = step.report(["telmi_update_chunk", {"data": piece(PIECE, 1)}],
                        ["telmi_update_chunk", {"data": piece(PIECE, 2)}],
                        ["telmi_update_chunk", {"data": piece(PIECE, 3)}])
        got, events = r["results"], r["events"]
        # The second piece does not fit: its answer is the system's text, the count stays, and
        # what reached the file stays there; no event for it.
        assert got[0] == ok(PIECE), got
        assert got[1] == err("No space left on device (os error 28)") == got[2], got
        assert events == [{"received": PIECE, "total": 3 * PIECE, "percent": 33}], events
        assert os.path.getsize(path) > PIECE
        got = step(["telmi_update_install", {}])
        assert got == [err("incomplete download")], got

        # Read-only: the folder turns read-only between two pieces of a transfer.
        subprocess.run(["umount", full], check=True)
        app.stop()
        s.platform.reset()
        s.platform.page("/app/marovi", stepping_page(s, events=True))
        app = s.start_app(env={"TMPDIR": ro})
        s.platform.wait_report("ready", 30)
        step = Steps(s, timeout_s=60)
        path = os.path.join(ro, "telmi-update", NAME)
        got = step(["telmi_update_begin", {"filename": NAME}], ["telmi_update_chunk", {"data": piece(PIECE, 4)}])
        assert got == [ok(path), ok(PIECE)], got
        subprocess.run(["mount", "-o", "remount,ro", ro], check=True)
        r = step.report(["telmi_update_chunk", {"data": piece(PIECE, 5)}],
                        ["telmi_update_begin", {"filename": "Other.AppImage"}],
                        ["telmi_update_install", {}])
        got, events = r["results"], r["events"]
        assert got[0] == err("Read-only file system (os error 30)"), got
        assert got[1] == err("Read-only file system (os error 30)"), got
        # The installer holds only the first piece and is unsigned: the check refuses it.
        assert got[2]["ok"] is False and got[2]["error"] not in ("incomplete download", "size mismatch"), got
        assert events == [], events
        assert os.path.getsize(path) == PIECE
        assert step(["plugin:app|version", {}])[0]["ok"] and app.alive()
    finally:
        for d in (full, ro):
            subprocess.run(["umount", d], capture_output=True)


HANGING_SPD = """#!/bin/sh
echo "$*" >> "$E2E_DIR/spd-hang.log"
[ "$1" = "-C" ] && sleep %d
exit 0
"""


@timeout(120)
def test_spd_say_missing_or_hanging(s):
    # Missing: neither the stand-in nor the system's own is on the path.
    stubs = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "stubs")
    path = ":".join(p for p in os.environ["PATH"].split(":") if os.path.abspath(p) != stubs)
    for system in ("/usr/bin/spd-say", "/bin/spd-say"):
        if os.path.exists(system) and not os.path.ismount(system):
            subprocess.run(["mount", "--bind", "/dev/null", system], check=True)
    s.platform.page("/app/marovi", stepping_page(s, events=True))
    app = s.start_app(env={"PATH": path})
    s.platform.wait_report("ready", 30)
    step = Steps(s, timeout_s=60)
    got = step(["tts_available", {}], ["tts_speak", {"text": "salam"}], ["tts_speak", {"text": ""}],
               ["tts_stop", {}])
    assert got == [ok(False), err("no tts backend"), err("no tts backend"), ok(None)], got
    assert app.alive()
    app.stop()

    # Hanging: the engine's cancel does not come back for a while. The main-thread commands wait
    # for it, so everything else the page asks meanwhile waits too; then all are answered in turn.
    hang_s = 6
    fake = s.path("hanging-bin")
    os.makedirs(fake)
    with open(os.path.join(fake, "spd-say"), "w") as f:
        f.write(HANGING_SPD % hang_s)
    os.chmod(os.path.join(fake, "spd-say"), 0o755)
    s.platform.reset()
    s.platform.page("/app/marovi", s.page("""
const t0 = Date.now(), at = {};
const calls = [['tts_stop', {}], ['plugin:app|version', {}], ['tts_speak', {text: 'salam'}], ['tts_available', {}]];
const got = await Promise.all(calls.map(([n, a]) => E2E.invoke(n, a).then((r) => { at[n] = Date.now() - t0; return r; })));
E2E.report('speech', {results: got, at: at});
"""))
    app = s.start_app(env={"PATH": fake + ":" + path})
    r = s.platform.wait_report("speech", 60)
    stop, version, speak, available = r["results"]
    assert (stop, speak, available) == (ok(None), ok(None), ok(True)) and version["ok"], r
    print("a hanging spd-say -C held the page's other calls for %.1f s (hang %d s)"
          % (r["at"]["plugin:app|version"] / 1000, hang_s))
    wait_for(lambda: open(s.path("spd-hang.log")).read().splitlines().count("-C") == 2, 30, "both cancels")
    assert app.alive()
