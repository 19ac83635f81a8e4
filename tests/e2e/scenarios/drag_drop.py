"""Files dragged from another program onto a window, with a real XDND drag (the drag source of
tools/drag_source.cc driven by xdotool): a panel window's shell takes the drop and reports it to
the page as telmi:// events with the paths and the position, and the page's own drop handlers see
nothing; the main window leaves drops to its page."""
import json
import os
import subprocess
import time

from harness import Skip, timeout, wait_for

SOURCE_TITLE = "e2e drag source"
SOURCE_AT = (1560, 680)
TELMI_EVENTS = ("telmi://drag-enter", "telmi://drag-over", "telmi://drag-drop", "telmi://drag-leave")

# Reports every shell drag event and every DOM drag event the page gets (the first few overs of
# each kind only); the DOM handlers accept the drop, as a page with its own drop zone does. A
# draggable chip in the top left corner starts drags in the page itself.
DND_PAGE = """
let seq = 0;
const overs = {};
function note(what, data) {
  if (what.endsWith('over') && (overs[what] = (overs[what] || 0) + 1) > 3) return;
  E2E.report('dnd', Object.assign({what: what, seq: seq++}, data));
}
for (const name of %s)
  await E2E.api().event.listen(name, function (e) { note(name, {payload: e.payload}); });
for (const name of ['dragstart', 'dragenter', 'dragover', 'dragleave', 'drop'])
  document.addEventListener(name, function (e) {
    if (name !== 'dragstart') e.preventDefault();
    const dt = e.dataTransfer;
    note('dom:' + name, {x: e.clientX, y: e.clientY,
                         files: dt ? Array.from(dt.files).map(function (f) { return f.name; }) : [],
                         types: dt ? Array.from(dt.types) : [],
                         text: dt && name === 'drop' ? dt.getData('text/plain') : ''});
  });
document.body.insertAdjacentHTML('afterbegin', "<div id='chip' draggable='true' style='position:absolute; " +
    "left:0; top:0; width:200px; height:100px; background:#fc0'>chip</div>");
document.getElementById('chip').addEventListener('dragstart', function (e) {
  e.dataTransfer.setData('text/plain', 'the chip');
});
E2E.report('dnd-ready', {});
""" % json.dumps(TELMI_EVENTS)


def drag_source(s, files):
    tool = os.environ.get("E2E_DRAG_SOURCE") or os.path.join(os.path.dirname(s.app_path), "e2e-drag-source")
    if not os.access(tool, os.X_OK):
        raise Skip("no drag source tool (E2E_DRAG_SOURCE)")
    out = open(s.path("drag-source.out"), "w")
    proc = subprocess.Popen([tool, *files], stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
    wid = wait_for(lambda: subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", SOURCE_TITLE],
                                          capture_output=True, text=True, timeout=10).stdout.split(),
                   15, "the drag source's window")[0]
    place(int(wid), *SOURCE_AT)
    return proc


def place(wid, x, y):
    subprocess.run(["wmctrl", "-i", "-r", "0x%x" % wid, "-e", "0,%d,%d,-1,-1" % (x, y)], check=True)
    time.sleep(0.3)


def source_log(s):
    with open(s.path("drag-source.out")) as f:
        return f.read().split()


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def move(frm, to, steps=20, pause=0.03):
    for i in range(1, steps + 1):
        xdotool("mousemove", round(frm[0] + (to[0] - frm[0]) * i / steps), round(frm[1] + (to[1] - frm[1]) * i / steps))
        time.sleep(pause)


def drag(path):
    """Presses the first button at path[0], moves along path in steps, lingers at every point
    (the target answers each position) and releases at the last one."""
    xdotool("mousemove", *path[0])
    time.sleep(0.2)
    xdotool("mousedown", 1)
    time.sleep(0.2)
    for d in (2, 4, 8, 12):  # past the drag threshold, slowly: the press reaches the page first
        xdotool("mousemove", path[0][0] + d, path[0][1] + d)
        time.sleep(0.05)
    here = (path[0][0] + 12, path[0][1] + 12)
    for point in path[1:]:
        move(here, point)
        for dx in (1, -1, 1, -1):  # a few positions at rest, so the target's answer comes back
            xdotool("mousemove", point[0] + dx, point[1])
            time.sleep(0.05)
        here = point
    xdotool("mousemove", *here)
    time.sleep(0.2)
    xdotool("mouseup", 1)


def files_to_drop(s):
    folder = s.path("to drop")
    os.makedirs(folder)
    paths = [os.path.join(folder, name) for name in ("report one.txt", "نامه.txt")]
    for p in paths:
        with open(p, "w") as f:
            f.write("dropped\n")
    return [os.path.realpath(p) for p in paths]


def dnd_reports(s, host_path, since):
    got = [r for r in s.platform.reports("dnd", since) if r["href"].startswith("https://app.telmi.test" + host_path)]
    return sorted(got, key=lambda r: r["seq"])


def center_of_source():
    return SOURCE_AT[0] + 120, SOURCE_AT[1] + 120


def center_of(window, dx=0, dy=0):
    x, y, w, h = window.geometry()
    return x + w // 2 + dx, y + h // 2 + dy


