#!/usr/bin/env python3
"""Writes the monster sprite frames as SVG into atlas/monster/.

Each kind has one dominant body colour, two "run", two "idle" and two "dead" frames; the burn
flames are shared. Run from anywhere: python3 tools/art/monster_art.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "atlas", "monster")

# id: (body colour, darker trim, frame size in px, shape)
KINDS = {
    "2001": ("#8a30d8", "#4a1480", 64, "rat"),
    "2002": ("#d8c8a0", "#8a7a58", 64, "walker"),
    "2003": ("#f5e01a", "#a89200", 64, "moth"),
    "2004": ("#10a0a0", "#065858", 96, "hulk"),
    "2005": ("#d01830", "#700818", 128, "warden"),
    "2006": ("#ff7a00", "#b04000", 64, "wisp"),
    "2007": ("#eeeeff", "#9090b8", 64, "ghost"),
    "2008": ("#e020c8", "#801070", 64, "beetle"),
    "2009": ("#404050", "#202028", 80, "nest"),
    "2010": ("#ff9cc8", "#b05880", 64, "shrine"),
    "2011": ("#2890ff", "#1050a0", 64, "crawler"),
    "2012": ("#ff5a1a", "#902000", 64, "wisp"),
}


def eyes(cx, cy, gap, r=3.5):
    return (f'<circle cx="{cx - gap}" cy="{cy}" r="{r}" fill="#ffffff"/>'
            f'<circle cx="{cx + gap}" cy="{cy}" r="{r}" fill="#ffffff"/>'
            f'<circle cx="{cx - gap + 1}" cy="{cy}" r="{r / 2}" fill="#101010"/>'
            f'<circle cx="{cx + gap + 1}" cy="{cy}" r="{r / 2}" fill="#101010"/>')


def body(shape, c, t, s, step, bob):
    """The kind's figure in a 64-unit box; `step` swings the legs, `bob` lifts the body."""
    y = -bob
    if shape == "rat":
        return (f'<path d="M10 {44 + y} Q2 {36 + y} 6 {28 + y}" stroke="{t}" stroke-width="3" fill="none"/>'
                f'<rect x="{18 + step}" y="46" width="7" height="10" rx="3" fill="{t}"/>'
                f'<rect x="{38 - step}" y="46" width="7" height="10" rx="3" fill="{t}"/>'
                f'<ellipse cx="32" cy="{38 + y}" rx="22" ry="15" fill="{c}"/>'
                f'<circle cx="22" cy="{22 + y}" r="7" fill="{c}"/><circle cx="42" cy="{22 + y}" r="7" fill="{c}"/>'
                + eyes(32, 34 + y, 7))
    if shape == "walker":
        return (f'<rect x="{22 + step}" y="44" width="7" height="14" rx="3" fill="{t}"/>'
                f'<rect x="{35 - step}" y="44" width="7" height="14" rx="3" fill="{t}"/>'
                f'<rect x="16" y="{12 + y}" width="32" height="36" rx="12" fill="{c}"/>'
                f'<rect x="{8 - step}" y="{22 + y}" width="8" height="18" rx="4" fill="{c}"/>'
                f'<rect x="{48 + step}" y="{22 + y}" width="8" height="18" rx="4" fill="{c}"/>'
                + eyes(32, 24 + y, 6))
    if shape == "moth":
        w = 26 - abs(step) * 2
        return (f'<ellipse cx="{32 - w / 2 - 4}" cy="{30 + y}" rx="{w / 2 + 4}" ry="18" fill="{c}"/>'
                f'<ellipse cx="{32 + w / 2 + 4}" cy="{30 + y}" rx="{w / 2 + 4}" ry="18" fill="{c}"/>'
                f'<ellipse cx="32" cy="{34 + y}" rx="7" ry="16" fill="{t}"/>'
                f'<path d="M28 {18 + y} L22 {6 + y} M36 {18 + y} L42 {6 + y}" stroke="{t}" stroke-width="2"/>'
                + eyes(32, 24 + y, 3, 2.5))
    if shape == "hulk":
        return (f'<rect x="{14 + step}" y="46" width="12" height="14" rx="5" fill="{t}"/>'
                f'<rect x="{38 - step}" y="46" width="12" height="14" rx="5" fill="{t}"/>'
                f'<ellipse cx="32" cy="{34 + y}" rx="28" ry="22" fill="{c}"/>'
                f'<circle cx="20" cy="{30 + y}" r="3" fill="{t}"/><circle cx="44" cy="{40 + y}" r="4" fill="{t}"/>'
                + eyes(32, 28 + y, 8, 4))
    if shape == "warden":
        return (f'<rect x="{18 + step}" y="48" width="10" height="12" rx="4" fill="{t}"/>'
                f'<rect x="{36 - step}" y="48" width="10" height="12" rx="4" fill="{t}"/>'
                f'<path d="M8 {54 + y} Q10 {14 + y} 32 {10 + y} Q54 {14 + y} 56 {54 + y} Z" fill="{c}"/>'
                f'<path d="M16 {16 + y} L10 {2 + y} L24 {12 + y} Z M48 {16 + y} L54 {2 + y} L40 {12 + y} Z" fill="{t}"/>'
                f'<path d="M26 {40 + y} Q32 {30 + y} 38 {40 + y} L40 {46 + y} L24 {46 + y} Z" fill="#f2c12e"/>'
                + eyes(32, 24 + y, 8, 4))
    if shape == "wisp":
        return (f'<path d="M32 {4 + y} Q{44 + step} {20 + y} 50 {36 + y} Q50 {56 + y} 32 {58 + y} '
                f'Q14 {56 + y} 14 {36 + y} Q{20 - step} {20 + y} 32 {4 + y} Z" fill="{c}"/>'
                f'<ellipse cx="32" cy="{42 + y}" rx="10" ry="11" fill="#ffd060"/>'
                + eyes(32, 38 + y, 5, 3))
    if shape == "ghost":
        return (f'<path d="M12 {56 + y} L12 {28 + y} Q12 {8 + y} 32 {8 + y} Q52 {8 + y} 52 {28 + y} L52 {56 + y} '
                f'L{46 + step} {50 + y} L39 {56 + y} L{32 - step} {50 + y} L25 {56 + y} L{18 + step} {50 + y} Z" '
                f'fill="{c}"/>' + eyes(32, 28 + y, 7))
    if shape == "beetle":
        return (f'<path d="M{12 + step} 52 L6 58 M{52 - step} 52 L58 58 M10 36 L2 {34 + step} M54 36 L62 {34 - step}" '
                f'stroke="{t}" stroke-width="3"/>'
                f'<ellipse cx="32" cy="{36 + y}" rx="22" ry="20" fill="{c}"/>'
                f'<path d="M32 {18 + y} L32 {56 + y}" stroke="{t}" stroke-width="2"/>'
                f'<ellipse cx="32" cy="{16 + y}" rx="12" ry="8" fill="{t}"/>' + eyes(32, 16 + y, 5, 2.5))
    if shape == "nest":
        return (f'<rect x="{16 + step}" y="48" width="9" height="10" rx="4" fill="{t}"/>'
                f'<rect x="{39 - step}" y="48" width="9" height="10" rx="4" fill="{t}"/>'
                f'<circle cx="32" cy="{34 + y}" r="24" fill="{c}"/>'
                f'<circle cx="20" cy="{44 + y}" r="4" fill="#ffe070"/><circle cx="44" cy="{44 + y}" r="4" fill="#ffe070"/>'
                f'<circle cx="32" cy="{50 + y}" r="3" fill="#ffe070"/>' + eyes(32, 28 + y, 8, 4))
    if shape == "shrine":
        glow = 0.35 + 0.15 * bob
        return (f'<rect x="28" y="40" width="8" height="18" fill="{t}"/>'
                f'<circle cx="32" cy="26" r="22" fill="#fff4a0" fill-opacity="{glow:.2f}"/>'
                f'<rect x="16" y="{12 + y}" width="32" height="30" rx="8" fill="{c}"/>'
                f'<rect x="12" y="{8 + y}" width="40" height="6" rx="3" fill="{t}"/>'
                f'<rect x="24" y="{20 + y}" width="16" height="14" rx="4" fill="#fff4a0"/>')
    if shape == "crawler":
        return (f'<path d="M{14 + step} 40 L4 52 M{50 - step} 40 L60 52 M{20 - step} 46 L12 60 M{44 + step} 46 L52 60" '
                f'stroke="{t}" stroke-width="3"/>'
                f'<ellipse cx="32" cy="{36 + y}" rx="20" ry="17" fill="{c}"/>'
                f'<rect x="24" y="{44 + y}" width="16" height="5" rx="2" fill="{t}"/>' + eyes(32, 32 + y, 7))
    raise ValueError(shape)


