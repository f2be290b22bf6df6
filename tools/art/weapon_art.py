#!/usr/bin/env python3
"""Draws the sprite frames of the weapons and bullets (the "weapons" atlas, 100 px per unit) as SVG
under tools/art/atlas/weapons/; build_art.sh renders them to PNG.
Run from anywhere: python3 tools/art/weapon_art.py
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "atlas", "weapons")


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  {body}\n</svg>\n')


def glow(cx, cy, r, colour, op=0.35):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="{colour}" fill-opacity="{op}"/>'


def star(cx, cy, r_out, r_in, points, rot=0.0):
    pts = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + k * 180.0 / points - 90)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def rotated(w, h, deg, inner):
    return f'<g transform="rotate({deg:.1f} {w / 2} {h / 2})">{inner}</g>'


# Each look: name -> function(i) giving the SVG of frame i, and its frame count.
def axe(i):
    inner = ('<rect x="29" y="14" width="6" height="40" rx="2" fill="#8a5a2a"/>'
             '<path d="M35 12 Q58 18 52 36 Q44 28 35 28 Z" fill="#d8dce8" stroke="#606878" stroke-width="2"/>')
    return svg(64, 64, rotated(64, 64, i * 120, inner))


def whip(i):
    sway = (0, 8)[i]
    return svg(192, 64, f'<path d="M6 32 Q60 {10 + sway} 110 32 T186 32" stroke="#c0306a" stroke-width="7" '
                        f'fill="none" stroke-linecap="round"/><circle cx="186" cy="32" r="6" fill="#ffd0e0"/>')


def magic(i):
    return svg(48, 48, glow(24, 24, 20 - 2 * i, "#6080ff") +
               f'<polygon points="{star(24, 24, 14, 6, 4, i * 45)}" fill="#c8d8ff"/>')


def water(i):
    # 0: the falling flask, 1..3: the pool rings.
    if i == 0:
        return svg(48, 64, '<path d="M24 6 Q40 34 40 44 A16 16 0 0 1 8 44 Q8 34 24 6 Z" fill="#40a8ff" '
                           'stroke="#d0f0ff" stroke-width="3"/>')
    r = 40 + 8 * i
    return svg(128, 128, f'<circle cx="64" cy="64" r="{r}" fill="#3090ff" fill-opacity="0.35" '
                         f'stroke="#a0e0ff" stroke-width="4"/><circle cx="64" cy="64" r="{r - 16}" fill="none" '
                         'stroke="#d0f4ff" stroke-width="2" stroke-opacity="0.7"/>')


def bolt(i):
    xs = (0, 6)[i]
    return svg(64, 256, f'<polyline points="{32 + xs},0 {20 - xs},80 {40 + xs},120 {18},190 {36 - xs},256" '
                        'stroke="#fff6a0" stroke-width="9" fill="none" stroke-linejoin="bevel"/>'
                        f'<polyline points="{32 + xs},0 {20 - xs},80 {40 + xs},120 {18},190 {36 - xs},256" '
                        'stroke="#ffffff" stroke-width="3" fill="none"/>')


def bird(i):
    wing = (-14, 10)[i]
    return svg(64, 64, f'<ellipse cx="32" cy="36" rx="16" ry="10" fill="#e8e8f0"/><circle cx="46" cy="30" r="7" '
                       f'fill="#f4f4ff"/><path d="M22 34 L30 {34 + wing} L40 34 Z" fill="#b0b8d0"/>'
                       '<path d="M52 30 L60 32 L52 34 Z" fill="#f0a020"/><circle cx="48" cy="28" r="1.6" fill="#101010"/>')


def ring(i):
    return svg(128, 128, f'<circle cx="64" cy="64" r="{56 - i * 4}" fill="none" stroke="#ffffff" stroke-width="5" '
                         'stroke-dasharray="18 10"/>')


def orb(i):
    return svg(64, 64, glow(32, 32, 28, "#40e0ff", 0.3) + f'<circle cx="32" cy="32" r="{14 + 2 * i}" fill="#a0f8ff"/>'
               f'<polyline points="14,{30 + 4 * i} 26,24 36,40 50,{28 - 4 * i}" stroke="#ffffff" stroke-width="3" fill="none"/>')


def knife(i):
    inner = ('<path d="M4 32 L44 26 L60 32 L44 38 Z" fill="#e0e8f8" stroke="#707890" stroke-width="2"/>'
             '<rect x="2" y="28" width="10" height="8" fill="#704020"/>')
    return svg(64, 64, rotated(64, 64, (0, 4)[i], inner))


def sword(i):
    hue = ("#a0f0ff", "#ffd080", "#d0a0ff")[i]
    return svg(32, 96, f'<path d="M16 4 L22 70 L16 78 L10 70 Z" fill="{hue}" stroke="#405070" stroke-width="2"/>'
                       '<rect x="6" y="70" width="20" height="5" fill="#505870"/><rect x="13" y="75" width="6" height="16" fill="#704020"/>')


def shadow(i):
    return svg(64, 32, '<ellipse cx="32" cy="16" rx="26" ry="9" fill="#000000" fill-opacity="0.35"/>')


def array(i):
    # 0..1: the falling great sword, 2..3: the glowing hole it leaves.
    if i < 2:
        return svg(48, 160, f'<path d="M24 4 L34 120 L24 140 L14 120 Z" fill="#e0f0ff" stroke="#5070a0" '
                            f'stroke-width="3"/>' + glow(24, 130, 14 + 6 * i, "#80c0ff", 0.4))
    return svg(128, 64, f'<ellipse cx="64" cy="32" rx="{50 + 6 * (i - 2)}" ry="18" fill="#2050c0" fill-opacity="0.45" '
                        'stroke="#a0d0ff" stroke-width="3"/>')


def meteor(i):
    return svg(96, 96, glow(48, 48, 44, "#ff6020", 0.35) + f'<circle cx="48" cy="48" r="{24 + 2 * i}" fill="#a04020"/>'
               '<circle cx="40" cy="40" r="7" fill="#602010"/><circle cx="58" cy="56" r="5" fill="#602010"/>')


def crater(i):
    return svg(128, 64, f'<ellipse cx="64" cy="32" rx="56" ry="24" fill="#301810" fill-opacity="0.7"/>'
                        f'<ellipse cx="{60 + 6 * i}" cy="30" rx="30" ry="11" fill="#100804" fill-opacity="0.8"/>')


def blast(i):
    r = (20, 34, 44)[i]
    return svg(96, 96, f'<polygon points="{star(48, 48, r + 4, r * 0.6, 9, i * 20)}" fill="#ffb020"/>'
                       f'<circle cx="48" cy="48" r="{r * 0.55:.1f}" fill="#fff0b0"/>')


def seal(i):
    return svg(128, 128, f'<circle cx="64" cy="64" r="56" fill="none" stroke="#ff8040" stroke-width="4"/>'
                         f'<polygon points="{star(64, 64, 50, 20, 6, i * 30)}" fill="none" stroke="#ffc080" stroke-width="3"/>')


def dragon(i):
    bend = (6, -6)[i]
    return svg(96, 48, f'<path d="M4 24 Q24 {24 - bend} 44 24 T84 24" stroke="#ff4010" stroke-width="12" fill="none" '
                       'stroke-linecap="round"/><circle cx="84" cy="24" r="10" fill="#ff8020"/>'
                       '<circle cx="88" cy="20" r="2.5" fill="#fff0a0"/>')


def saw(i):
    return svg(64, 64, f'<polygon points="{star(32, 32, 30, 20, 10, i * 18)}" fill="#c8d0e0" stroke="#505a70" '
                       'stroke-width="2"/><circle cx="32" cy="32" r="8" fill="#505a70"/>')


def blade(i):
    sweep = (40, 80, 120)[i]
    return svg(128, 128, f'<path d="M64 64 L{64 + 60 * math.cos(math.radians(-sweep / 2)):.1f} '
                         f'{64 + 60 * math.sin(math.radians(-sweep / 2)):.1f} A60 60 0 0 1 '
                         f'{64 + 60 * math.cos(math.radians(sweep / 2)):.1f} {64 + 60 * math.sin(math.radians(sweep / 2)):.1f} Z" '
                         'fill="#c0f0ff" fill-opacity="0.75"/>')


def dagger(i):
    return svg(96, 32, '<path d="M4 16 L70 8 L92 16 L70 24 Z" fill="#d8f0ff" stroke="#406080" stroke-width="2"/>')


def aura(i):
    return svg(192, 192, f'<circle cx="96" cy="96" r="{84 - 4 * i}" fill="#f0f0b0" fill-opacity="0.22" '
                         'stroke="#fffff0" stroke-width="3" stroke-opacity="0.6"/>')


def flame(i):
    # 0: start, 1..2: idle, 3: end.
    length = (40, 110, 118, 60)[i]
    op = (0.7, 0.9, 0.9, 0.5)[i]
    return svg(128, 64, f'<path d="M4 32 Q{length / 2} 6 {length} 32 Q{length / 2} 58 4 32 Z" fill="#ff6010" '
                        f'fill-opacity="{op}"/><path d="M4 32 Q{length / 3} 18 {length * 0.7:.0f} 32 Q{length / 3} 46 4 32 Z" fill="#ffd040"/>')


def cross(i):
    inner = ('<rect x="28" y="4" width="8" height="56" fill="#f0d060" stroke="#806010" stroke-width="2"/>'
             '<rect x="12" y="18" width="40" height="8" fill="#f0d060" stroke="#806010" stroke-width="2"/>')
    return svg(64, 64, rotated(64, 64, i * 90, inner))


def bone(i):
    inner = ('<rect x="14" y="28" width="36" height="8" fill="#f4f0e0"/><circle cx="12" cy="27" r="6" fill="#f4f0e0"/>'
             '<circle cx="12" cy="37" r="6" fill="#f4f0e0"/><circle cx="52" cy="27" r="6" fill="#f4f0e0"/>'
             '<circle cx="52" cy="37" r="6" fill="#f4f0e0"/>')
    return svg(64, 64, rotated(64, 64, i * 90, inner))


def rune(i):
    return svg(48, 48, f'<rect x="8" y="8" width="32" height="32" rx="6" fill="#30c080" transform="rotate({i * 45} 24 24)"/>'
                       '<path d="M18 16 L30 24 L18 32" stroke="#e0fff0" stroke-width="3" fill="none"/>')


def hole(i):
    # 0..1 start, 2..3 run, 4..5 boomBefore, 6..7 boom.
    phase = i // 2
    r = (14, 26, 26, 30)[phase] + 2 * (i % 2)
    fill = ("#301050", "#200840", "#501090", "#c060ff")[phase]
    return svg(128, 128, glow(64, 64, r + 16, "#9040ff", 0.3) + f'<circle cx="64" cy="64" r="{r}" fill="{fill}"/>'
               f'<path d="M64 {64 - r - 10} A{r + 10} {r + 10} 0 0 1 {64 + r + 10} 64" stroke="#d0a0ff" stroke-width="3" fill="none"/>')


def ray(i):
    return svg(64, 256, f'<rect x="{20 - 4 * i}" y="0" width="{24 + 8 * i}" height="256" fill="#ffe0ff" fill-opacity="0.6"/>'
                        '<rect x="28" y="0" width="8" height="256" fill="#ffffff"/>')


def beamhero(i):
    # The hero as a beam of light: hide, show and loop frames share a tall glowing drop.
    op = (0.3, 0.6, 0.9, 1.0)[i]
    return svg(64, 96, f'<ellipse cx="32" cy="48" rx="18" ry="40" fill="#ffd0ff" fill-opacity="{op}"/>'
                       f'<ellipse cx="32" cy="48" rx="8" ry="30" fill="#ffffff" fill-opacity="{op}"/>')


def beamglow(i):
    return svg(64, 64, glow(32, 32, 30, "#ff80ff", 0.5) + glow(32, 32, 14, "#ffffff", 0.9))


def pentagram(i):
    return svg(256, 256, f'<circle cx="128" cy="128" r="120" fill="none" stroke="#ff3050" stroke-width="5" '
                         f'stroke-opacity="{0.6 + 0.3 * i}"/><polygon points="{star(128, 128, 116, 45, 5, i * 8)}" '
                         'fill="#ff2040" fill-opacity="0.25" stroke="#ff6080" stroke-width="4"/>')


def book(i):
    return svg(64, 64, f'<rect x="12" y="12" width="40" height="44" rx="3" fill="#8020a0" stroke="#f0d060" stroke-width="3"/>'
                       f'<rect x="{20 + 2 * i}" y="20" width="20" height="4" fill="#f0d060"/>')


def line(i):
    return svg(80, 24, f'<rect x="0" y="{8 - i}" width="80" height="{8 + 2 * i}" fill="#80f0ff" fill-opacity="0.8"/>'
                       '<rect x="0" y="11" width="80" height="2" fill="#ffffff"/>')


def spark(i):
    return svg(32, 32, f'<polygon points="{star(16, 16, 14, 5, 4, i * 45)}" fill="#fff0a0"/>')


def weapon_icon(i):
    return svg(48, 48, '<circle cx="24" cy="24" r="16" fill="#ffffff" fill-opacity="0.15" stroke="#ffffff" '
                       'stroke-opacity="0.5" stroke-width="2"/>')


def wheel(i):
    inner = ('<circle cx="48" cy="48" r="40" fill="none" stroke="#ff9020" stroke-width="8"/>'
             '<path d="M48 8 V88 M8 48 H88 M20 20 L76 76 M76 20 L20 76" stroke="#ffd060" stroke-width="5"/>')
    return svg(96, 96, rotated(96, 96, i * 22.5, inner))


LOOKS = {
    "axe": (axe, 3), "whip": (whip, 2), "magic": (magic, 2), "water": (water, 4), "bolt": (bolt, 2),
    "bird": (bird, 2), "ring": (ring, 2), "orb": (orb, 2), "knife": (knife, 2), "sword": (sword, 3),
    "shadow": (shadow, 1), "array": (array, 4), "meteor": (meteor, 2), "crater": (crater, 2),
    "blast": (blast, 3), "seal": (seal, 2), "dragon": (dragon, 2), "saw": (saw, 2), "blade": (blade, 3),
    "dagger": (dagger, 1), "aura": (aura, 2), "flame": (flame, 4), "cross": (cross, 2), "bone": (bone, 2),
    "rune": (rune, 2), "hole": (hole, 8), "ray": (ray, 2), "beamhero": (beamhero, 4),
    "beamglow": (beamglow, 1), "pentagram": (pentagram, 2), "book": (book, 2), "line": (line, 2),
    "spark": (spark, 2), "mount": (weapon_icon, 1), "wheel": (wheel, 2),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (fn, n) in LOOKS.items():
        for i in range(n):
            with open(os.path.join(OUT, f"{name}_{i}.svg"), "w") as f:
                f.write(fn(i))


if __name__ == "__main__":
    main()
