#!/usr/bin/env python3
"""Draws the frames of the tower-defence buildings (the "buildings" atlas, 100 px per unit) as SVG under
tools/art/atlas/buildings/ and renders them to PNG with rsvg-convert: each tower kind standing, damaged
and destroyed, both walls, the slot, the shop open and closed, the hp bar, the range shadow, the upgrade
sign, the tap hint and the oxygen ring.
Run from anywhere: python3 tools/art/building_art.py
"""
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "atlas", "buildings")

# Tower looks: name -> (body colour, roof colour, emblem).
TOWERS = {
    "plain": ("#8a8f9c", "#c04a3a", "dot"),
    "power": ("#8a6f4c", "#e8b020", "bolt"),
    "reveal": ("#5c6f8a", "#60c8f0", "eye"),
    "aoe": ("#7a5a6a", "#f06040", "ring"),
    "normal": ("#6a7a5a", "#a0d060", "dot"),
    "heal": ("#6a8a6a", "#f0f0f0", "cross"),
    "cold": ("#6a80a0", "#c0e8ff", "flake"),
    "frozen": ("#5a6ab0", "#a0b8ff", "flake"),
    "shop": ("#9a7040", "#50a050", "coin"),
    "planebase": ("#707070", "#a0a0a0", "pad"),
    "plane": ("#b0b8c8", "#e04040", "wing"),
    "boat": ("#8a5a30", "#f0e0b0", "sail"),
    "boatbase": ("#5a7080", "#80b0d0", "pad"),
    "custom": ("#705080", "#d080f0", "star"),
    "slot": ("#6a6a6a", "#9a9a9a", "plus"),
}


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  {body}\n</svg>\n')


def emblem(kind, cx, cy, colour):
    if kind == "dot":
        return f'<circle cx="{cx}" cy="{cy}" r="7" fill="{colour}"/>'
    if kind == "bolt":
        return f'<polygon points="{cx - 4},{cy - 10} {cx + 6},{cy - 10} {cx},{cy} {cx + 6},{cy} {cx - 6},{cy + 12} {cx - 2},{cy + 2} {cx - 8},{cy + 2}" fill="{colour}"/>'
    if kind == "eye":
        return (f'<ellipse cx="{cx}" cy="{cy}" rx="11" ry="6" fill="#ffffff"/>'
                f'<circle cx="{cx}" cy="{cy}" r="4" fill="{colour}"/>')
    if kind == "ring":
        return f'<circle cx="{cx}" cy="{cy}" r="9" fill="none" stroke="{colour}" stroke-width="4"/>'
    if kind == "cross":
        return (f'<rect x="{cx - 3}" y="{cy - 10}" width="6" height="20" fill="#e03030"/>'
                f'<rect x="{cx - 10}" y="{cy - 3}" width="20" height="6" fill="#e03030"/>')
    if kind == "flake":
        return "".join(f'<line x1="{cx}" y1="{cy}" x2="{cx + 11 * c}" y2="{cy + 11 * s}" stroke="{colour}" '
                       f'stroke-width="3"/>' for c, s in ((1, 0), (-1, 0), (0.5, 0.87), (-0.5, -0.87),
                                                          (0.5, -0.87), (-0.5, 0.87)))
    if kind == "coin":
        return (f'<circle cx="{cx}" cy="{cy}" r="10" fill="#f0c030" stroke="#a07010" stroke-width="2"/>'
                f'<text x="{cx}" y="{cy + 5}" font-size="13" text-anchor="middle" fill="#a07010">$</text>')
    if kind == "pad":
        return f'<rect x="{cx - 12}" y="{cy - 6}" width="24" height="12" rx="3" fill="{colour}"/>'
    if kind == "wing":
        return f'<polygon points="{cx - 14},{cy} {cx + 14},{cy} {cx},{cy - 8}" fill="{colour}"/>'
    if kind == "sail":
        return f'<polygon points="{cx},{cy - 12} {cx},{cy + 8} {cx + 12},{cy + 8}" fill="{colour}"/>'
    if kind == "star":
        return f'<polygon points="{cx},{cy - 11} {cx + 3},{cy - 3} {cx + 11},{cy - 3} {cx + 5},{cy + 3} {cx + 7},{cy + 11} {cx},{cy + 6} {cx - 7},{cy + 11} {cx - 5},{cy + 3} {cx - 11},{cy - 3} {cx - 3},{cy - 3}" fill="{colour}"/>'
    return (f'<rect x="{cx - 2}" y="{cy - 10}" width="4" height="20" fill="{colour}"/>'
            f'<rect x="{cx - 10}" y="{cy - 2}" width="20" height="4" fill="{colour}"/>')


