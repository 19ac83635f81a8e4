#!/usr/bin/env bash
# Runs a command in a hermetic sign-in session: a fresh HOME and XDG folders, a private D-Bus
# session bus with an unlocked gnome-keyring (or, with --no-secret-service, a bus on which no
# Secret Service exists or can be started), and with --platform the local test platform over
# real TLS: a CA made here, trusted only inside a private mount namespace whose system CA
# bundle has it appended, and reached through the fixture's CONNECT proxy via https_proxy.
#
# usage: session.sh [--no-secret-service] [--platform FIXTURE.py] -- command...
set -euo pipefail

secret_service=1
fixture=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-secret-service) secret_service=0; shift ;;
    --platform) fixture=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done

if [ "${SIGNIN_SESSION_STAGE:-}" = "" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/signin-session.XXXXXX")
  trap 'kill ${fixture_pid:-} 2>/dev/null || true; rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/data" "$work/runtime" "$work/config" "$work/cache"
  chmod 700 "$work/runtime"
  export HOME=$work/home XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime \
         XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache SIGNIN_SESSION_WORK=$work
  unset DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY https_proxy http_proxy HTTPS_PROXY no_proxy NO_PROXY
  if [ -n "$fixture" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Sign-in Test CA" \
      -keyout "$work/ca.key" -out "$work/ca.pem" >/dev/null 2>&1
    openssl req -newkey rsa:2048 -nodes -subj "/CN=app.telmi.test" \
      -keyout "$work/server.key" -out "$work/server.csr" >/dev/null 2>&1
    printf 'subjectAltName=DNS:telmi.test,DNS:*.telmi.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$work/ext.cnf"
    openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
      -days 2 -extfile "$work/ext.cnf" -out "$work/server.pem" >/dev/null 2>&1
    # A second, untrusted CA signs a certificate for the host that checks TLS verification.
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Untrusted Test CA" \
      -keyout "$work/rogue.key" -out "$work/rogue.pem" -addext "subjectAltName=DNS:rogue.telmi.test" >/dev/null 2>&1
    cat /etc/ssl/certs/ca-certificates.crt "$work/ca.pem" > "$work/bundle.pem"
    python3 "$fixture" --cert "$work/server.pem" --key "$work/server.key" \
      --rogue-cert "$work/rogue.pem" --rogue-key "$work/rogue.key" --ports "$work/ports" &
    fixture_pid=$!
    for _ in $(seq 200); do [ -s "$work/ports" ] && break; sleep 0.05; done
    [ -s "$work/ports" ] || { echo "test platform did not start" >&2; exit 1; }
    read -r proxy_port control_port < "$work/ports"
    export SIGNIN_FIXTURE_CONTROL="127.0.0.1:$control_port" SIGNIN_FIXTURE_BUNDLE=$work/bundle.pem
    export https_proxy="http://127.0.0.1:$proxy_port" no_proxy=""
  fi
  export SIGNIN_SESSION_STAGE=namespace SIGNIN_SESSION_SECRETS=$secret_service
  set +e
  if [ -n "$fixture" ]; then
    unshare -m --propagation private "$0" -- "$@"
  else
    SIGNIN_SESSION_STAGE=bus "$0" -- "$@"
  fi
  exit $?
fi

if [ "$SIGNIN_SESSION_STAGE" = namespace ]; then
  mount --bind "$SIGNIN_FIXTURE_BUNDLE" /etc/ssl/certs/ca-certificates.crt
  export SIGNIN_SESSION_STAGE=bus
fi

if [ "$SIGNIN_SESSION_STAGE" = bus ]; then
  export SIGNIN_SESSION_STAGE=inside
  if [ "$SIGNIN_SESSION_SECRETS" = 1 ]; then
    exec dbus-run-session -- "$0" -- "$@"
  fi
  # A session bus without any service directory: nothing can be activated on it.
  cat > "$SIGNIN_SESSION_WORK/bare-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$SIGNIN_SESSION_WORK</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  exec dbus-run-session --config-file="$SIGNIN_SESSION_WORK/bare-bus.conf" -- "$0" -- "$@"
fi

if [ "$SIGNIN_SESSION_SECRETS" = 1 ]; then
  printf 'signin-test-pass' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  export SIGNIN_TEST_SECRET_SERVICE=1
else
  export SIGNIN_TEST_NO_SECRET_SERVICE=1
fi
exec "$@"
