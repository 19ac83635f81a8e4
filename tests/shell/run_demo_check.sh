#!/usr/bin/env bash
# Runs the demo launcher over both IPC roads under a private X server and checks the answers.
set -euo pipefail
demo=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache HOME=$scratch/home
export WEBKIT_DISABLE_DMABUF_RENDERER=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
timeout 90 xvfb-run -a "$demo" both > "$scratch/out.json" 2> "$scratch/err.txt" || {
  cat "$scratch/err.txt" >&2; exit 1; }
python3 - "$scratch/out.json" <<'PY'
import json, sys
text = open(sys.argv[1]).read()
decoder, reports, i = json.JSONDecoder(), {}, 0
while i < len(text):
    if text[i].isspace():
        i += 1
        continue
    obj, i = decoder.raw_decode(text, i)
    reports[obj["road"]] = obj["results"]
expected = {
    "version": {"ok": "1.0.0"},
    "name": {"ok": "Telmi-marovi"},
    "close_refused": {"error": "Command plugin:window|close not allowed by ACL"},
    "tray": {"error": "plugin tray not found"},
    "image": {"error": "invalid args `rgba` for command `plugin:image|new`: command plugin:image|new missing required key rgba"},
    "app_command": {"ok": "telmi_app_ready got json"},
    "unknown_app_command": {"error": "Command fenu_devtools not found"},
    "bytes": {"ok": "tts_speak got bytes"},
    "not_granted": {"error": "Command no_such_command not allowed by ACL"},
    "event": {"n": 7},
}
failed = False
for road in ("scheme", "message"):
    got = reports.get(road)
    if got is None:
        print(f"no report from the {road} road"); failed = True; continue
    for name, want in expected.items():
        if got.get(name) != want:
            print(f"{road}: {name}: got {got.get(name)!r}, want {want!r}"); failed = True
    if "ok" not in got.get("scale", {}) or "width" not in got.get("inner_size", {}).get("ok", {}):
        print(f"{road}: window queries failed: {got.get('scale')} {got.get('inner_size')}"); failed = True
sys.exit(1 if failed else 0)
PY
