#!/usr/bin/env bash
# Completes command lines of trevok-cli with the installed completion and checks the offers.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
cd "$(mktemp -d)" || exit 1
touch hall.qlx OLD.QLX notes.txt
mkdir saved  # a folder: offered for backup and restore, and to walk into for a file

failures=0
# offers LINE: what bash would offer after LINE (the cursor at its end), one per line, sorted.
offers() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [ "${line: -1}" = " " ] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _trevok_cli trevok-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {  # LINE EXPECTED-OFFERS (space separated)
    local got want
    got=$(offers "$1" | tr '\n' ' ' | sed 's/ *$//')
    want=$2
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$1' offered [$got], expected [$want]"
        failures=$((failures + 1))
    fi
}
expect_has() {  # LINE ONE-OFFER
    if ! offers "$1" | grep -qx -- "$2"; then
        echo "FAIL: '$1' did not offer [$2]: [$(offers "$1" | tr '\n' ' ')]"
        failures=$((failures + 1))
    fi
}

expect "trevok-cli " "backup identify profile read reset restore show site verify write"
expect "trevok-cli site " "check diff pull push"
expect "trevok-cli --port sim re" "read reset restore"
expect "trevok-cli --port sim read --index 1" "1 10"
expect "trevok-cli --port sim profile " "load save"
expect "trevok-cli --port sim profile load " "1 2 3 4 5"
expect "trevok-cli show " "OLD.QLX hall.qlx saved"
expect "trevok-cli --port sim write --index 2 " "OLD.QLX hall.qlx saved"
expect "trevok-cli --port sim read --index 2 -o " "OLD.QLX hall.qlx saved"
expect "trevok-cli --js" "--json"
expect "trevok-cli --ver" "--version"
expect "trevok-cli --port sim restore " "saved"
expect "trevok-cli --port sim backup s" "saved"
expect "trevok-cli --ports-from notes.txt --backup" "--backup-first"
expect_has "trevok-cli --ports-from " "notes.txt"
expect_has "trevok-cli --port " "sim"
# Other tests open and close pseudo-terminals meanwhile: one gone by the time of the check
# was rightly not offered.
pty=$(ls -d /dev/pts/[0-9]* 2>/dev/null | head -n 1)
if [ -n "$pty" ] && ! offers "trevok-cli --port /dev/pt" | grep -qx -- "$pty" && [ -e "$pty" ]; then
    echo "FAIL: 'trevok-cli --port /dev/pt' did not offer [$pty]"
    failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures completion cases failed"
    exit 1
fi
echo "completion: all cases offered what they should"
