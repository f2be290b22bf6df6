#!/usr/bin/env bash
# The first loading screen mid-progress in a real window under Xvfb, at 1024x576 and 2400x1080.
# usage: window_shots.sh NIGHTWAVE OUTDIR
set -u
exe=$1; out=$2
mkdir -p "$out"
for size in 1024x576 2400x1080; do
    data=$(mktemp -d)
    shot="$out/loading_window_$size.png"
    rm -f "$shot"
    xvfb-run -a -s "-screen 0 2560x1440x24" "$exe" --window "$size" --frames 90 --fixed-dt 0.0166667 \
        --screenshot-at 75 --screenshot "$shot" --data-dir "$data" --no-audio >"$out/window_$size.log" 2>&1 ||
        { echo "window run at $size failed"; tail -20 "$out/window_$size.log"; exit 1; }
    rm -rf "$data"
    got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$shot") ||
        { echo "no screenshot at $size"; exit 1; }
    [ "$got" = "$size" ] || { echo "screenshot is $got, wanted $size"; exit 1; }
done
echo "window screenshots written to $out"