@timeout(120)
def test_a_panel_window_takes_file_drops_and_tells_its_page(s):
    s.platform.page("/app/marovi", s.page("""
E2E.report('opened', await E2E.invoke('telmi_open_window',
    {url: 'https://app.telmi.test/app/vorta-dnd', label: 'telmi-vorta-dnd', width: 800, height: 600}));
"""))
    s.platform.page("/app/vorta-dnd", s.page(DND_PAGE))
    paths = files_to_drop(s)
    app = s.start_app()
    main = app.wait_window(60)
    assert s.platform.wait_report("opened")["ok"] is True
    panel = app.wait_window(where=lambda w: w.id != main.id)
    s.platform.wait_report("dnd-ready", where=lambda r: "/app/vorta-dnd" in r["href"])
    place(panel.id, 100, 100)
    source = drag_source(s, paths)
    try:
        # A drop in the middle of the panel window.
        since = s.platform.mark()
        start = center_of(panel)
        ox, oy = panel.geometry()[:2]
        at = center_of(panel, 37, -21)
        drag([center_of_source(), start, at])
        drop = s.platform.wait_report("dnd", 15, since, where=lambda r: r["what"] == "telmi://drag-drop")
        time.sleep(1.0)
        got = dnd_reports(s, "/app/vorta-dnd", since)
        kinds = [r["what"] for r in got]
        assert kinds[0] == "telmi://drag-enter" and kinds[-1] == "telmi://drag-drop", kinds
        assert set(kinds[1:-1]) == {"telmi://drag-over"}, kinds
        assert not [k for k in kinds if k.startswith("dom:")], "the page's own handlers saw the drag: %s" % kinds
        assert drop["payload"] == {"paths": paths, "position": {"x": at[0] - ox, "y": at[1] - oy}}, drop
        for r in got[:-1]:
            assert r["payload"]["paths"] == paths and set(r["payload"]["position"]) == {"x", "y"}, r
        wait_for(lambda: "end" in source_log(s), 10, "the end of the drag at the source")

        # Into the window and out again, released back on the source: a leave, and no drop.
        since = s.platform.mark()
        drag([center_of_source(), center_of(panel), center_of_source()])
        leave = s.platform.wait_report("dnd", 15, since, where=lambda r: r["what"] == "telmi://drag-leave")
        time.sleep(1.0)
        kinds = [r["what"] for r in dnd_reports(s, "/app/vorta-dnd", since)]
        assert kinds[0] == "telmi://drag-enter" and kinds[-1] == "telmi://drag-leave", kinds
        assert "telmi://drag-drop" not in kinds and not [k for k in kinds if k.startswith("dom:")], kinds
        assert leave["payload"] is None, leave

        # A drag that starts in the page stays the page's.
        since = s.platform.mark()
        drag([(ox + 100, oy + 50), center_of(panel)])
        drop = s.platform.wait_report("dnd", 15, since, where=lambda r: r["what"] == "dom:drop")
        time.sleep(1.0)
        kinds = [r["what"] for r in dnd_reports(s, "/app/vorta-dnd", since)]
        assert not [k for k in kinds if k.startswith("telmi://")], kinds
        assert drop["text"] == "the chip", drop
        assert app.alive()
    finally:
        source.terminate()
        source.wait(5)

    # A uri list that names no file (a link dragged from a browser) is the page's as well.
    source = drag_source(s, ["https://app.telmi.test/app/linked"])
    try:
        since = s.platform.mark()
        drag([center_of_source(), center_of(panel), center_of(panel, 10, 10)])
        drop = s.platform.wait_report("dnd", 15, since, where=lambda r: r["what"] == "dom:drop")
        time.sleep(1.0)
        kinds = [r["what"] for r in dnd_reports(s, "/app/vorta-dnd", since)]
        assert not [k for k in kinds if k.startswith("telmi://")], kinds
        assert "text/uri-list" in drop["types"], drop
        assert app.alive()
    finally:
        source.terminate()
        source.wait(5)



@timeout(120)
def test_the_main_window_leaves_drops_to_its_page(s):
    s.platform.page("/app/marovi", s.page(DND_PAGE))
    paths = files_to_drop(s)
    app = s.start_app()
    main = app.wait_window(60)
    wait_for(main.maximized, 10, "the maximized main window")
    s.platform.wait_report("dnd-ready")
    source = drag_source(s, paths)
    try:
        since = s.platform.mark()
        ox, oy = main.geometry()[:2]
        at = (640, 420)
        drag([center_of_source(), (900, 500), at])
        drop = s.platform.wait_report("dnd", 15, since, where=lambda r: r["what"] == "dom:drop")
        time.sleep(1.0)
        kinds = [r["what"] for r in dnd_reports(s, "/app/marovi", since)]
        assert not [k for k in kinds if k.startswith("telmi://")], "the shell took the main window's drop: %s" % kinds
        assert kinds[0] == "dom:dragenter" and "dom:dragover" in kinds, kinds
        # WebKitGTK hands the page the drop with its type but, for files from another program,
        # neither File objects nor the URIs (a bare WebKitGTK view does the same).
        assert "text/uri-list" in drop["types"], drop
        assert (drop["x"], drop["y"]) == (at[0] - ox, at[1] - oy), (drop, ox, oy)
        wait_for(lambda: "end" in source_log(s), 10, "the end of the drag at the source")
        # The page took the drop itself: the window still shows the panel, not the file.
        assert len(s.platform.reports("dnd-ready")) == 1 and app.alive()
    finally:
        source.terminate()
        source.wait(5)
