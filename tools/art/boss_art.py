#!/usr/bin/env python3
"""Draws the three bosses and the circling boss's bullet as SVG frames into atlas/boss/ (rendered to
PNG beside them with rsvg-convert from librsvg2-bin), and the particle textures of the hands' dust
and the ray sparks into assets/Game/res/texture/effect/. Frames are drawn at 100 px per unit.
Run from anywhere: python3 tools/art/boss_art.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "atlas", "boss")
EFFECT = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game", "res", "texture", "effect"))


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <defs>\n'
            f'    <radialGradient id="glow"><stop offset="0" stop-color="#ffffff" stop-opacity="1"/>'
            f'<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient>\n'
            f'  </defs>\n  {body}\n</svg>\n')


# ---- the slime ----

def jelly(i, dead=False):
    sq = 6 if i else 0
    if dead:
        return svg(120, 100, '<ellipse cx="60" cy="80" rx="54" ry="16" fill="#3fcf4a" fill-opacity="0.75"/>'
                   '<ellipse cx="44" cy="74" rx="10" ry="4" fill="#d8ffd8" fill-opacity="0.6"/>')
    return svg(120, 100,
               f'<path d="M8 {90} Q6 {30 + sq} 60 {10 + sq} Q114 {30 + sq} 112 90 Z" fill="#38c848" '
               f'fill-opacity="0.78" stroke="#1a7a24" stroke-width="4"/>'
               f'<ellipse cx="40" cy="{36 + sq}" rx="13" ry="8" fill="#e8ffe8" fill-opacity="0.7"/>'
               f'<circle cx="46" cy="{58 + sq // 2}" r="6" fill="#0c300e"/>'
               f'<circle cx="74" cy="{58 + sq // 2}" r="6" fill="#0c300e"/>')


def heart():
    return svg(50, 50, '<path d="M25 44 C4 30 4 12 15 10 C21 9 25 14 25 18 C25 14 29 9 35 10 C46 12 46 30 25 44 Z" '
                       'fill="#e0203c" stroke="#700818" stroke-width="3"/>'
                       '<ellipse cx="17" cy="18" rx="4" ry="3" fill="#ffb0b8"/>')


def ground():
    return svg(140, 50, '<ellipse cx="70" cy="25" rx="64" ry="18" fill="none" stroke="#2aa838" stroke-width="6" '
                        'stroke-opacity="0.8"/><ellipse cx="70" cy="25" rx="48" ry="11" fill="#2aa838" '
                        'fill-opacity="0.35"/>')


def shadow(w, h, opacity=0.45):
    return svg(w, h, f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2 - 4}" ry="{h / 2 - 4}" fill="#000000" '
                     f'fill-opacity="{opacity}"/>')


# ---- the circling boss: its armoured front faces +x ----

def b2_body(i, dead=False, phantom=False):
    fill = "#ffffff" if phantom else ("#5a2c8a" if not dead else "#3a2448")
    trim = "#ffffff" if phantom else "#2a1048"
    plate = "#ffffff" if phantom else "#c8b060"
    leg = (-6, 6)[i % 2]
    legs = "" if phantom else "".join(
        f'<line x1="80" y1="80" x2="{80 + dx}" y2="{80 + dy + (leg if k % 2 else -leg)}" stroke="#2a1048" '
        f'stroke-width="9" stroke-linecap="round"/>'
        for k, (dx, dy) in enumerate([(-62, -40), (-70, 0), (-62, 40), (-20, -66), (-20, 66)]))
    eyes = "" if phantom or dead else ('<circle cx="128" cy="66" r="7" fill="#ffe040"/>'
                                       '<circle cx="128" cy="94" r="7" fill="#ffe040"/>')
    return svg(160, 160,
               f'{legs}<circle cx="80" cy="80" r="56" fill="{fill}" stroke="{trim}" stroke-width="6"/>'
               f'<path d="M104 30 Q156 80 104 130 L118 118 Q146 80 118 42 Z" fill="{plate}" stroke="{trim}" '
               f'stroke-width="4"/>'
               f'<path d="M96 36 Q136 80 96 124" fill="none" stroke="{plate}" stroke-width="10"/>{eyes}')


def bullet(i):
    r = 14 if i == 0 else 12
    return svg(36, 36, f'<circle cx="18" cy="18" r="17" fill="url(#glow)" opacity="0.6"/>'
                       f'<circle cx="18" cy="18" r="{r}" fill="#e040ff"/><circle cx="18" cy="18" r="{r - 7}" '
                       f'fill="#ffd8ff"/>')


# ---- the hands boss ----

def b3_head(i, dead=False):
    stone = "#7a7468" if not dead else "#4a4640"
    jaw = 4 if i else 0
    return svg(320, 240,
               f'<path d="M20 200 Q10 60 160 16 Q310 60 300 200 Z" fill="{stone}" stroke="#3a362e" stroke-width="8"/>'
               f'<path d="M60 120 L130 100 L130 130 L70 140 Z" fill="#201c18"/>'
               f'<path d="M260 120 L190 100 L190 130 L250 140 Z" fill="#201c18"/>'
               f'<rect x="112" y="{150 + jaw}" width="96" height="80" rx="10" fill="#38342c" stroke="#201c18" '
               f'stroke-width="6"/>'
               f'<path d="M40 70 Q160 0 280 70" fill="none" stroke="#9a9488" stroke-width="10"/>')


def b3_eye_glow():
    return svg(200, 100, '<ellipse cx="50" cy="60" rx="40" ry="22" fill="url(#glow)"/>'
                         '<ellipse cx="150" cy="60" rx="40" ry="22" fill="url(#glow)"/>')


def b3_door():
    return svg(28, 80, '<rect x="2" y="2" width="24" height="76" rx="3" fill="#8a6a3a" stroke="#3a2a10" '
                       'stroke-width="3"/><line x1="14" y1="8" x2="14" y2="72" stroke="#3a2a10" stroke-width="2"/>')


def b3_core():
    return svg(70, 90, '<ellipse cx="35" cy="45" rx="30" ry="40" fill="#ff2848"/>'
                       '<ellipse cx="35" cy="45" rx="14" ry="22" fill="#ffd0d8"/>')


def b3_hand():
    fingers = "".join(f'<rect x="{14 + k * 26}" y="4" width="20" height="48" rx="10" fill="#8a8478" '
                      f'stroke="#3a362e" stroke-width="4"/>' for k in range(4))
    return svg(130, 110, f'{fingers}<rect x="8" y="36" width="114" height="66" rx="22" fill="#8a8478" '
                         f'stroke="#3a362e" stroke-width="5"/><path d="M26 70 L104 70" stroke="#5a564c" '
                         f'stroke-width="5"/>')


def b3_plate():
    return svg(120, 60, '<ellipse cx="60" cy="30" rx="56" ry="26" fill="#50483c" stroke="#282018" stroke-width="5"/>'
                        '<ellipse cx="60" cy="30" rx="34" ry="14" fill="#6a6050"/>')


def glow(w, h, colour="#ffe070"):
    return svg(w, h, f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 2 - 2}" ry="{h / 2 - 2}" fill="url(#glow)"/>'
                     f'<ellipse cx="{w / 2}" cy="{h / 2}" rx="{w / 4}" ry="{h / 4}" fill="{colour}" '
                     f'fill-opacity="0.8"/>')


def b3_emitter():
    return svg(60, 60, '<circle cx="30" cy="30" r="26" fill="#40e0ff" stroke="#105060" stroke-width="5"/>'
                       '<circle cx="30" cy="30" r="10" fill="#e0ffff"/>')


def b3_ray(w):
    return svg(w, 100, f'<rect x="0" y="0" width="{w}" height="100" fill="#60f0ff"/>'
                       f'<rect x="{w / 4}" y="0" width="{w / 2}" height="100" fill="#f0ffff"/>')


def b3_ray_end():
    return svg(70, 70, '<circle cx="35" cy="35" r="34" fill="url(#glow)"/><circle cx="35" cy="35" r="14" '
                       'fill="#c0ffff"/>')


# ---- particle textures ----

def dust():
    return svg(64, 64, '<circle cx="32" cy="32" r="30" fill="url(#glow)"/><circle cx="32" cy="32" r="14" '
                       'fill="#ffffff" fill-opacity="0.7"/>')


def spark():
    return svg(64, 64, '<path d="M32 2 L38 26 L62 32 L38 38 L32 62 L26 38 L2 32 L26 26 Z" fill="#ffffff"/>'
                       '<circle cx="32" cy="32" r="10" fill="#ffffff"/>')


FRAMES = {
    "slime_jelly_0": jelly(0), "slime_jelly_1": jelly(1), "slime_jelly_dead": jelly(0, dead=True),
    "slime_heart": heart(), "slime_ground": ground(), "slime_shadow": shadow(120, 44),
    "b2_body_0": b2_body(0), "b2_body_1": b2_body(1), "b2_body_dead": b2_body(0, dead=True),
    "b2_phantom": b2_body(0, phantom=True), "b2_shadow": shadow(160, 90, 0.4),
    "b102_bullet_0": bullet(0), "b102_bullet_1": bullet(1),
    "b3_head_0": b3_head(0), "b3_head_1": b3_head(1), "b3_head_dead": b3_head(0, dead=True),
    "b3_eye_glow": b3_eye_glow(), "b3_door": b3_door(), "b3_core": b3_core(), "b3_hand": b3_hand(),
    "b3_hand_shadow": shadow(120, 50), "b3_plate": b3_plate(),
    "b3_light_shoulder": glow(70, 70), "b3_light_body": glow(40, 150), "b3_light_ground": glow(150, 60),
    "b3_light_touch": glow(140, 76), "b3_emitter": b3_emitter(), "b3_ray_big": b3_ray(20),
    "b3_ray_small": b3_ray(12), "b3_ray_end": b3_ray_end(),
}

TEXTURES = {"boss_dust": dust(), "boss_spark": spark()}


def render(svg_path, png_path):
    subprocess.run(["rsvg-convert", svg_path, "-o", png_path], check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, text in FRAMES.items():
        path = os.path.join(OUT, name + ".svg")
        with open(path, "w") as f:
            f.write(text)
        render(path, os.path.join(OUT, name + ".png"))
    os.makedirs(EFFECT, exist_ok=True)
    tmp = os.path.join(OUT, "..", "..", "effect")
    os.makedirs(tmp, exist_ok=True)
    for name, text in TEXTURES.items():
        path = os.path.join(tmp, name + ".svg")
        with open(path, "w") as f:
            f.write(text)
        render(path, os.path.join(EFFECT, name + ".png"))


if __name__ == "__main__":
    main()
