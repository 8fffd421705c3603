#!/usr/bin/env bash
# The screen reader's view of the window (walk.py): under an Xvfb of its own, in a private
# D-Bus session where at-spi2-core's accessibility bus starts on demand, with an emulated box
# for the site panel.
#   tests/a11y/run.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Bounded waits for a result, never a fixed sleep.
wait_for_file() {
    for _ in $(seq 300); do [ -s "$1" ] && return 0; sleep 0.1; done
    echo "FAIL: $2 did not start"; exit 1
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for_file "$work/display" Xvfb
export DISPLAY=":$(head -n 1 "$work/display")"
# A window manager gives the window the keyboard, as on a desktop.
openbox >/dev/null 2>&1 &
pids+=($!)

"$build/sim/trevok-box-sim" --link "$work/box1" >"$work/port" &
pids+=($!)
wait_for_file "$work/port" trevok-box-sim
cat >"$work/hall.json" <<JSON
{"format": 1, "site": "Hall K", "boxes": [
  {"name": "box1", "port": "$work/box1", "model": 100, "outputResolution": 2,
   "loop": {"LR": 0, "LT": 0}, "indices": {}, "wall": {"1": [0, 0, 1920, 1080]}}]}
JSON

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- /usr/bin/python3 "$here/walk.py" "$build/trevok-align" "$work/hall.json"
