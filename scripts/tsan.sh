#!/usr/bin/env bash
# The tests that run threads (many boxes at once, the site, the camera thread, the port list)
# under ThreadSanitizer: builds only the test programs that hold them, in build-tsan/.
#   scripts/tsan.sh [--werror]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# trevok_cli_e2e_test brings trevok-cli and trevok-box-sim along, test_ui the camera module;
# test_site runs the site engine on threads of its own, test_files keeps safety copies from
# several at once.
"$root/scripts/build.sh" --tsan "$@" --target trevok_cli_unit_test --target trevok_cli_e2e_test \
  --target test_ui --target test_site --target test_files --target test_wall_align
# Of the camera dialog's runs, the two that stop the camera thread mid-run: the others wait
# for whole reads and alignments against fixed limits that ThreadSanitizer's slowdown
# overruns on two shared cores (time-outs, no race).
camera='CameraAlignOnSimulator\.(EscDuringTheRunPutsTheStartingValuesBack|ThePatternFillsTheChosenScreenUntilTakenAway)$'
copies='BoxBackup\.SafetyCopiesTakenAtOnceEachKeepAFileOfTheirOwn$'
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
ctest --test-dir "$root/build-tsan" --output-on-failure --timeout 600 -j "$(nproc)" \
  -R "^((CliFleet|CliSite|FleetRun|SiteRun|SiteEngine|SitePanel|PortList|SiteWallRun)\\.|$camera|$copies)"
