#!/usr/bin/env bash
# A bad command line ends with exit code 2 and one line on stderr that names the problem; nothing
# is started.
# usage: bad_flags.sh NIGHTWAVE
set -u
exe=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0
check() { # check EXPECTED_STDERR ARGS...
    local want=$1; shift
    "$exe" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null
    local rc=$?
    local err; err=$(cat "$tmp/err")
    if [ "$rc" -ne 2 ] || [ "$err" != "$want" ] || [ -s "$tmp/out" ]; then
        echo "nightwave $*: exit $rc, stderr '$err', stdout $(wc -c <"$tmp/out") bytes; wanted exit 2 and '$want'"
        fail=1
    fi
}
check "nightwave: unknown flag --no-such-flag (see --help)" --no-such-flag
check "nightwave: unknown flag --no-such-flag (see --help)" --headless --no-such-flag --seconds 1
check "nightwave: --seed needs a value (N) (see --help)" --seed
check "nightwave: bad value for --seed: 'abc' (expected a whole number from 0 to 18446744073709551615) (see --help)" --seed abc
check "nightwave: bad value for --window: '12' (expected WIDTHxHEIGHT, such as 1024x576) (see --help)" --window 12
[ "$fail" = 0 ] && echo "bad flags: exit 2 with the reason"
exit "$fail"