def frame(kind, anim, i):
    c, t, size, shape = KINDS[kind]
    step, bob, extra = 0, 0, ""
    if anim == "run":
        step = 3 if i == 0 else -3
        bob = 2 if i == 0 else 0
    elif anim == "idle":
        bob = 1 if i == 1 else 0
    inner = body(shape, c, t, size, step, bob)
    shadow = '<ellipse cx="32" cy="58" rx="18" ry="4" fill="#000000" fill-opacity="0.25"/>'
    if anim == "dead":
        # Sinks and fades: squashed to the ground, then flatter and fainter.
        sy = 0.6 if i == 0 else 0.3
        op = 0.85 if i == 0 else 0.5
        inner = (f'<g opacity="{op}" transform="translate(0 {60 * (1 - sy):.1f}) scale(1 {sy})">{inner}</g>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 64 64">\n'
            f'  {shadow}\n  {inner}\n</svg>\n')


def burn(i):
    sway = (-3, 0, 3)[i]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            f'  <path d="M32 {6 + i * 2} Q{46 + sway} 24 46 40 Q46 58 32 58 Q18 58 18 40 Q{18 + sway} 24 32 {6 + i * 2} Z" '
            'fill="#ff5010" fill-opacity="0.85"/>\n'
            f'  <path d="M32 {22 + i} Q{40 + sway} 34 40 44 Q40 54 32 54 Q24 54 24 44 Q{24 + sway} 34 32 {22 + i} Z" '
            'fill="#ffd040"/>\n</svg>\n')


def main():
    os.makedirs(OUT, exist_ok=True)
    for kind in KINDS:
        for anim in ("run", "idle", "dead"):
            for i in range(2):
                with open(os.path.join(OUT, f"m{kind}_{anim}_{i}.svg"), "w") as f:
                    f.write(frame(kind, anim, i))
    for i in range(3):
        with open(os.path.join(OUT, f"burn_{i}.svg"), "w") as f:
            f.write(burn(i))


if __name__ == "__main__":
    main()
