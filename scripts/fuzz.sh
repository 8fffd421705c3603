#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, in build-fuzz/) and runs each on its seed corpus.
#   scripts/fuzz.sh [SECONDS]   each target runs that long (default 45)
# A fixed seed (FUZZ_SEED) makes a run repeatable. New inputs go to a scratch folder; the seeds in tests/fuzz/corpus stay as checked in. A
# crash, a failed check, a leak or an input slower than 10 s stops with the input's file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-45}
"$root/scripts/install-deps.sh"

build="$root/build-fuzz"
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Only the core and the targets: no Qt, tests or benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DTREVOK_FUZZ=ON -DTREVOK_WITH_QT=OFF -DTREVOK_TESTS=OFF \
  -DTREVOK_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzz --parallel "$(nproc)"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for seeds in "$root"/tests/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  mkdir -p "$scratch/$name"
  echo "fuzz_$name: ${seconds} s"
  # -rss_limit_mb: the readers' own limits keep them far below it.
  "$build/tests/fuzz/fuzz_$name" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$scratch/$name-" \
    "$scratch/$name" "$seeds" 2>"$scratch/$name.log" || {
    tail -n 40 "$scratch/$name.log"
    for input in "$scratch/$name"-*; do
      [ -e "$input" ] && { echo "input: $input"; od -c "$input" | head -n 20; }
    done
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/$name.log" || true
done
echo "fuzz: every target ran ${seconds} s without a finding"
