"""The self-updater from a page: a signed test AppImage sent in pieces, the progress events, the
start of exactly the signed bytes and the application's exit 0.9 s later while the installer
runs on; refusals for unsigned, tampered or oversized files and for an unsafe update folder."""
import base64
import json
import os
import stat
import subprocess
import time

from harness import Skip, timeout, wait_for

NAME = "Orlenda-Test.AppImage"


def tools(s):
    s.need_app()
    build = os.path.dirname(os.path.dirname(s.app_path))
    tool = os.path.join(build, "bin", "telmi-sign-installer")
    key = os.path.join(build, "update-test-key", "publisher-test.pem")
    if not (os.access(tool, os.X_OK) and os.path.exists(key)):
        raise Skip("no signing tool or test publisher key in %s" % build)
    return tool, key


def installer_script(s):
    ran = s.path("installer-ran")
    return ("#!/bin/sh\necho \"started $#\" > '%s'\nsleep 3\necho 'still running' >> '%s'\n" % (ran, ran)).encode()


def signed(s, payload):
    tool, key = tools(s)
    plain, out = s.path("plain.bin"), s.path("signed.bin")
    with open(plain, "wb") as f:
        f.write(payload)
    subprocess.run([tool, key, plain, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def update_page(s, data, filename=NAME, total=None, piece=40, install=True):
    """A page that begins, sends `data` in base64 pieces, installs, and reports each answer."""
    b64 = base64.b64encode(data).decode()
    pieces = [b64[i:i + piece] for i in range(0, len(b64), piece)] or [""]
    begin_args = {"filename": filename}
    if total is not None:
        begin_args["total"] = total
    return s.page("""
var events = [];
await E2E.api().event.listen('telmi://update-progress', function (e) { events.push(JSON.stringify(e.payload)); });
var out = {begin: await E2E.invoke('telmi_update_begin', %s), chunks: []};
for (const data of %s) out.chunks.push(await E2E.invoke('telmi_update_chunk', {data: data}));
await new Promise(function (r) { setTimeout(r, 300); });
if (%s) out.install = await E2E.invoke('telmi_update_install', {});
out.events = events;
E2E.report('update', out);
""" % (json.dumps(begin_args), json.dumps(pieces), "true" if install else "false"))


def progress_texts(sizes, total):
    texts, received = [], 0
    for n in sizes:
        received += n
        percent = -1 if total == 0 else min(100, int(received * 100 / total + 0.5))
        texts.append('{"received":%d,"total":%d,"percent":%d}' % (received, total, percent))
    return texts


@timeout(90)
def test_signed_appimage_is_started_and_the_application_exits(s):
    script = installer_script(s)
    data = signed(s, script)
    tmp = s.path("tmp")
    os.makedirs(tmp)
    s.platform.page("/app/marovi", update_page(s, data, filename="C:\\Downloads\\" + NAME, total=len(data)))
    app = s.start_app(env={"TMPDIR": tmp})
    r = s.platform.wait_report("update", 40)
    received = os.path.join(tmp, "telmi-update", NAME)
    assert r["begin"] == {"ok": True, "value": received}, r
    assert r["install"] == {"ok": True, "value": received}, r
    assert [c["value"] for c in r["chunks"]][-1] == len(data), r
    # Every piece of 40 symbols is 30 bytes; the last one what is left.
    sizes = [30] * (len(data) // 30) + ([len(data) % 30] if len(data) % 30 else [])
    assert app.wait(10) == 0
    ran = s.path("installer-ran")
    wait_for(lambda: os.path.exists(ran), 10, "the installer's record")
    with open(ran) as f:
        assert f.read().startswith("started 0")
    wait_for(lambda: "still running" in open(ran).read(), 10, "the installer running on after the exit")
    started = os.path.join(tmp, "telmi-update", "verified", NAME)
    with open(started, "rb") as f:
        assert f.read() == script, "what ran is exactly the signed bytes"
    assert stat.S_IMODE(os.stat(started).st_mode) == 0o755
    # Compared as texts: pages see the members in the order received, total, percent.
    assert r["events"] == progress_texts(sizes, len(data)), r["events"]


@timeout(90)
def test_unsigned_tampered_and_oversized_installers_are_refused(s):
    data = signed(s, installer_script(s))
    tampered = bytearray(data)
    tampered[15] ^= 1
    tmp = s.path("tmp")
    os.makedirs(tmp)
    page = s.page("""
var out = {};
async function send(name, b64, total) {
  var args = {filename: name};
  if (total !== undefined) args.total = total;
  await E2E.invoke('telmi_update_begin', args);
  await E2E.invoke('telmi_update_chunk', {data: b64});
  return E2E.invoke('telmi_update_install', {});
}
out.before = await E2E.invoke('telmi_update_chunk', {data: 'Zm9v'});
out.bad64 = await E2E.invoke('telmi_update_chunk', {data: 'Zm9v-_'});
out.unsigned = await send('a.AppImage', %s);
out.tampered = await send('b.AppImage', %s);
out.oversized = await send('c.AppImage', %s, 10);
out.nodeb = await send('d.deb', %s);
out.name = await E2E.invoke('telmi_update_begin', {filename: '\u0627\u0648.deb'});
E2E.report('refused', out);
""" % tuple(json.dumps(base64.b64encode(x).decode()) for x in (installer_script(s), bytes(tampered), data, data)))
    s.platform.page("/app/marovi", page)
    # No xdg-open on PATH: only the session's stubs and the basic tools.
    bin_dir = s.path("bin")
    os.makedirs(bin_dir)
    app = s.start_app(env={"TMPDIR": tmp, "PATH": bin_dir + ":/nonexistent"})
    r = s.platform.wait_report("refused", 40)
    assert r["before"] == {"ok": False, "error": "no download in progress"}, r
    assert r["bad64"] == {"ok": False, "error": "bad base64"}, r
    assert r["unsigned"] == {"ok": False, "error": "installer is not signed"}, r
    assert r["tampered"] == {"ok": False, "error": "installer signature is not valid"}, r
    assert r["oversized"] == {"ok": False, "error": "size mismatch"}, r
    assert r["nodeb"] == {"ok": False, "error": "Failed to start installer: No such file or directory (os error 2)"}, r
    assert r["name"] == {"ok": False, "error": "unsupported installer kind"}, r
    assert not os.path.exists(s.path("installer-ran"))
    time.sleep(1.5)
    assert app.alive(), "no exit without a started installer"


@timeout(90)
def test_an_unsafe_update_folder_is_refused_and_nothing_outside_is_touched(s):
    tmp = s.path("tmp")
    other = s.path("elsewhere")
    os.makedirs(tmp)
    os.makedirs(other)
    victim = os.path.join(other, NAME)
    with open(victim, "w") as f:
        f.write("keep")
    os.symlink(other, os.path.join(tmp, "telmi-update"))
    foreign = s.path("foreign")
    os.makedirs(os.path.join(foreign, "telmi-update"))
    if os.geteuid() == 0:
        os.chown(os.path.join(foreign, "telmi-update"), 65534, 65534)
    else:
        os.chmod(os.path.join(foreign, "telmi-update"), 0o777)
    s.platform.page("/app/marovi", s.page("""
E2E.report('unsafe', {begin: await E2E.invoke('telmi_update_begin', {filename: %s})});
""" % json.dumps(NAME)))
    s.start_app(env={"TMPDIR": tmp})
    assert s.platform.wait_report("unsafe", 40)["begin"] == {"ok": False, "error": "Not a directory (os error 20)"}
    with open(victim) as f:
        assert f.read() == "keep"
    mark = s.platform.mark()
    s.start_app(env={"TMPDIR": foreign})
    r = s.platform.wait_report("unsafe", 40, since=mark)
    assert r["begin"] == {"ok": False, "error": "Permission denied (os error 13)"}, r


@timeout(60)
def test_an_empty_tmpdir_gives_relative_paths(s):
    s.platform.page("/app/marovi", s.page("""
E2E.report('relative', {begin: await E2E.invoke('telmi_update_begin', {filename: 'x.deb.'})});
"""))
    # The application starts in this scenario's own folder (this process runs only this scenario).
    os.chdir(s.dir)
    s.start_app(env={"TMPDIR": ""})
    assert s.platform.wait_report("relative", 40)["begin"] == {"ok": True, "value": "telmi-update/x.deb"}
    assert os.path.isfile(s.path("telmi-update", "x.deb"))
