#!/usr/bin/env bash
# How many shared objects each program has the loader map (dlopen included) on a start that
# does not use the camera, against a bound each, and that none of them is OpenCV: the next
# dependency that drags half the system in fails here the day it comes.
#   library_count_test.sh ALIGN CLI SIM ALIGN_MAX CLI_MAX SIM_MAX
set -uo pipefail
align=$1 cli=$2 sim=$3
max_align=$4 max_cli=$5 max_sim=$6
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0

# The objects a run mapped, one name a line, from the loader's own report.
mapped() { cat "$work"/ld."$1".* 2>/dev/null | sed -n 's/.*file=\([^ ]*\) .*generating link map.*/\1/p' | sort -u; }

check() {
    local name=$1 max=$2 count
    count=$(mapped "$name" | wc -l)
    echo "$name: $count shared libraries (at most $max)"
    if [ "$count" -eq 0 ]; then
        echo "FAIL: $name: the loader reported nothing"
        failures=$((failures + 1))
    elif [ "$count" -gt "$max" ]; then
        echo "FAIL: $name loads $count shared libraries, more than $max:"
        mapped "$name" | sed 's/^/  /'
        failures=$((failures + 1))
    fi
    if mapped "$name" | grep -i opencv; then
        echo "FAIL: $name loads OpenCV without the camera"
        failures=$((failures + 1))
    fi
}

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
traced() { local name=$1; shift; LD_DEBUG=files LD_DEBUG_OUTPUT=$work/ld.$name "$@"; }

traced cli-version "$cli" --version >/dev/null
check cli-version "$max_cli"

# A setting file to show: the emulated box's index 1, read through the tool itself.
"$cli" --port sim read --index 1 -o "$work/one.qlx" >/dev/null 2>&1 ||
    { echo "FAIL: cannot make a setting file to show"; exit 1; }
traced cli-show "$cli" show "$work/one.qlx" >/dev/null || { echo "FAIL: show failed"; failures=$((failures + 1)); }
check cli-show "$max_cli"

# The emulated box, serving: its libraries are mapped before it prints its port.
coproc SIM { LD_DEBUG=files LD_DEBUG_OUTPUT=$work/ld.sim exec "$sim"; }
sim_pid=$SIM_PID
read -r -t 30 port <&"${SIM[0]}" || { echo "FAIL: trevok-box-sim did not start"; exit 1; }
check sim "$max_sim"
kill "$sim_pid"; wait "$sim_pid" 2>/dev/null; sim_pid=

# The window, offscreen, to its first paint and its filled port list.
QT_QPA_PLATFORM=offscreen TREVOK_REPORT_SHOWN=1 traced align "$align" >/dev/null ||
    { echo "FAIL: trevok-align did not start"; failures=$((failures + 1)); }
check align "$max_align"

[ "$failures" -eq 0 ] && echo "library counts within their bounds" || exit 1
