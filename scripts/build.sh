#!/usr/bin/env bash
# Configures and builds.
#   scripts/build.sh [--sanitize|--tsan] [--werror] [--target NAME]... [cmake -D options...]
#   --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   --tsan      ThreadSanitizer, in build-tsan/
#   --werror    warnings are errors (CI)
#   --target    build only that target and what it needs (repeatable; default: all)
# Without a sanitizer the build goes to build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build="$root/build"
options=(-DTREVOK_SANITIZE=OFF -DTREVOK_TSAN=OFF -DTREVOK_WERROR=OFF)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize) build="$root/build-asan"; options[0]=-DTREVOK_SANITIZE=ON ;;
    --tsan) build="$root/build-tsan"; options[1]=-DTREVOK_TSAN=ON ;;
    --werror) options[2]=-DTREVOK_WERROR=ON ;;
    --target) targets+=(--target "$2"); shift ;;
    *) break ;;
  esac
  shift
done

# ccache, where installed, shares object files between builds and work trees.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${options[@]}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" "${targets[@]}" --parallel "$(nproc)"
