#!/bin/sh
# Renders the SVG sources of the interface to PNG and synthesises the interface sounds.
# Run from anywhere: tools/art/build_art.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../.." && pwd)/assets/Game
mkdir -p "$out/fgui/load" "$out/fgui/icon" "$out/fgui/main" "$out/sound"
rsvg-convert -w 1440 -h 720 "$here/load_bg.svg" -o "$out/fgui/load/load_bg.png"
rsvg-convert -w 1024 -h 512 "$here/load_ui.svg" -o "$out/fgui/load/load_ui.png"
rsvg-convert -w 128 -h 64 "$here/icon.svg" -o "$out/fgui/icon/icon_atlas0.png"
rsvg-convert -w 128 -h 64 "$here/icon.svg" -o "$out/fgui/main/main_atlas0.png"
# Click: a short rising blip with a soft tail.
sox -q -n -r 44100 -c 1 "$out/sound/btn.ogg" synth 0.09 sine 700-1400 fade q 0.005 0.09 0.06 gain -8
