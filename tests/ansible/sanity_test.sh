#!/usr/bin/env bash
# ansible-test sanity on a copy of the collection (it writes tests/output into it), and
# ansible-doc on every module. The sanity tests that build a virtual environment from PyPI
# (ansible-doc, import, pep8, pylint, runtime-metadata, validate-modules, yamllint) need a
# network and are left out; ansible-doc itself stands in for the documentation check.
#   sanity_test.sh COLLECTIONS_PATH
set -uo pipefail
if ! command -v ansible-test >/dev/null; then
    echo "ansible-test is not installed (Debian: ansible-core)"
    exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$1/ansible_collections" "$scratch/"
cd "$scratch/ansible_collections/trevok/align" || exit 1
python=$(python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
skips=()
for t in ansible-doc import pep8 pylint runtime-metadata validate-modules yamllint; do
    skips+=(--skip-test "$t")
done
status=0
ansible-test sanity --python "$python" "${skips[@]}" --color no || status=1
for module in site facts backup; do
    out=$(ANSIBLE_COLLECTIONS_PATH="$scratch" ansible-doc "trevok.align.$module" 2>&1)
    if [ $? -ne 0 ] || ! grep -q "OPTIONS" <<<"$out" || grep -q "^\[WARNING\]\|^ERROR!" <<<"$out"; then
        echo "FAIL: ansible-doc trevok.align.$module"
        echo "$out" | head -20
        status=1
    fi
done
exit $status
