#!/usr/bin/env bash
# Builds and runs the whole test suite through CTest.
#   scripts/test.sh             normal build (build/)
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan/)
#   scripts/test.sh --tsan      ThreadSanitizer build (build-tsan/)
#   --werror (after the above)  warnings are errors
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

build="$root/build"
for a in "$@"; do
  case "$a" in
    --sanitize) build="$root/build-asan" ;;
    --tsan) build="$root/build-tsan" ;;
  esac
done

"$root/scripts/build.sh" "$@"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
ctest --test-dir "$build" --output-on-failure --timeout 300 -j "$(nproc)"
