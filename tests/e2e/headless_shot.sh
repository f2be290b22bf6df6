#!/usr/bin/env bash
# A short headless run that writes a screenshot at its end: the PNG is there and has the window's
# size. Everything it writes goes to a temporary folder, removed afterwards.
# usage: headless_shot.sh NIGHTWAVE
set -u
exe=$1
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
shot="$tmp/shot.png"
"$exe" --headless --seconds 2 --data-dir "$tmp/data" --screenshot "$shot" >"$tmp/run.log" 2>&1 ||
    { echo "the run failed"; tail -20 "$tmp/run.log"; exit 1; }
got=$(python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read(24)
if d[:8] != b"\x89PNG\r\n\x1a\n": sys.exit("not a PNG")
print("%dx%d" % struct.unpack(">II", d[16:24]))' "$shot") || { echo "no screenshot written"; exit 1; }
[ "$got" = 1024x576 ] || { echo "screenshot is $got, wanted 1024x576"; exit 1; }
echo "headless screenshot: $got"
