#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need
# (Xvfb, openbox and xdotool: the window tests under a window manager with real key presses
# and clicks, tests/ui/x11; file and dpkg-dev: cpack -G DEB, which tests/dist runs; clang and
# its runtime libraries: the libFuzzer targets of scripts/fuzz.sh; dbus-daemon, at-spi2-core
# and python3-pyatspi: the accessibility walk, tests/a11y; ser2net: a real serial device server
# for the network port's tests, tests/net, and bench_site; ansible-core: the Ansible
# collection's playbook and sanity tests, tests/ansible).
# Does nothing (and needs no network) when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core clang-format
  socat desktop-file-utils appstream man-db bash-completion file dpkg-dev
  libxcb1-dev xvfb openbox xdotool libfontconfig-dev
  libopencv-dev libopencv-contrib-dev
  clang libclang-rt-14-dev
  dbus-daemon at-spi2-core python3-pyatspi
  ser2net
  ansible-core
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
