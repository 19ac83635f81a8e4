#!/usr/bin/env bash
# Runs a command in a desktop session of its own, so that nothing of the machine or of the
# user's own session is touched:
#   - a private mount namespace in which the system CA bundle also trusts the test CA
#     (unshare -m as root, unshare -rm otherwise; no file of the machine changes);
#   - fresh HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and TELMI_SIGNIN_DIR under one
#     folder (E2E_DIR), and a fresh XDG_RUNTIME_DIR (0700) under /tmp;
#   - a private D-Bus session bus with gnome-keyring's Secret Service, unlocked;
#   - the desktop: Xvfb (or the caller's display with E2E_USE_DISPLAY=1) with openbox as window
#     manager, or with E2E_DESKTOP=wayland a headless mutter as Wayland compositor (no Xwayland)
#     and GDK_BACKEND=wayland;
#   - the proxy variables pointing at the test platform, and tests/e2e/stubs first on PATH.
#
#   E2E_CA=ca.pem E2E_PROXY=127.0.0.1:PORT [E2E_DIR=folder] tests/e2e/session.sh CMD [ARG...]
#
# Optional: E2E_SCREEN (default 1920x1080x24), E2E_KEYRING_PASSWORD, E2E_USE_DISPLAY=1,
# E2E_DESKTOP (x11, the default, or wayland), E2E_SCALE (the desktop's scale factor, 1 or 2).
# The command's exit status is the session's.
set -euo pipefail
# The whole script is one compound command, read before it runs: editing the file while a
# session is running (a checkout, a pull) cannot make bash resume it at a shifted offset.
{
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
self="$here/$(basename "${BASH_SOURCE[0]}")"

case "${E2E_SESSION_STAGE:-}" in
"")
  : "${E2E_CA:?E2E_CA must name the test CA (PEM)}" "${E2E_PROXY:?E2E_PROXY must be host:port of the test proxy}"
  [ $# -gt 0 ] || { echo "usage: session.sh CMD [ARG...]" >&2; exit 2; }
  system_bundle=/etc/ssl/certs/ca-certificates.crt
  [ -f "$system_bundle" ] || { echo "session.sh: $system_bundle is missing (install ca-certificates)" >&2; exit 2; }
  E2E_DIR=${E2E_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/telmi-session.XXXXXX")}
  mkdir -p "$E2E_DIR"
  E2E_DIR=$(cd "$E2E_DIR" && pwd)
  cat "$system_bundle" "$E2E_CA" > "$E2E_DIR/ca-bundle.crt"
  export E2E_DIR E2E_SESSION_STAGE=namespace
  if [ "$(id -u)" -eq 0 ]; then
    exec unshare --mount --propagation private "$self" "$@"
  fi
  exec unshare --map-root-user --mount --propagation private "$self" "$@"
  ;;
namespace)
  mount --bind "$E2E_DIR/ca-bundle.crt" /etc/ssl/certs/ca-certificates.crt
  # On the caller's own display, X clients must still find its cookie once HOME has moved.
  if [ "${E2E_USE_DISPLAY:-}" = 1 ] && [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  for d in home data config cache signin; do mkdir -p "$E2E_DIR/$d"; done
  # Sockets live in the runtime folder, and a socket path has room for 107 bytes only: a
  # short folder of its own under /tmp, named in E2E_DIR/runtime-dir.
  runtime=$(mktemp -d /tmp/telmi-rt.XXXXXX)
  chmod 0700 "$runtime"
  echo "$runtime" > "$E2E_DIR/runtime-dir"
  export HOME="$E2E_DIR/home" XDG_DATA_HOME="$E2E_DIR/data" XDG_CONFIG_HOME="$E2E_DIR/config" \
         XDG_CACHE_HOME="$E2E_DIR/cache" XDG_RUNTIME_DIR="$runtime" \
         TELMI_SIGNIN_DIR="$E2E_DIR/signin"
  # Nothing of the caller's own desktop session may leak in.
  unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK WAYLAND_DISPLAY SESSION_MANAGER \
        XDG_SESSION_ID XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
  export E2E_SESSION_STAGE=bus
  exec dbus-run-session -- "$self" "$@"
  ;;
bus) ;;
*) echo "session.sh: unknown stage $E2E_SESSION_STAGE" >&2; exit 2 ;;
esac
unset E2E_SESSION_STAGE

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  case "$XDG_RUNTIME_DIR" in /tmp/telmi-rt.*) rm -rf "$XDG_RUNTIME_DIR" ;; esac
}
trap cleanup EXIT

# gnome-keyring daemonizes itself; its pid comes from the bus so that exactly it is ended.
printf '%s' "${E2E_KEYRING_PASSWORD:-e2e-keyring-password}" |
  gnome-keyring-daemon --unlock --components=secrets >"$E2E_DIR/keyring.env" 2>"$E2E_DIR/keyring.log" || true
