#!/usr/bin/env bash
# The first loading screen mid-progress, from the real boot, at 1024x576 and 2400x1080: in a real
# window under an X server of its own (the default) or headless, each checked for its layout.
# usage: loading_shots.sh NIGHTWAVE OUTDIR [window|headless]
set -u
exe=$1; out=$2; kind=${3:-window}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
data=
trap 'rm -rf "${data:-}"' EXIT
for size in 1024x576 2400x1080; do
    data=$(mktemp -d)
    shot="$out/loading_${kind}_$size.png"
    rm -f "$shot"
    args=(--window "$size" --frames 90 --fixed-dt 0.0166667 --screenshot-at 75 --screenshot "$shot"
          --data-dir "$data" --no-audio)
    if [ "$kind" = window ]; then
        bash "$here/xvfb.sh" -s 2560x1440x24 "$exe" "${args[@]}" >"$out/${kind}_$size.log" 2>&1
    else
        "$exe" --headless "${args[@]}" >"$out/${kind}_$size.log" 2>&1
    fi || { echo "$kind run at $size failed"; tail -20 "$out/${kind}_$size.log"; exit 1; }
    rm -rf "$data"
    got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$shot") ||
        { echo "no screenshot at $size"; exit 1; }
    [ "$got" = "$size" ] || { echo "screenshot is $got, wanted $size"; exit 1; }
    python3 "$here/shot_layout.py" "$shot" || exit 1
done
echo "$kind screenshots written to $out"
