#!/bin/sh
# Renders the SVG sources of the interface and the sprite frames to PNG and synthesises the
# interface sounds.
# Run from anywhere: tools/art/build_art.sh
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../.." && pwd)/assets/Game
mkdir -p "$out/fgui/load" "$out/fgui/icon" "$out/fgui/main" "$out/sound" "$out/res/sprite/map"
effect=$(cd "$here/../.." && pwd)/assets/Artist/Effect
mkdir -p "$effect/Texture"
rsvg-convert -w 1440 -h 720 "$here/load_bg.svg" -o "$out/fgui/load/load_bg.png"
rsvg-convert -w 1024 -h 512 "$here/load_ui.svg" -o "$out/fgui/load/load_ui.png"
rsvg-convert -w 128 -h 64 "$here/icon.svg" -o "$out/fgui/icon/icon_atlas0.png"
rsvg-convert -w 128 -h 64 "$here/icon.svg" -o "$out/fgui/main/main_atlas0.png"
# Skill icons "skill_*" of the icon package.
rsvg-convert -w 512 -h 256 "$here/skill_icons.svg" -o "$out/fgui/icon/icon_atlas1.png"
# Banner marks "mark_00" to "mark_02" of the main package.
rsvg-convert -w 768 -h 128 "$here/marks.svg" -o "$out/fgui/main/main_atlas1.png"
# Hero stat icons of the main package ("HeartBlack" to "Skip", 64 px cells).
rsvg-convert -w 512 -h 192 "$here/prop_icons.svg" -o "$out/fgui/main/main_atlas2.png"
# The monster frames are written by a script, and the monster templates over them.
python3 "$here/monster_art.py"
python3 "$here/monster_templates.py"
# The weapon and bullet frames ("weapons" atlas), then their templates, rows, skills and start sounds.
python3 "$here/weapon_art.py"
python3 "$here/weapon_content.py"
# The tower-defence buildings ("buildings" atlas), then their templates, rows, maps and skills.
python3 "$here/building_art.py"
python3 "$here/building_content.py"
# Sprite frames: each folder under atlas/ becomes one atlas at build time (atlas_packer).
for svg in "$here"/atlas/*/*.svg; do
  [ -e "$svg" ] || continue
  rsvg-convert "$svg" -o "${svg%.svg}.png"
done
# The battle world: seamless 1024 px map backgrounds, the library bays (JPEG through cjpeg), the
# library border and the camera's full-screen mask.
for bg in bg_outskirts bg_belltower bg_floor_1 bg_floor_2 bg_floor_3 bg_floor_4; do
  rsvg-convert -w 1024 -h 1024 "$here/map/$bg.svg" -o "$out/res/sprite/map/$bg.png"
done
tmp=$(mktemp -d)
for bay in tushuguan_1 tushuguan_2; do
  rsvg-convert -w 512 -h 512 "$here/map/$bay.svg" -o "$tmp/$bay.png"
  python3 "$here/png2ppm.py" "$tmp/$bay.png" "$tmp/$bay.ppm"
  cjpeg -quality 88 -optimize -outfile "$out/res/sprite/$bay.jpg" "$tmp/$bay.ppm"
done
rm -rf "$tmp"
rsvg-convert -w 1024 -h 128 "$here/map/tushuguan_edge.svg" -o "$out/res/sprite/tushuguan_edge.png"
rsvg-convert -w 512 -h 512 "$here/map/mask.svg" -o "$out/res/sprite/mask.png"
# The day-start light: a fan of soft rays that its particle effect turns and fades.
rsvg-convert -w 256 -h 256 "$here/effect/fx_ray01.svg" -o "$effect/Texture/fx_ray01.png"
# Click: a short rising blip with a soft tail.
sox -q -n -r 44100 -c 1 "$out/sound/btn.ogg" synth 0.09 sine 700-1400 fade q 0.005 0.09 0.06 gain -8
# Hero hurt: a short low thud.
sox -q -n -r 44100 -c 1 "$out/sound/sxf_loss.ogg" synth 0.14 sine 220-90 fade q 0.003 0.14 0.1 gain -6
# Gem pickup: a bright two-note blip.
sox -q -n -r 44100 -c 1 "$out/sound/QJ_Gem_v04-01-B.ogg" synth 0.05 sine 1760 : synth 0.09 sine 2637 fade q 0.003 0.09 0.07 gain -9
# Monster hit: a dull slap of filtered noise over a falling thump.
sox -q -n -r 44100 -c 1 "$out/sound/QJ_EnemyHit_v06-02.ogg" synth 0.07 brownnoise synth 0.07 sine mix 160-60 lowpass 1800 fade q 0.002 0.07 0.05 gain -7
# Battle and guide sounds that the configuration names, so the sound folder is complete.
sox -q -n -r 44100 -c 1 "$out/sound/shot_knife.ogg" synth 0.12 noise gain -10 highpass 2000 fade q 0.002 0.12 0.1
sox -q -n -r 44100 -c 1 "$out/sound/shot_moth.ogg" synth 0.18 sine 500-220 fade q 0.005 0.18 0.12 gain -8
sox -q -n -r 44100 -c 1 "$out/sound/shot_rivet.ogg" synth 0.08 square 180 fade q 0.002 0.08 0.06 gain -12
sox -q -n -r 44100 -c 1 "$out/sound/guide_chime.ogg" synth 0.6 sine 1320 sine 1760 remix - fade q 0.01 0.6 0.5 gain -8
# Music: short drone loops in two moods.
sox -q -n -r 44100 -c 1 "$out/sound/bgm_outskirts.ogg" synth 6 sine 110 sine 165 sine 220 remix - tremolo 0.5 40 fade q 0.5 6 0.5 gain -14
sox -q -n -r 44100 -c 1 "$out/sound/bgm_belltower.ogg" synth 6 sine 98 sine 147 sine 233 remix - tremolo 0.25 60 fade q 0.5 6 0.5 gain -14
# Looping effect: two seconds of soft wind that joins up end to start.
sox -q -n -r 44100 -c 1 "$out/sound/loop_wind.ogg" synth 2 pinknoise lowpass 600 tremolo 0.5 30 gain -18
# The in-run shop, bonus and reward screens: their atlases, layouts and language rows.
python3 "$here/shops_screens.py"
# Level-up: a bright rising arpeggio with a shimmer; then the level-up and chest screens' art,
# layouts, effect templates and language rows.
sox -q -n -r 44100 -c 1 "$out/sound/QJ_LevelUp_v02-02.ogg" synth 0.09 sine 784 : synth 0.09 sine 988 : synth 0.09 sine 1175 : synth 0.35 sine 1568 sine 2093 remix - fade q 0.005 0.35 0.25 gain -8
python3 "$here/lvup_screens.py"
# Game over: three falling notes over a low hum.
sox -q -n -r 44100 -c 1 "$out/sound/QJ_GameOver_v02-01.ogg" synth 0.28 sine 523 : synth 0.28 sine 415 : synth 0.7 sine 311 sine 155 remix - fade q 0.01 0.7 0.45 gain -8
# The end-of-run and pause screens' art and layouts.
python3 "$here/runend_screens.py"
# The main menu, the settings and notice screens, then the level and hero choice.
python3 "$here/menu_screens.py"
python3 "$here/select_screens.py"
# The three levels of the level screen: backgrounds, music loops, then their templates and rows.
for bg in bg_moor bg_archive bg_crypt; do
  rsvg-convert -w 1024 -h 1024 "$here/map/$bg.svg" -o "$out/res/sprite/map/$bg.png"
done
sox -q -n -r 44100 -c 1 "$out/sound/bgm_moor.ogg" synth 8 sine 131 sine 196 sine 262 pinknoise remix - lowpass 900 tremolo 0.4 35 fade q 0.5 8 0.5 gain -14
sox -q -n -r 44100 -c 1 "$out/sound/bgm_archive.ogg" synth 8 triangle 110 sine 165 sine 277 remix - tremolo 2 25 fade q 0.5 8 0.5 gain -15
sox -q -n -r 44100 -c 1 "$out/sound/bgm_crypt.ogg" synth 8 sine 73 square 110 sine 147 remix - lowpass 700 tremolo 1.2 55 fade q 0.5 8 0.5 gain -14
python3 "$here/content_maps.py"
# The bells' chime, the brazier's roar, the level-up fanfare and the chest, then their rows.
sox -q -n -r 44100 -c 1 "$out/sound/shot_bells.ogg" synth 0.25 sine 1568 sine 2093 remix - fade q 0.002 0.25 0.2 gain -12
sox -q -n -r 44100 -c 1 "$out/sound/shot_brazier.ogg" synth 0.3 brownnoise lowpass 900 fade q 0.05 0.3 0.15 gain -10
sox -q -n -r 44100 -c 1 "$out/sound/levelup.ogg" synth 0.12 sine 523 : synth 0.12 sine 659 : synth 0.2 sine 784 fade q 0.005 0.2 0.12 gain -8
sox -q -n -r 44100 -c 1 "$out/sound/chest_open.ogg" synth 0.35 square 220-440 lowpass 2500 fade q 0.01 0.35 0.25 gain -12
python3 "$here/content_sounds.py"
