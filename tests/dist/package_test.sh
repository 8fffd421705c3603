#!/usr/bin/env bash
# Makes the Debian package from a build tree into a scratch folder and checks what dpkg and a
# packager see of it: its fields, the documentation Debian asks for, compressed pages.
#   package_test.sh BUILD_DIR VERSION
set -uo pipefail
build=$1
version=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb=$(ls "$out"/*.deb)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = trevok-align ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the project's is $version"
# A list in CMake becomes ";"-joined text; no line of the Description may carry that.
if field Description | grep -q ';'; then fail "Description has a stray ';':"; field Description; fi
[ "$(field Description | wc -l)" -ge 2 ] || fail "Description has no long text"
[[ $(field Maintainer) =~ ^[^\<\>]+\ \<[^@\<\>\ ]+@[^@\<\>\ ]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
for want in xdg-utils socat; do
    field Recommends | tr ',' '\n' | grep -qx " *$want" || fail "Recommends lacks $want"
done

dpkg-deb -x "$deb" "$out/root" || fail "cannot unpack"
doc="$out/root/usr/share/doc/trevok-align"
[ -s "$doc/copyright" ] || fail "no /usr/share/doc/trevok-align/copyright"
if gzip -t "$doc/changelog.gz" 2>/dev/null; then
    [ "$(zcat "$doc/changelog.gz" | head -n 1)" = "# Changelog" ] || fail "changelog.gz is no changelog"
else
    fail "no valid /usr/share/doc/trevok-align/changelog.gz"
fi
for page in trevok-align trevok-cli trevok-box-sim; do
    gz="$out/root/usr/share/man/man1/$page.1.gz"
    gzip -t "$gz" 2>/dev/null || fail "no valid $page.1.gz"
    # gzip -n: the same source gives the same bytes (no name, no time stamp).
    [ "$(od -An -tu4 -j4 -N4 "$gz" | tr -d ' ')" = 0 ] || fail "$page.1.gz carries a time stamp"
done
plain=$(find "$out/root/usr/share/man" -type f ! -name '*.gz')
[ -z "$plain" ] || fail "uncompressed man pages: $plain"
for program in trevok-align trevok-cli trevok-box-sim; do
    [ -x "$out/root/usr/bin/$program" ] || fail "no /usr/bin/$program"
done
# The camera module, where the installed programs look for it (beside them, in their lib).
module=$(cd "$out/root" && find usr -name trevok-camera.so)
[ -n "$(cd "$out/root" && find usr -path "*/trevok-align/trevok-camera-v4l2.so")" ] ||
    fail "the V4L2 camera module is not beside the camera module"
[[ $module =~ ^usr/lib(/[^/]+)?/trevok-align/trevok-camera.so$ ]] ||
    fail "the camera module is not in usr/lib/trevok-align: '$module'"
# The Ansible collection, where Ansible looks for collections by default.
collection="$out/root/usr/share/ansible/collections/ansible_collections/trevok/align"
for f in galaxy.yml meta/runtime.yml plugins/modules/site.py plugins/action/site.py; do
    [ -s "$collection/$f" ] || fail "the Ansible collection lacks $f"
done
[ -z "$(find "$collection" -name __pycache__ -o -path '*/tests/output*')" ] ||
    fail "the Ansible collection carries compiled or test output files"

[ "$failures" -eq 0 ] && echo "package checks passed" || exit 1
