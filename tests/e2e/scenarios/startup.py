"""Start-up and the main window: title and boot language by locale, the maximized window on
the start address, the page globals, the permission policy, the embedded page, cookies that
outlive the process, the exit status, and the two WebKitGTK switches."""
import os

import harness
from harness import START_ADDRESS, timeout, wait_for

GLOBALS_PAGE = "E2E.report('globals', E2E.globals());"


def start_and_wait_page(s, *args, env=None, kind="globals"):
    since = s.platform.mark()
    app = s.start_app(*args, env=env)
    window = app.wait_window(30)
    report = s.platform.wait_report(kind, 30, since)
    return app, window, report


def close_and_expect_status_0(app, window):
    window.close()
    assert app.wait(20) == 0, app.stderr()[-2000:]


@timeout(150)
def test_main_window_by_locale(s):
    s.platform.page("/app/marovi", s.page(GLOBALS_PAGE))
    cases = [  # environment, title, boot language
        ({"LANG": "en_US.UTF-8"}, "Orlenda", "en"),
        ({"LANG": "fa_IR.UTF-8"}, "اورلندا", "fa"),
        ({"LANG": "en_US.UTF-8", "LANGUAGE": ":fa:en"}, "اورلندا", "en"),
        ({"LC_ALL": "C.UTF-8", "LANG": "fa_IR.UTF-8"}, "Orlenda", "fa"),
        ({}, "Orlenda", ""),
    ]
    for env, title, lang in cases:
        app, window, page = start_and_wait_page(s, env=env)
        wait_for(window.maximized, 10, "the main window maximized (%s)" % env)
        assert window.title() == title, (env, window.title())
        assert "program specified minimum size: 480 by 360" in window.size_hints(), window.size_hints()
        x, y, width, height = window.geometry()
        assert width > 1280 and height > 800, (env, window.geometry())  # the 1920x1080 screen, minus the frame
        assert page["href"] == START_ADDRESS and page["_scheme"] == "https"
        assert page["panel_url"] == START_ADDRESS, page
        assert page["boot_lang"] == lang, (env, page)
        close_and_expect_status_0(app, window)


@timeout(120)
def test_start_address_argument(s):
    s.platform.page("/app/marovi", s.page(GLOBALS_PAGE))
    s.platform.page("/app/other-path", s.page(GLOBALS_PAGE))
    cases = [  # first argument, the address the page sees, __TL_PANEL_URL
        ("https://APP.telmi.test/app/other-path?from=arg", "https://app.telmi.test/app/other-path?from=arg",
         "https://APP.telmi.test/app/other-path?from=arg"),
        ("http://app.telmi.test/app/other-path", START_ADDRESS, START_ADDRESS),
        ("https://other.telmi.test/app/marovi", START_ADDRESS, START_ADDRESS),
        ("app.telmi.test/app/other-path", START_ADDRESS, START_ADDRESS),
    ]
    for arg, href, panel_url in cases:
        app, window, page = start_and_wait_page(s, arg, "https://app.telmi.test/app/other-path?third")
        assert (page["href"], page["panel_url"]) == (href, panel_url), (arg, page)
        close_and_expect_status_0(app, window)


GEO_TOP = """
const geo = await E2E.geolocation(8000);
const notification = await Notification.requestPermission();
E2E.report('geo', {code: geo.code, notification: notification, top: true});
"""
# On the start host: after its own requests, the page embeds a frame of another site, and once
# that frame has asked too, it takes the window to a page on the other host.
START_HOST_PAGE = GEO_TOP + """
window.addEventListener('message', function () { location.href = 'https://other.telmi.test/app/geo'; });
document.body.insertAdjacentHTML('beforeend',
  "<iframe allow='geolocation' src='https://other.telmi.test/app/frame'></iframe>");
"""
FRAME_PAGE = """
const geo = await E2E.geolocation(8000);
await E2E.report('geo', {code: geo.code, top: false});
parent.postMessage('asked', '*');
"""


