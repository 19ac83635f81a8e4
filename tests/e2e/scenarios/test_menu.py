"""Native menus built by the page: a popup at the pointer and at a point of the webview, a menu
bar above the webview, clicks made with xdotool reaching the page as menu events, and a second
window whose page cannot reach the first page's images and menus."""
import re
import subprocess
import time

from harness import timeout, wait_for

VORTA_PAGE = "/app/vorta"


def popups():
    """(id, x, y, width, height) of the mapped override-redirect windows: open menus."""
    out = []
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    for wid in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        if "Override Redirect State: yes" not in info or "IsViewable" not in info:
            continue
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
        w, h = get("Width"), get("Height")
        if w > 10 and h > 10:
            out.append((int(wid, 16), get("Absolute upper-left X"), get("Absolute upper-left Y"), w, h))
    return out


def wait_popup(before=()):
    known = {p[0] for p in before}
    return wait_for(lambda: next((p for p in popups() if p[0] not in known), None), 10, "a menu to open")


def click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    time.sleep(0.3)  # the menu ignores a release that comes too soon after it opened
    subprocess.run(["xdotool", "click", "1"], check=True)


def start_on(s, page):
    """The application on a main page running page; its maximized main window."""
    s.platform.page("/app/marovi", s.page(page))
    app = s.start_app()
    window = app.wait_window()
    wait_for(window.maximized, 10, "the maximized main window")
    return app, window


