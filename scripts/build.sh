#!/usr/bin/env bash
# Configures and builds into build/ (or build-asan/ with --sanitize).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

sanitize=OFF
build="$root/build"
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=ON
  build="$root/build-asan"
  shift
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREVOK_SANITIZE="$sanitize" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
