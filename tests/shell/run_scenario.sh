#!/usr/bin/env bash
# Runs one shell scenario under a private X server with a fresh home.
#   run_scenario.sh BINARY NAME [EXPECTED-STATUS [TEXT-EXPECTED-ON-STDERR...]]
set -uo pipefail
binary=$1 name=$2 expected=${3:-0}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME=$scratch/data XDG_CACHE_HOME=$scratch/cache HOME=$scratch/home
export WEBKIT_DISABLE_DMABUF_RENDERER=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
mkdir -p "$HOME"
timeout 60 xvfb-run -a "$binary" "$name" 2> "$scratch/stderr"
status=$?
cat "$scratch/stderr" >&2
if [ "$status" -ne "$expected" ]; then
  echo "scenario $name ended with status $status, expected $expected" >&2
  exit 1
fi
for stderr_text in "${@:4}"; do
  if ! grep -qF -- "$stderr_text" "$scratch/stderr"; then
    echo "scenario $name: standard error lacks: $stderr_text" >&2
    exit 1
  fi
done
exit 0
