#!/usr/bin/env bash
# Renders the main window with the diagram window beside it into docs/screenshot.png and
# Align With Camera on the simulator's emulated wall into docs/camera.png and Align Wall on
# the emulated wall of a site into docs/wall.png (offscreen, no display needed).
#   scripts/screenshot.sh              builds into build/ first
#   scripts/screenshot.sh <build-dir>  uses an existing build
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
  build=$(cd "$1" && pwd)
else
  "$root/scripts/build.sh"
  build="$root/build"
fi
"$build/src/ui/trevok-align-screenshot" "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
"$build/src/ui/trevok-align-screenshot" --camera "$root/docs/camera.png"
echo "wrote $root/docs/camera.png"
"$build/src/ui/trevok-align-screenshot" --wall "$root/docs/wall.png"
echo "wrote $root/docs/wall.png"