def tower(name, state):
    body, roof, kind = TOWERS[name]
    if name == "slot":
        dash = ' stroke-dasharray="6 4"' if state == 0 else ""
        return svg(96, 96, f'<rect x="14" y="30" width="68" height="52" rx="6" fill="{body}" fill-opacity="0.55" '
                           f'stroke="#d0d0d0" stroke-width="3"{dash}/>' + emblem("plus", 48, 56, "#e0e0e0"))
    if state == 2:
        # Destroyed: a low heap of stones with a broken stump.
        return svg(96, 96, f'<ellipse cx="48" cy="78" rx="36" ry="10" fill="#3a3a3a"/>'
                           f'<polygon points="22,78 30,58 42,66 50,52 60,64 72,60 76,78" fill="{body}" '
                           f'stroke="#2a2a2a" stroke-width="2"/><rect x="40" y="46" width="10" height="14" '
                           f'fill="#4a4a4a" transform="rotate(18 45 53)"/>')
    crack = ""
    if state == 1:
        crack = ('<polyline points="36,40 44,52 38,60 46,72" stroke="#202020" stroke-width="3" fill="none"/>'
                 '<polyline points="62,46 56,58 64,66" stroke="#202020" stroke-width="2" fill="none"/>'
                 '<circle cx="66" cy="28" r="6" fill="#505050" fill-opacity="0.6"/>')
    roof_path = f'<polygon points="18,34 48,8 78,34" fill="{roof}" stroke="#2a2a2a" stroke-width="2"/>'
    if state == 1:
        roof_path = f'<polygon points="18,34 46,12 70,30 78,34" fill="{roof}" stroke="#2a2a2a" stroke-width="2"/>'
    return svg(96, 96, f'<ellipse cx="48" cy="86" rx="30" ry="7" fill="#000000" fill-opacity="0.3"/>'
                       f'<rect x="24" y="32" width="48" height="54" rx="4" fill="{body}" stroke="#2a2a2a" '
                       f'stroke-width="2"/>{roof_path}' + emblem(kind, 48, 56, roof) + crack)


def wall(water, state):
    stone = "#7a8a9a" if water else "#9a8a70"
    top = "#50a0c0" if water else "#b0a080"
    if state == 2:
        return svg(240, 240, f'<ellipse cx="120" cy="190" rx="100" ry="26" fill="#3a3a3a"/>'
                             f'<polygon points="30,190 60,140 90,160 120,120 150,150 190,135 210,190" '
                             f'fill="{stone}" stroke="#2a2a2a" stroke-width="3"/>')
    crack = ('<polyline points="80,90 96,120 84,150 100,180" stroke="#202020" stroke-width="4" fill="none"/>'
             if state == 1 else "")
    merlons = "".join(f'<rect x="{30 + 40 * i}" y="36" width="24" height="22" fill="{top}" stroke="#2a2a2a" '
                      f'stroke-width="2"/>' for i in range(5))
    dome = (f'<ellipse cx="120" cy="120" rx="104" ry="96" fill="#80d0ff" fill-opacity="0.18" stroke="#a0e0ff" '
            f'stroke-width="3"/>' if water else "")
    return svg(240, 240, dome + f'<rect x="26" y="56" width="188" height="150" rx="8" fill="{stone}" '
                               f'stroke="#2a2a2a" stroke-width="3"/>{merlons}'
                               f'<rect x="100" y="140" width="40" height="66" rx="18" fill="#3a2a1a"/>' + crack)


def shop(state):
    awning = "#d04040" if state == 0 else "#606060"
    lamp = '<circle cx="80" cy="30" r="8" fill="#ffe080"/>' if state == 0 else ""
    return svg(160, 160, f'<rect x="24" y="60" width="112" height="84" rx="6" fill="#b08050" stroke="#3a2a1a" '
                         f'stroke-width="3"/><polygon points="14,64 80,22 146,64" fill="{awning}" '
                         f'stroke="#3a2a1a" stroke-width="3"/><rect x="64" y="96" width="32" height="48" '
                         f'fill="#4a3020"/>' + lamp)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    for name in TOWERS:
        for state in range(3):
            files[f"{name}_{state}"] = tower(name, state)
    for state in range(3):
        files[f"wall_{state}"] = wall(False, state)
        files[f"wall2_{state}"] = wall(True, state)
    files["shop_0"] = shop(0)
    files["shop_1"] = shop(1)
    files["bar"] = svg(100, 12, '<rect x="0" y="0" width="100" height="12" rx="3" fill="#40e040"/>')
    files["shadow"] = svg(100, 100, '<circle cx="50" cy="50" r="48" fill="#60a0ff" fill-opacity="0.18" '
                                    'stroke="#80c0ff" stroke-opacity="0.6" stroke-width="2"/>')
    files["lvup"] = svg(32, 40, '<polygon points="16,2 30,20 21,20 21,38 11,38 11,20 2,20" fill="#40f060" '
                                'stroke="#106020" stroke-width="2"/>')
    files["finger"] = svg(36, 48, '<rect x="12" y="4" width="12" height="30" rx="6" fill="#ffd8b0" '
                                  'stroke="#704020" stroke-width="2"/><rect x="6" y="26" width="24" height="20" '
                                  'rx="8" fill="#ffd8b0" stroke="#704020" stroke-width="2"/>')
    files["o2"] = svg(300, 300, '<circle cx="150" cy="150" r="146" fill="#60d0ff" fill-opacity="0.12" '
                                'stroke="#a0f0ff" stroke-width="4" stroke-dasharray="14 8"/>')
    for name, text in files.items():
        path = os.path.join(OUT, name + ".svg")
        with open(path, "w") as f:
            f.write(text)
        subprocess.run(["rsvg-convert", path, "-o", os.path.join(OUT, name + ".png")], check=True)


if __name__ == "__main__":
    main()