bus_call() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method "org.freedesktop.DBus.$1" org.freedesktop.secrets 2>/dev/null
}
for _ in $(seq 100); do
  bus_call NameHasOwner | grep -q true && break
  sleep 0.05
done
keyring_pid=$(bus_call GetConnectionUnixProcessID | tr -dc '0-9 ' | awk '{print $1}' || true)
[ -n "$keyring_pid" ] && pids+=("$keyring_pid") || echo "session.sh: no Secret Service on the session bus" >&2

if [ "${E2E_DESKTOP:-x11}" = wayland ]; then
  # mutter's virtual monitor takes WxH; the depth of E2E_SCREEN means nothing to it.
  screen=$(cut -dx -f1,2 <<<"${E2E_SCREEN:-1920x1080x24}")
  unset DISPLAY XAUTHORITY
  mutter --wayland --headless --no-x11 --virtual-monitor "$screen" --wayland-display wayland-e2e \
    >"$E2E_DIR/mutter.log" 2>&1 &
  pids+=($!)
  # The socket is bound once the compositor is ready to take clients.
  for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-e2e" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/wayland-e2e" ] || { echo "session.sh: mutter did not start, see $E2E_DIR/mutter.log" >&2; exit 3; }
  export WAYLAND_DISPLAY=wayland-e2e GDK_BACKEND=wayland XDG_SESSION_TYPE=wayland
  if [ "${E2E_SCALE:-1}" != 1 ]; then
    # The monitor's scale is the compositor's to set; its own configuration service does it.
    display_config() {
      gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
        --method "org.gnome.Mutter.DisplayConfig.$1" "${@:2}"
    }
    state=$(display_config GetCurrentState)
    serial=$(sed -E 's/^\(uint32 ([0-9]+),.*/\1/' <<<"$state")
    mode=$(grep -oE "'${screen}@[0-9.]+'" <<<"$state" | head -1)
    display_config ApplyMonitorsConfig "$serial" 1 \
      "[(0, 0, ${E2E_SCALE}.0, uint32 0, true, [('Meta-0', $mode, @a{sv} {})])]" "@a{sv} {}" >/dev/null ||
      { echo "session.sh: mutter did not take the scale $E2E_SCALE" >&2; exit 3; }
  fi
  # A headless compositor has no keyboard, so no window would ever get the focus: the keys
  # helper adds one and types what is written to E2E_KEYS, one chord a line ("alt+Tab").
  if [ -x "${E2E_WAYLAND_KEYS:-}" ]; then
    mkfifo "$E2E_DIR/keys"
    "$E2E_WAYLAND_KEYS" "$E2E_DIR/keys" "$E2E_DIR/keys.ready" >"$E2E_DIR/keys.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 200); do [ -e "$E2E_DIR/keys.ready" ] && break; sleep 0.05; done
    [ -e "$E2E_DIR/keys.ready" ] || { echo "session.sh: no keyboard, see $E2E_DIR/keys.log" >&2; exit 3; }
    export E2E_KEYS="$E2E_DIR/keys"
  fi
elif [ "${E2E_USE_DISPLAY:-}" = 1 ]; then
  : "${DISPLAY:?E2E_USE_DISPLAY=1 needs DISPLAY}"
else
  dfile="$E2E_DIR/display"
  : > "$dfile"
  Xvfb -displayfd 5 -screen 0 "${E2E_SCREEN:-1920x1080x24}" -nolisten tcp 5>"$dfile" \
    >"$E2E_DIR/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 200); do [ -s "$dfile" ] && break; sleep 0.05; done
  [ -s "$dfile" ] || { echo "session.sh: Xvfb did not start, see $E2E_DIR/xvfb.log" >&2; exit 3; }
  export DISPLAY=":$(tr -dc '0-9' < "$dfile")"
  unset XAUTHORITY
  openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
  pids+=($!)
  # Windows mapped before the window manager runs would never be managed (nor maximized).
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
fi

# On X11 the toolkit takes the scale from the environment.
[ "${E2E_DESKTOP:-x11}" = wayland ] || [ "${E2E_SCALE:-1}" = 1 ] || export GDK_SCALE="$E2E_SCALE"

export https_proxy="http://$E2E_PROXY" http_proxy="http://$E2E_PROXY" \
       HTTPS_PROXY="http://$E2E_PROXY" HTTP_PROXY="http://$E2E_PROXY" no_proxy="" NO_PROXY=""
export PATH="$here/stubs:$PATH" E2E_SPD_LOG="$E2E_DIR/spd-say.jsonl"
# No accessibility bus: it would only start helpers of its own in every session.
export NO_AT_BRIDGE=1

set +e
"$@"
rc=$?
exit $rc
}
