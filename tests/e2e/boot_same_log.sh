#!/usr/bin/env bash
# Boots the real game headless twice, each time on a fresh data folder with the same seed and
# wall clock, and checks that both runs write the same log, line for line. Only the data folder's
# path is masked: everything else a seeded headless run logs must come out the same.
# usage: boot_same_log.sh NIGHTWAVE [extra flags...]
set -u
exe=$1; shift
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
run() {
    local data="$work/data$1"
    mkdir -p "$data"
    "$exe" --headless --seconds 8 --seed 7 --clock 2026-01-05T09:00:00+08:00 --log-level trace \
        --data-dir "$data" "${@:2}" >"$work/raw$1.log" 2>&1 || { echo "run $1 failed"; tail -40 "$work/raw$1.log"; exit 1; }
    sed "s#$data#DATA#g" "$work/raw$1.log" >"$work/run$1.log"
}
run 1 "$@"
run 2 "$@"
grep -qF "main scene entered" "$work/run1.log" || { echo "the boot never reached the main scene"; tail -40 "$work/run1.log"; exit 1; }
if ! diff -u "$work/run1.log" "$work/run2.log"; then
    echo "two seeded boots logged differently (diff above)"
    exit 1
fi
echo "boot twice: $(wc -l <"$work/run1.log") identical log lines"
