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

# ccache, where installed, shares object files between builds and work trees.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREVOK_SANITIZE="$sanitize" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