def click_item(popup, index, count):
    """Clicks the index-th of count items of equal height (no separators)."""
    _, x, y, w, h = popup
    click(x + w // 2, y + h * (2 * index + 1) // (2 * count))


MENU_PAGE = """
const api = window.__TELMI__;
await api.event.listen('telmi://menu-event', async (e) => {
  const report = {id: e.payload.id};
  if (e.payload.id === 'dark') report.checked = (await E2E.invoke('plugin:menu|is_checked', {rid: dark})).value;
  E2E.report('menu-event', report);
  if (e.payload.id === 'second') {
    E2E.report('popup-at', await E2E.invoke('plugin:menu|popup', {rid: menu.rid, x: 40, y: 50}));
  }
});
const menu = (await E2E.invoke('plugin:menu|new', {items: [
  {text: 'First', id: 'first'}, {text: 'Second', id: 'second'}, {text: 'Dark', id: 'dark', checked: false}]})).value;
const dark = (await E2E.invoke('plugin:menu|get', {rid: menu.rid, id: 'dark'})).value.rid;
document.addEventListener('click', async () => {
  E2E.report('popup', await E2E.invoke('plugin:menu|popup', {rid: menu.rid}));
});
E2E.report('ready', {menu: menu});
"""


@timeout(120)
def test_popup_items_reach_the_page(s):
    app, window = start_on(s, MENU_PAGE)
    ready = s.platform.wait_report("ready")
    assert ready["menu"]["kind"] == "menu", ready

    # A click in the page pops the menu up at the pointer; its second item is chosen.
    x0, y0, _, _ = window.geometry()
    click(x0 + 300, y0 + 200)
    assert s.platform.wait_report("popup")["ok"]
    menu = wait_popup()
    assert abs(menu[1] - (x0 + 300)) <= 4 and abs(menu[2] - (y0 + 200)) <= 4, (menu, x0, y0)
    click_item(menu, 1, 3)
    assert s.platform.wait_report("menu-event")["id"] == "second"

    # The page answers with a popup at a point of its own: the check item toggles.
    assert s.platform.wait_report("popup-at")["ok"]
    wait_for(lambda: not any(p[0] == menu[0] for p in popups()), 10, "the first menu to close")
    at = wait_popup()
    assert abs(at[1] - (x0 + 40)) <= 4 and abs(at[2] - (y0 + 50)) <= 4, (at, x0, y0)
    since = s.platform.mark()
    click_item(at, 2, 3)
    got = s.platform.wait_report("menu-event", since=since)
    assert got["id"] == "dark" and got["checked"] is True, got
    window.close()
    assert app.wait() == 0


MENU_BAR_PAGE = """
const api = window.__TELMI__;
await api.event.listen('telmi://menu-event', (e) => E2E.report('menu-event', {id: e.payload.id}));
const before = (await E2E.invoke('plugin:webview|webview_position', {})).value;
const red = [];
for (let i = 0; i < 8 * 8; i++) red.push(220, 30, 30, 255);
const icon = (await E2E.invoke('plugin:image|new', {rgba: red, width: 8, height: 8})).value;
const bar = (await E2E.invoke('plugin:menu|new', {items: [
  {text: 'File', id: 'file', items: [{text: 'Open', id: 'open', accelerator: 'Ctrl+O'},
                                     {text: 'Export', id: 'export'},
                                     {text: 'Logo', id: 'logo', icon: icon}]}]})).value;
// The menu holds the picture: the page's handle may go.
await E2E.invoke('plugin:resources|close', {rid: icon});
const set = await E2E.invoke('plugin:menu|set_as_window_menu', {rid: bar.rid});
await new Promise((r) => setTimeout(r, 500));
const after = (await E2E.invoke('plugin:webview|webview_position', {})).value;
E2E.report('bar', {set: set, before: before, after: after,
                   mac: await E2E.invoke('plugin:menu|set_as_help_menu_for_nsapp', {rid: bar.rid})});
"""


@timeout(120)
def test_menu_bar_above_the_page(s):
    app, window = start_on(s, MENU_BAR_PAGE)
    bar = s.platform.wait_report("bar")
    assert bar["set"]["ok"], bar
    # The webview moves down under the bar and keeps working.
    assert bar["before"]["y"] == 0 and bar["after"]["y"] > 10, bar
    assert bar["mac"] == {"ok": False, "error": "set_as_help_menu_for_nsapp is not supported on Linux: it exists "
                                                "only for the macOS application menu"}, bar
    window.screenshot(s.path("menu-bar.png"))

    x0, y0, _, _ = window.geometry()
    click(x0 + 20, y0 + bar["after"]["y"] // 2)
    submenu = wait_popup()
    click_item(submenu, 2, 3)
    assert s.platform.wait_report("menu-event")["id"] == "logo"

    # The accelerator reaches the same item from the keyboard.
    since = s.platform.mark()
    subprocess.run(["xdotool", "key", "ctrl+o"], check=True)
    assert s.platform.wait_report("menu-event", since=since)["id"] == "open"
    window.close()
    assert app.wait() == 0


OWNER_PAGE = """
const api = window.__TELMI__;
const image = (await E2E.invoke('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1})).value;
const menu = (await E2E.invoke('plugin:menu|new', {items: [{text: 'Mine', id: 'mine'}]})).value;
await api.event.listen('e2e-tried', async () => {
  E2E.report('owner', {size: await E2E.invoke('plugin:image|size', {rid: image}),
                       items: await E2E.invoke('plugin:menu|items', {rid: menu.rid})});
});
const opened = await E2E.invoke('telmi_open_window', {
  url: 'https://app.telmi.test%s?image=' + image + '&menu=' + menu.rid, label: 'telmi-vorta-menus'});
E2E.report('opened', {opened: opened, image: image, menu: menu.rid});
""" % VORTA_PAGE

OTHER_PAGE = """
const image = Number(E2E.params.get('image')), menu = Number(E2E.params.get('menu'));
const tried = {
  rgba: await E2E.invoke('plugin:image|rgba', {rid: image}),
  items: await E2E.invoke('plugin:menu|items', {rid: menu}),
  append: await E2E.invoke('plugin:menu|append', {rid: menu, items: {text: 'Intruder'}}),
  popup: await E2E.invoke('plugin:menu|popup', {rid: menu}),
  close_image: await E2E.invoke('plugin:resources|close', {rid: image}),
  close_menu: await E2E.invoke('plugin:resources|close', {rid: menu}),
};
E2E.report('other', tried);
await window.__TELMI__.event.emit('e2e-tried', null);
"""


@timeout(120)
def test_a_page_cannot_reach_another_webviews_resources(s):
    s.platform.page("/app/marovi", s.page(OWNER_PAGE))
    s.platform.page(VORTA_PAGE, s.page(OTHER_PAGE))
    app = s.start_app()
    opened = s.platform.wait_report("opened")
    assert opened["opened"]["ok"], opened
    other = s.platform.wait_report("other")
    for key, rid in (("rgba", "image"), ("items", "menu"), ("append", "menu"), ("popup", "menu"),
                     ("close_image", "image"), ("close_menu", "menu")):
        assert other[key] == {"ok": False, "error": "resource id %d is not valid" % opened[rid]}, (key, other)
    # The owner's resources are untouched by the other page's tries.
    owner = s.platform.wait_report("owner")
    assert owner["size"] == {"ok": True, "value": {"width": 1, "height": 1}}, owner
    assert [i["id"] for i in owner["items"]["value"]] == ["mine"], owner
    app.stop()