@timeout(90)
def test_permissions_only_for_the_start_host(s):
    # Granted, a request finds no location service here and fails with code 2
    # (POSITION_UNAVAILABLE); denied, it fails with code 1 (PERMISSION_DENIED).
    s.platform.page("/app/marovi", s.page(START_HOST_PAGE))
    s.platform.page("/app/frame", s.page(FRAME_PAGE), host="other.telmi.test")
    s.platform.page("/app/geo", s.page(GEO_TOP), host="other.telmi.test")
    s.start_app()
    wait = lambda host, top: s.platform.wait_report("geo", 40, where=lambda r: (r["_host"], r["top"]) == (host, top))
    on_start_host = wait("app.telmi.test", True)
    assert (on_start_host["code"], on_start_host["notification"]) == (2, "denied"), on_start_host
    assert wait("other.telmi.test", False)["code"] == 2  # a frame of another site inside the start page
    elsewhere = wait("other.telmi.test", True)
    assert (elsewhere["code"], elsewhere["notification"]) == (1, "denied"), elsewhere


@timeout(60)
def test_leading_blank_shows_the_embedded_page(s):
    s.platform.page("/app/marovi", s.page(GLOBALS_PAGE))
    app = s.start_app(" " + START_ADDRESS)
    window = app.wait_window(30)
    wait_for(window.maximized, 10, "the main window maximized")
    # The embedded page is blank white; the platform's pages are blue.
    x, y, w, h = window.geometry()
    wait_for(lambda: window.pixel(w // 2, h // 2, s.path("embedded.png")) == (255, 255, 255), 10,
             "the blank embedded page in the window")
    assert s.platform.requests(host="app.telmi.test", path="/app/marovi") == []
    assert app.alive()
    close_and_expect_status_0(app, window)


COOKIE_PAGE = """
if (!document.cookie.includes('e2e_persist=')) {
  document.cookie = 'e2e_persist=kept; Max-Age=86400; Path=/; Secure';
}
E2E.report('cookie', E2E.globals());
"""


@timeout(90)
def test_cookies_persist_across_two_starts(s):
    s.platform.page("/app/marovi", s.page(COOKIE_PAGE))
    app, window, first = start_and_wait_page(s, kind="cookie")
    assert "e2e_persist=kept" in first["cookie"]
    close_and_expect_status_0(app, window)
    jar = os.path.join(s.webview_data_dir, "cookies")
    with open(jar) as f:
        assert "e2e_persist" in f.read(), "no cookie in " + jar
    since_log = s.platform.request_mark()
    app, window, second = start_and_wait_page(s, kind="cookie")
    assert "e2e_persist=kept" in second["cookie"]
    sent = [dict(r["headers"]).get("Cookie", "") for r in s.platform.requests(path="/app/marovi", since=since_log)]
    assert any("e2e_persist=kept" in c for c in sent), sent
    close_and_expect_status_0(app, window)


@timeout(120)
def test_webkit_switches_set_only_when_absent(s):
    names = ("WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE")
    cases = [  # what the application is started with -> what its web process sees
        ({}, (b"1", b"1")),
        ({"WEBKIT_DISABLE_COMPOSITING_MODE": ""}, (b"1", b"")),
        ({"WEBKIT_DISABLE_DMABUF_RENDERER": "0"}, (b"0", b"1")),
        ({"WEBKIT_DISABLE_DMABUF_RENDERER": b"\xff\xfe", "WEBKIT_DISABLE_COMPOSITING_MODE": "yes"},
         (b"\xff\xfe", b"yes")),
    ]
    s.platform.page("/app/marovi", s.page(GLOBALS_PAGE))
    for env, want in cases:
        app, window, _ = start_and_wait_page(s, env=env)
        seen = harness.environ_of(app.web_process())
        assert tuple(seen.get(n.encode()) for n in names) == want, (env, [seen.get(n.encode()) for n in names])
        close_and_expect_status_0(app, window)
