#!/usr/bin/env bash
# Builds and runs the whole test suite through CTest.
#   scripts/test.sh             normal build (build/)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
[ "${1:-}" = "--sanitize" ] && build="$root/build-asan"

"$root/scripts/build.sh" "$@"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
