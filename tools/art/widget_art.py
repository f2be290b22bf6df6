#!/usr/bin/env python3
"""Draws the HUD widgets, battle rows, toasts and item pop-ups and writes their layouts:
the "widgets0" atlases of the packages "main" and "base" (SVG rendered with rsvg-convert), the
components of every widget and row, "ViewTipItem" and "ViewTipIcon" in "base", the language rows
the widgets read, and an icon for every "ui://icon/..." url that the configuration and the skill
file name and the icon package has no art for (atlases "icons10", "icons11", ...; the icon is drawn
by the kind its name starts with).
Only this tool's own images, clips, components and atlases are replaced in the package files; every
other entry stays as it is, so running it again (after other content was added) is harmless.
Run from anywhere: python3 tools/art/widget_art.py
"""
import colorsys
import hashlib
import json
import os
import re
import subprocess
import tempfile
from collections import OrderedDict
from cfg_rows import write_rows

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game"))
FGUI = os.path.join(GAME, "fgui")
CFG = os.path.join(GAME, "cfg", "allCfgDb.json")
SKILLS = os.path.join(GAME, "cfg", "skill_data.json")
FONT = "arial_btg"
ATLAS = "widgets0"
ICON_ATLAS_PREFIX = "icons1"
ATLAS_SIZE = 1024

# ---- art -----------------------------------------------------------------------------------

GOLD = "#f2c14e"
DARK = "#1d1a2f"
PLATE = "#2b2547"


def rr(w, h, r, fill, stroke=None, sw=0, x=0, y=0, extra=""):
    s = f' stroke="{stroke}" stroke-width="{sw}"' if stroke else ""
    return f'<rect x="{x + sw / 2}" y="{y + sw / 2}" width="{w - sw}" height="{h - sw}" rx="{r}" fill="{fill}"{s} {extra}/>'


def grad(gid, top, bottom):
    return (f'<defs><linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="1" stop-color="{bottom}"/></linearGradient></defs>')


def star(cx, cy, r1, r2, n=5, rot=-90):
    import math
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180 / n)
        r = r1 if i % 2 == 0 else r2
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return " ".join(pts)


def ring(size, color, glow):
    c = size / 2
    return (f'<circle cx="{c}" cy="{c}" r="{c - 4}" fill="{DARK}" fill-opacity="0.75" stroke="{color}" stroke-width="4"/>'
            f'<circle cx="{c}" cy="{c}" r="{c - 14}" fill="none" stroke="{glow}" stroke-width="2" stroke-dasharray="4 6"/>')


def angel(frame):
    wing = [0, -8, 6][frame]
    return (grad(f"ag{frame}", "#fff8d8", "#f2d27a") +
            f'<ellipse cx="80" cy="40" rx="26" ry="8" fill="none" stroke="{GOLD}" stroke-width="5"/>'
            f'<path d="M80 95 C40 {70 + wing} 18 {60 + wing} 10 {96 + wing} C34 110 56 112 80 112 Z" fill="#ffffff" stroke="#d8c38a" stroke-width="3"/>'
            f'<path d="M80 95 C120 {70 + wing} 142 {60 + wing} 150 {96 + wing} C126 110 104 112 80 112 Z" fill="#ffffff" stroke="#d8c38a" stroke-width="3"/>'
            f'<circle cx="80" cy="70" r="18" fill="url(#ag{frame})"/>'
            f'<path d="M58 150 L80 92 L102 150 Z" fill="url(#ag{frame})" stroke="#d8c38a" stroke-width="3"/>')


MAIN_IMAGES = OrderedDict([
    ("w_bar_bg", (160, 40, lambda: rr(160, 40, 12, DARK, GOLD, 3), [14, 0, 132, 40])),
    ("w_bar_fill", (150, 24, lambda: grad("bf", "#9ff07a", "#3f9a2c") + rr(150, 24, 10, "url(#bf)"), [10, 0, 130, 24])),
    ("w_ring_day", (120, 120, lambda: ring(120, GOLD, "#ffe9a8"), None)),
    ("w_ring_night", (120, 120, lambda: ring(120, "#7f8cff", "#c2c8ff"), None)),
    ("w_mark_day", (20, 20, lambda: '<circle cx="10" cy="10" r="8" fill="#ffd34a" stroke="#fff4c2" stroke-width="2"/>', None)),
    ("w_mark_night", (20, 20, lambda: '<circle cx="10" cy="10" r="8" fill="#8e7dff" stroke="#e0dbff" stroke-width="2"/>', None)),
    ("w_hand_day", (16, 56, lambda: '<path d="M8 0 L15 50 L8 56 L1 50 Z" fill="#ffd34a" stroke="#7a5a10" stroke-width="1.5"/>', None)),
    ("w_hand_night", (16, 56, lambda: '<path d="M8 0 L15 50 L8 56 L1 50 Z" fill="#b8b0ff" stroke="#3a3080" stroke-width="1.5"/>', None)),
    ("w_sun", (28, 28, lambda: '<circle cx="14" cy="14" r="8" fill="#ffcc33"/>' + "".join(
        f'<rect x="13" y="0" width="2" height="5" fill="#ffcc33" transform="rotate({a} 14 14)"/>' for a in range(0, 360, 45)), None)),
    ("w_moon", (28, 28, lambda: '<path d="M18 3 A11 11 0 1 0 25 20 A9 9 0 1 1 18 3 Z" fill="#dcd6ff"/>', None)),
    ("w_edge_arrow", (64, 64, lambda: '<path d="M32 2 L56 34 L42 34 L42 62 L22 62 L22 34 L8 34 Z" fill="#ff5a4a" stroke="#ffffff" stroke-width="3"/>'
     '<circle cx="32" cy="44" r="14" fill="#ffffff" fill-opacity="0.9"/>', None)),
    ("w_wall_mark", (40, 40, lambda: rr(40, 40, 6, "#8a6b4a", "#f0e0c0", 3) +
     '<path d="M4 14 H36 M4 26 H36 M14 4 V14 M26 14 V26 M14 26 V36" stroke="#f0e0c0" stroke-width="2"/>', None)),
    ("w_box", (88, 88, lambda: grad("bx", "#ffb347", "#d9731a") + rr(76, 56, 8, "url(#bx)", "#6a3a10", 3, 6, 26) +
     rr(84, 20, 6, "#ffcf6a", "#6a3a10", 3, 2, 14) + '<rect x="38" y="14" width="12" height="68" fill="#c83c3c"/>'
     '<path d="M44 14 C30 0 20 6 30 14 M44 14 C58 0 68 6 58 14" fill="none" stroke="#c83c3c" stroke-width="5"/>', None)),
    ("w_angel_0", (160, 160, lambda: angel(0), None)),
    ("w_angel_1", (160, 160, lambda: angel(1), None)),
    ("w_angel_2", (160, 160, lambda: angel(2), None)),
    ("w_card", (120, 120, lambda: grad("cd", "#3a3266", "#231e40") + rr(120, 120, 14, "url(#cd)", "#8f86c8", 3), [24, 24, 72, 72])),
    ("w_card_super", (120, 120, lambda: grad("cs", "#6a3e8c", "#3a1f52") + rr(120, 120, 14, "url(#cs)", GOLD, 4), [24, 24, 72, 72])),
    ("w_badge_new", (48, 28, lambda: rr(48, 28, 10, "#e8473a", "#ffffff", 2) +
     '<path d="M12 8 L15 20 M15 20 L18 8" stroke="#ffffff" stroke-width="0"/>'
     f'<polygon points="{star(24, 14, 9, 4)}" fill="#fff4b0"/>', None)),
    ("w_btn", (140, 48, lambda: grad("bt", "#ffd66e", "#e09a26") + rr(140, 48, 16, "url(#bt)", "#7a4a10", 3), [20, 0, 100, 48])),
    ("w_btn_ad", (140, 48, lambda: grad("ba", "#7ee08a", "#2f9a47") + rr(140, 48, 16, "url(#ba)", "#124a20", 3) +
     '<rect x="12" y="14" width="22" height="20" rx="4" fill="#ffffff"/><path d="M19 18 L29 24 L19 30 Z" fill="#2f9a47"/>', [40, 0, 80, 48])),
    ("w_gem", (24, 24, lambda: '<path d="M12 1 L22 9 L12 23 L2 9 Z" fill="#5ad1ff" stroke="#ffffff" stroke-width="1.5"/>'
     '<path d="M2 9 H22 M12 1 L8 9 L12 23 L16 9 Z" fill="none" stroke="#bff0ff" stroke-width="1"/>', None)),
    ("w_slot", (56, 56, lambda: rr(56, 56, 10, DARK, "#8f86c8", 3), None)),
    ("w_slot_fill", (56, 56, lambda: rr(56, 56, 10, "#ffffff", extra='fill-opacity="0.35"'), None)),
    ("w_quest_bg", (120, 64, lambda: rr(120, 64, 12, PLATE, "#8f86c8", 2, extra='fill-opacity="0.9"'), [20, 0, 80, 64])),
    ("w_quest_fill", (150, 14, lambda: grad("qf", "#ffe27a", "#e0a020") + rr(150, 14, 6, "url(#qf)"), None)),
    ("w_exp_icon", (32, 32, lambda: '<path d="M16 1 L29 12 L16 31 L3 12 Z" fill="#7ef07a" stroke="#ffffff" stroke-width="2"/>', None)),
    ("w_raid_bar", (400, 24, lambda: grad("rb", "#5a4fa0", "#2a2450") + rr(400, 24, 10, "url(#rb)", "#c2b8ff", 2) +
     "".join(f'<rect x="{x}" y="4" width="2" height="16" fill="#ffffff"/>' for x in (55, 125, 195, 265, 335)), None)),
    ("w_raid_cursor", (12, 40, lambda: rr(12, 40, 5, "#ffdd44", "#7a5a10", 2), None)),
    ("w_tower_btn", (96, 110, lambda: grad("tb", "#4a6fb0", "#24386a") + rr(96, 110, 14, "url(#tb)", "#c8d8ff", 3), None)),
    ("w_super_frame", (40, 40, lambda: rr(40, 40, 8, "#3a1f52", GOLD, 3), None)),
    ("w_price_icon", (24, 24, lambda: '<path d="M12 1 L22 9 L12 23 L2 9 Z" fill="#7ef07a" stroke="#ffffff" stroke-width="1.5"/>', None)),
    ("w_close", (32, 32, lambda: '<circle cx="16" cy="16" r="14" fill="#e8473a" stroke="#ffffff" stroke-width="2"/>'
     '<path d="M10 10 L22 22 M22 10 L10 22" stroke="#ffffff" stroke-width="3"/>', None)),
    ("w_mask", (16, 16, lambda: '<rect width="16" height="16" fill="#000000"/>', None)),
])

BASE_IMAGES = OrderedDict([
    ("w_toast", (120, 56, lambda: rr(120, 56, 20, "#15122a", GOLD, 2, extra='fill-opacity="0.86"'), [28, 0, 64, 56])),
    ("w_tip_plate", (160, 64, lambda: rr(160, 64, 18, "#15122a", "#8f86c8", 2, extra='fill-opacity="0.8"'), None)),
])

ANGEL_CLIP = {"interval": 0.12, "frames": [{"image": f"w_angel_{i}"} for i in range(3)]}

# ---- generic icons by kind -----------------------------------------------------------------

KIND_GLYPHS = {
    "item": '<path d="M32 10 L50 26 L32 54 L14 26 Z" fill="#ffffff" fill-opacity="0.92"/><path d="M14 26 H50 M32 10 L25 26 L32 54 L39 26 Z" fill="none" stroke="{c}" stroke-width="2"/>',
    "role": '<circle cx="32" cy="24" r="11" fill="#ffffff" fill-opacity="0.92"/><path d="M12 54 C14 38 50 38 52 54 Z" fill="#ffffff" fill-opacity="0.92"/>',
    "monster": '<path d="M14 50 C14 22 50 22 50 50 L44 44 L38 50 L32 44 L26 50 L20 44 Z" fill="#ffffff" fill-opacity="0.92"/><circle cx="25" cy="34" r="4" fill="{c}"/><circle cx="39" cy="34" r="4" fill="{c}"/>',
    "map": '<path d="M8 50 L24 26 L34 40 L42 30 L56 50 Z" fill="#ffffff" fill-opacity="0.92"/><circle cx="46" cy="18" r="6" fill="#ffffff" fill-opacity="0.92"/>',
    "pay": '<ellipse cx="32" cy="44" rx="16" ry="6" fill="#ffffff"/><ellipse cx="32" cy="36" rx="16" ry="6" fill="#ffffff" fill-opacity="0.85"/><ellipse cx="32" cy="28" rx="16" ry="6" fill="#ffffff"/><text x="32" y="32" font-size="9" text-anchor="middle" fill="{c}" font-family="DejaVu Sans" font-weight="bold">$</text>',
    "quest": '<rect x="16" y="12" width="32" height="40" rx="4" fill="#ffffff" fill-opacity="0.92"/><path d="M22 32 L29 40 L43 24" fill="none" stroke="{c}" stroke-width="5"/>',
    "up": '<path d="M32 10 L52 32 L40 32 L40 54 L24 54 L24 32 L12 32 Z" fill="#ffffff" fill-opacity="0.92"/>',
    "weapon": '<path d="M44 10 L54 10 L54 20 L28 46 L22 40 Z" fill="#ffffff" fill-opacity="0.92"/><path d="M14 40 L24 50 M18 46 L10 54" stroke="#ffffff" stroke-width="5"/>',
    "water": '<path d="M26 10 H38 V22 C50 28 50 54 32 54 C14 54 14 28 26 22 Z" fill="#ffffff" fill-opacity="0.92"/><path d="M20 40 C26 36 38 44 44 40 L44 46 C38 52 26 52 20 46 Z" fill="{c}"/>',
    "skill": '<polygon points="{star}" fill="#ffffff" fill-opacity="0.92"/>',
    "other": '<circle cx="32" cy="32" r="16" fill="#ffffff" fill-opacity="0.92"/>',
}


def icon_kind(name, table):
    for prefix, kind in (("item", "item"), ("role", "role"), ("mon", "monster"), ("map", "map"), ("pay", "pay"),
                         ("quest", "quest"), ("up", "up"), ("weapon", "weapon"), ("water", "water"),
                         ("skill", "skill")):
        if name.startswith(prefix):
            return kind
    return {"item_db": "item", "role_db": "role", "map_db": "map", "pay_db": "pay", "quest_db": "quest",
            "up_db": "up", "weapon_db": "weapon", "water_db": "water", "skills": "skill"}.get(table, "other")


def icon_svg(name, kind):
    h = int(hashlib.md5(name.encode()).hexdigest()[:6], 16)
    hue = (h % 360) / 360.0
    r, g, b = colorsys.hsv_to_rgb(hue, 0.55, 0.78)
    c = "#%02x%02x%02x" % (int(r * 255), int(g * 255), int(b * 255))
    r2, g2, b2 = colorsys.hsv_to_rgb(hue, 0.7, 0.45)
    c2 = "#%02x%02x%02x" % (int(r2 * 255), int(g2 * 255), int(b2 * 255))
    gid = "ig" + hashlib.md5(name.encode()).hexdigest()[:8]
    glyph = KIND_GLYPHS[kind].replace("{c}", c2).replace("{star}", star(32, 33, 20, 9))
    return grad(gid, c, c2) + rr(60, 60, 12, f"url(#{gid})", "#ffffff", 2, 2, 2) + glyph


# ---- layouts -------------------------------------------------------------------------------


def text(name, xy, size, txt="", fs=20, color="#ffffff", align="left", auto="none", **kw):
    d = {"type": "text", "name": name, "xy": list(xy), "size": list(size),
         "text": {"text": txt, "font": FONT, "size": fs, "color": color, "align": align, "autoSize": auto}}
    d.update(kw)
    return d


def image(name, src, xy, size=None, **kw):
    d = {"type": "image", "name": name, "src": src, "xy": list(xy)}
    if size:
        d["size"] = list(size)
    d.update(kw)
    return d


def loader(name, xy, size, url="", fill="scale", **kw):
    d = {"type": "loader", "name": name, "xy": list(xy), "size": list(size),
         "loader": {"url": url, "fill": fill, "align": "center", "valign": "middle"}}
    for k in ("fillMethod", "fillAmount", "fillOrigin"):
        if k in kw:
            d["loader"][k] = kw.pop(k)
    d.update(kw)
    return d


def comp(name, src, xy, **kw):
    d = {"type": "component", "name": name, "src": src, "xy": list(xy)}
    d.update(kw)
    return d


def group(name, xy, size, **kw):
    d = {"type": "group", "name": name, "xy": list(xy), "size": list(size)}
    d.update(kw)
    return d


def show_on(ctl, *pages):
    return [{"type": "display", "controller": ctl, "pages": list(pages)}]


def main_components():
    c = OrderedDict()
    # Buttons the rows share.
    c["WidgetBtn"] = {"size": [140, 48], "extension": "button", "button": {"mode": "common"},
                      "controllers": [{"name": "button", "pages": ["up", "down", "over", "selectedOver", "disabled"]}],
                      "children": [image("bg", "w_btn", (0, 0), (140, 48)),
                                   text("title", (0, 8), (140, 32), "", 22, "#4a2204", "center")]}
    c["WidgetAdBtn"] = {"size": [140, 48], "extension": "button", "button": {"mode": "common"},
                        "children": [image("bg", "w_btn_ad", (0, 0), (140, 48)),
                                     text("title", (36, 8), (100, 32), "", 22, "#ffffff", "center")]}
    c["WidgetIconBtn"] = {"size": [32, 32], "extension": "button", "button": {"mode": "common"},
                          "children": [image("bg", "w_close", (0, 0), (32, 32))]}
    c["WidgetBoxBtn"] = {"size": [80, 80], "extension": "button", "button": {"mode": "common"},
                         "children": [image("bg", "w_box", (0, 0), (80, 80))]}
    c["WidgetTimeArrow"] = {"size": [100, 100], "pivot": [0.5, 0.5],
                            "controllers": [{"name": "c1", "pages": ["day", "night"]}],
                            "children": [image("handDay", "w_hand_day", (43, 8), (14, 46), gears=show_on("c1", 0)),
                                         image("handNight", "w_hand_night", (43, 8), (14, 46), gears=show_on("c1", 1)),
                                         loader("cc_spriteTimeArrow", (39, -4), (22, 22), "ui://main/w_sun",
                                                pivot=[0.5, 0.5],
                                                gears=[{"type": "icon", "controller": "c1", "pages": [0, 1],
                                                        "values": ["ui://main/w_sun", "ui://main/w_moon"]}])]}
    c["NativeAdCell"] = {"size": [300, 120],
                         "children": [image("bg", "w_card", (0, 0), (300, 120)),
                                      loader("cc_advIcon", (12, 20), (80, 80)),
                                      text("cc_advTitle", (100, 14), (180, 30), "", 20),
                                      text("cc_advDesc", (100, 46), (180, 40), "", 16, "#d8d0ff"),
                                      comp("cc_buttonNativePanel", "WidgetAdBtn", (100, 70), scale=[0.6, 0.6]),
                                      comp("cc_buttonNativeDownload", "WidgetAdBtn", (190, 70), scale=[0.6, 0.6]),
                                      comp("cc_buttonNativeClose", "WidgetIconBtn", (266, 2))]}

    ring_marks = []
    import math
    for i in range(8):
        a = math.radians(-90 + 22.5 + i * 45)
        x = 50 + 36 * math.cos(a) - 8
        y = 50 + 36 * math.sin(a) - 8
        ring_marks.append(loader(f"cc_p{i + 1}", (round(x, 1), round(y, 1)), (16, 16), "ui://main/w_mark_day", fill="scale",
                                 gears=[{"type": "icon", "controller": "c1", "pages": [0, 1],
                                         "values": ["ui://main/w_mark_day", "ui://main/w_mark_night"]}]))

    c["CustomCounterBar"] = {"size": [130, 40], "controllers": [{"name": "c1", "pages": ["item", "coin", "exp"]}],
                             "children": [image("bg", "w_bar_bg", (0, 0), (130, 40)),
                                          loader("cc_spriteIcon", (2, 2), (36, 36), gears=show_on("c1", 0, 1)),
                                          image("expIcon", "w_exp_icon", (4, 4), (32, 32), gears=show_on("c1", 2)),
                                          text("cc_textCoinCount", (40, 7), (86, 26), "0", 20, align="center")]}
    c["CustomTimeBar"] = {"size": [100, 100], "controllers": [{"name": "c1", "pages": ["day", "night"]}],
                          "children": [image("ringDay", "w_ring_day", (0, 0), (100, 100), gears=show_on("c1", 0)),
                                       image("ringNight", "w_ring_night", (0, 0), (100, 100), gears=show_on("c1", 1))]
                          + ring_marks
                          + [comp("cc_comArrow", "WidgetTimeArrow", (50, 50), anchor=True, pivot=[0.5, 0.5])]}
    c["CustomDayNightTime"] = {"size": [130, 130],
                               "children": [comp("cc_comBarDay", "CustomTimeBar", (15, 0)),
                                            comp("cc_comBarNight", "CustomTimeBar", (15, 0), visible=False),
                                            text("cc_textDayTime", (0, 102), (130, 28), "", 20, GOLD, "center")]}
    c["CustomGameBox"] = {"size": [80, 80], "children": [comp("cc_buttonClick", "WidgetBoxBtn", (0, 0))]}
    c["CustomGameQuestItem"] = {"size": [230, 48], "controllers": [{"name": "c1", "pages": ["progress", "take"]}],
                                "children": [image("bg", "w_quest_bg", (0, 0), (230, 48)),
                                             loader("cc_spriteIcon", (4, 4), (40, 40)),
                                             image("barBg", "w_bar_bg", (50, 26), (150, 18), gears=show_on("c1", 0)),
                                             loader("cc_spriteProgress", (56, 29), (138, 12), "ui://main/w_quest_fill",
                                                    fill="scaleFree", fillMethod="horizontal", fillAmount=0,
                                                    gears=show_on("c1", 0)),
                                             text("cc_textProgress", (50, 2), (150, 22), "0 / 0", 16, align="center",
                                                  gears=show_on("c1", 0)),
                                             comp("cc_buttonTake", "WidgetBtn", (120, 9), scale=[0.6, 0.6],
                                                  gears=show_on("c1", 1))]}
    c["CustomArrowItem"] = {"size": [48, 48], "pivot": [0.5, 0.5],
                            "controllers": [{"name": "c1", "pages": ["item", "wall"]}],
                            "children": [image("arrow", "w_edge_arrow", (0, 0), (48, 48)),
                                         image("wall", "w_wall_mark", (9, 18), (30, 30), gears=show_on("c1", 1)),
                                         loader("cc_spriteIcon", (24, 33), (20, 20), anchor=True, pivot=[0.5, 0.5])]}
    c["CustomBtnBuildTower"] = {"size": [80, 80], "extension": "button", "button": {"mode": "common"},
                                "children": [image("bg", "w_tower_btn", (0, 0), (80, 80)),
                                             loader("cc_spriteIcon", (12, 4), (56, 52)),
                                             image("cc_icon0", "w_gem", (10, 57), (20, 20)),
                                             image("cc_icon1", "w_gem", (30, 57), (20, 20)),
                                             image("cc_icon2", "w_gem", (50, 57), (20, 20))]}
    c["CustomSKillShowItem"] = {"size": [48, 48],
                                "children": [image("bg", "w_slot", (0, 0), (48, 48)),
                                             loader("cc_spriteIcon", (4, 4), (40, 40)),
                                             image("cc_progressBar", "w_slot_fill", (0, 0), (48, 48),
                                                   image={"fillMethod": "radial360", "fillAmount": 0,
                                                          "fillOrigin": 2})]}
    c["CustomAngelAnim"] = {"size": [160, 160],
                            "children": [{"type": "movieclip", "name": "cc_angle", "src": "w_angel", "xy": [0, 0],
                                          "size": [160, 160], "movieclip": {"playing": False}}]}
    c["CustomScreenMask"] = {"size": [1024, 576],
                             "children": [{"type": "graph", "name": "mask", "xy": [-208, -72], "size": [1440, 720],
                                           "graph": {"shape": "rect", "lineSize": 0, "fillColor": "#000000"}}]}
    c["CustomExpBar"] = {"size": [160, 40],
                         "children": [image("bg", "w_bar_bg", (0, 0), (160, 40)),
                                      image("icon", "w_exp_icon", (6, 4), (32, 32)),
                                      text("cc_textValue", (40, 6), (114, 28), "0", 22, align="center")]}
    c["CustomGameMark"] = {"size": [64, 64], "children": [loader("cc_mark", (0, 0), (64, 64))]}
    c["CustomRaidBar"] = {"size": [400, 40],
                          "children": [image("bar", "w_raid_bar", (0, 8), (400, 24)),
                                       image("cc_spriteCuser", "w_raid_cursor", (388, 0), (12, 40))]}
    c["CustomDamageNum"] = {"size": [2, 2],
                            "children": [text("cc_textDamage", (1, 1), (0, 0), "0", 22, align="center", auto="both",
                                              pivot=[0.5, 0.5], anchor=True)]}
    c["CustomScoreBar"] = {"size": [160, 40], "pivot": [0.5, 0.5],
                           "children": [text("cc_score", (80, 20), (0, 0), "+0", 28, GOLD, "center", "both",
                                             pivot=[0.5, 0.5], anchor=True)]}

    def skill_row(name, button, with_base, with_ad, with_buy, super_ctl):
        d = {"size": [300, 120], "children": []}
        if button:
            d["extension"] = "button"
            d["button"] = {"mode": "common"}
        if super_ctl:
            d["controllers"] = [{"name": "c1", "pages": ["normal", "super"]}]
        ch = d["children"]
        base_group = "cc_groupBase" if with_base else None
        if with_base:
            ch.append(group("cc_groupBase", (0, 0), (300, 120)))

        def g(x):
            if base_group:
                x["group"] = base_group
            return x
        ch.append(g(image("bg", "w_card", (0, 0), (300, 120))))
        if super_ctl:
            ch.append(image("bgSuper", "w_card_super", (0, 0), (300, 120), gears=show_on("c1", 1)))
        ch.append(g(loader("cc_spriteIcon", (14, 20), (80, 80))))
        ch.append(g(image("cc_spriteNew", "w_badge_new", (4, 4), (48, 28))))
        ch.append(g(text("cc_textName", (104, 10), (150, 28), "", 22, GOLD)))
        ch.append(g(text("cc_textLevel", (210, 10), (84, 28), "", 18, "#b8f0ff", "right")))
        ch.append(g(text("cc_textDesc", (104, 42), (190, 44) if not with_buy else (110, 70), "", 16, "#e8e4ff")))
        ch.append(group("cc_groupSuper", (240, 64), (50, 50)))
        ch.append(image("superFrame", "w_super_frame", (244, 70), (40, 40), group="cc_groupSuper"))
        ch.append(loader("cc_spriteIconSuper", (248, 74), (32, 32), group="cc_groupSuper"))
        if with_buy:
            ch.append(comp("cc_buttonBuy", "WidgetBtn", (220, 66), scale=[0.55, 0.9]))
        if with_ad:
            ch.append(comp("cc_comNativeAd", "NativeAdCell", (0, 0), visible=False))
        return d

    c["CustomSkillItem"] = skill_row("CustomSkillItem", True, True, True, False, False)
    c["CustomSkillItem2"] = skill_row("CustomSkillItem2", False, False, False, False, True)
    c["CustomSkillItemBuy"] = skill_row("CustomSkillItemBuy", False, False, False, True, False)
    c["CustomSkillItemBuy"]["children"] = [x for x in c["CustomSkillItemBuy"]["children"]
                                           if x["name"] not in ("superFrame", "cc_spriteIconSuper", "cc_groupSuper")]
    c["CustomSkillItemBuy"]["children"] += [group("cc_groupSuper", (170, 70), (44, 44)),
                                            image("superFrame", "w_super_frame", (172, 72), (40, 40), group="cc_groupSuper"),
                                            loader("cc_spriteIconSuper", (176, 76), (32, 32), group="cc_groupSuper")]
    c["CustomShopRoleItem"] = {"size": [300, 140], "extension": "button", "button": {"mode": "common"},
                               "children": [group("cc_groupBase", (0, 0), (300, 140)),
                                            image("bg", "w_card", (0, 0), (300, 140), group="cc_groupBase"),
                                            loader("cc_spriteRole", (12, 16), (90, 90), group="cc_groupBase"),
                                            text("cc_textName", (110, 10), (180, 28), "", 22, GOLD),
                                            text("cc_textDesc", (110, 40), (180, 40), "", 16, "#e8e4ff"),
                                            group("cc_groupSuper", (60, 70), (44, 44)),
                                            image("superFrame", "w_super_frame", (62, 72), (40, 40), group="cc_groupSuper"),
                                            loader("cc_spriteWeapon", (66, 76), (32, 32)),
                                            group("cc_groupPrice", (110, 84), (80, 30)),
                                            image("priceIcon", "w_price_icon", (110, 88), (24, 24), group="cc_groupPrice"),
                                            text("cc_textPrice", (136, 86), (60, 28), "0", 20, group="cc_groupPrice"),
                                            comp("cc_buttonStart", "WidgetBtn", (196, 84), scale=[0.7, 0.9]),
                                            comp("cc_buttonAdGet", "WidgetAdBtn", (196, 84), scale=[0.7, 0.9],
                                                 visible=False)]}
    c["CustomSKillDetailItem"] = {"size": [64, 84],
                                  "children": [image("bg", "w_slot", (4, 0), (56, 56)),
                                               loader("cc_spriteIcon", (8, 4), (48, 48)),
                                               text("cc_textLevel", (0, 58), (64, 24), "", 16, align="center")]}
    c["CustomMiJiItem"] = {"size": [360, 110],
                           "children": [image("bg", "w_card", (0, 0), (360, 110))]
                           + [x for i in range(3) for x in (
                               image(f"slot{i + 1}", "w_slot", (16 + i * 120, 8), (56, 56)),
                               loader(f"cc_spriteIcon{i + 1}", (20 + i * 120, 12), (48, 48)),
                               text(f"cc_text{i + 1}", (i * 120, 70), (110, 30), "", 16, align="center"))]
                           + [text("plus", (92, 22), (24, 30), "+", 24, GOLD, "center"),
                              text("eq", (212, 22), (24, 30), "=", 24, GOLD, "center")]}
    c["CustomWeaponInfoItem"] = {"size": [520, 48],
                                 "children": [image("bg", "w_quest_bg", (0, 0), (520, 48)),
                                              loader("cc_spriteIcon", (6, 4), (40, 40)),
                                              text("cc_textName", (52, 10), (150, 28), "", 18, GOLD),
                                              text("cc_textDamage", (206, 10), (100, 28), "", 18, align="center"),
                                              text("cc_textTime", (310, 10), (90, 28), "", 18, align="center"),
                                              text("cc_textDamagePerSec", (404, 10), (110, 28), "", 18, align="center")]}
    return c


def base_components():
    c = OrderedDict()
    c["ViewTipItem"] = {"size": [600, 60], "pivot": [0.5, 0.5], "anchor": True,
                        "children": [comp("cc_animNode", "ViewTipAnim", (0, 0))]}
    c["ViewTipAnim"] = {"size": [600, 60],
                        "children": [image("plate", "w_toast", (60, 2), (480, 56)),
                                     text("cc_textLabel", (300, 30), (0, 0), "", 24, "#ffffff", "center", "both",
                                          pivot=[0.5, 0.5], anchor=True)]}
    c["ViewTipIcon"] = {"size": [160, 64], "pivot": [0.5, 0.5], "anchor": True,
                        "children": [comp("CC_comNode", "ViewTipIconNode", (0, 0))],
                        "transitions": [{"name": "in", "items": [
                            {"type": "scale", "time": 0, "target": "CC_comNode",
                             "tween": {"duration": 0.2, "ease": "BackOut", "from": [0, 0], "to": [1, 1]}},
                            {"type": "xy", "time": 0.2, "target": "CC_comNode",
                             "tween": {"duration": 0.8, "ease": "QuadOut", "from": [0, 0], "to": [0, -60]}},
                            {"type": "alpha", "time": 0.7, "target": "CC_comNode",
                             "tween": {"duration": 0.3, "ease": "Linear", "from": 1, "to": 0}}]}]}
    c["ViewTipIconNode"] = {"size": [160, 64],
                            "children": [image("plate", "w_tip_plate", (0, 0), (160, 64)),
                                         loader("CC_loaderIcon", (8, 8), (48, 48)),
                                         text("CC_labelAmount", (60, 14), (96, 36), "+0", 28, GOLD, "left")]}
    return c


# ---- language rows -------------------------------------------------------------------------

LANGUAGE = OrderedDict([
    ("8", ("第{0}天", "Day {0}")),
    ("9", ("开始", "Start")),
    ("10", ("购买", "Buy")),
    ("11", ("购买成功", "Bought")),
    ("13", ("等级", "Lv.")),
    ("15", ("下一波：", "Next wave: ")),
    ("49", ("等级 {0}{1}", "Lv. {0}{1}")),
    ("892", ("观看视频，开局获得一件强力道具？", "Watch a video to start with a powerful item?")),
    ("989", ("夜晚即将来临！", "Night falls in 5 seconds!")),
    ("990", ("第{0}层", "Floor {0}")),
])

# ---- packing and writing -------------------------------------------------------------------


def pack(sizes, width=ATLAS_SIZE, pad=2):
    """Shelf packing in the given order; returns {name: (x, y)} and the used height."""
    out, x, y, shelf = {}, 0, 0, 0
    for name, (w, h) in sizes:
        if x + w > width:
            x, y, shelf = 0, y + shelf + pad, 0
        out[name] = (x, y)
        x += w + pad
        shelf = max(shelf, h)
    return out, y + shelf


def render(svg_body, width, height, path):
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">{svg_body}</svg>')
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False, encoding="utf-8") as f:
        f.write(svg)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), tmp, "-o", path], check=True)
    finally:
        os.unlink(tmp)


def draw_atlas(images, path):
    sizes = [(n, (w, h)) for n, (w, h, _, _) in images.items()]
    pos, used = pack(sizes)
    height = 1
    while height < used:
        height *= 2
    body = ""
    for n, (w, h, fn, _) in images.items():
        x, y = pos[n]
        body += f'<g transform="translate({x} {y})">{fn()}</g>'
    render(body, ATLAS_SIZE, height, path)
    return {n: {"atlas": ATLAS, "rect": [pos[n][0], pos[n][1], w, h], **({"scale9": s9} if s9 else {})}
            for n, (w, h, _, s9) in images.items()}


def read_pkg(name):
    with open(os.path.join(FGUI, name, f"{name}_fui.bytes"), encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=OrderedDict)


def write_pkg(name, doc):
    with open(os.path.join(FGUI, name, f"{name}_fui.bytes"), "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def put_atlas(doc, atlas):
    doc.setdefault("atlases", [])
    if not any(a.get("file") == atlas for a in doc["atlases"]):
        doc["atlases"].append({"file": atlas})


def update_widget_pkg(name, images, components, clips=None):
    doc = read_pkg(name)
    out = os.path.join(FGUI, name, f"{name}_{ATLAS}.png")
    entries = draw_atlas(images, out)
    put_atlas(doc, ATLAS)
    imgs = doc.setdefault("images", OrderedDict())
    for k in [k for k, v in imgs.items() if v.get("atlas") == ATLAS]:
        del imgs[k]
    imgs.update(entries)
    if clips:
        doc.setdefault("movieclips", OrderedDict()).update(clips)
    comps = doc.setdefault("components", OrderedDict())
    comps.update(components)
    write_pkg(name, doc)


def scan_icon_urls():
    """Every "ui://icon/name" the configuration and the skill file name, with the table naming it."""
    found = OrderedDict()
    with open(CFG, encoding="utf-8") as f:
        cfg = json.load(f, object_pairs_hook=OrderedDict)
    rx = re.compile(r"ui://icon/([^\"\\;]+)")

    def walk(v, table):
        if isinstance(v, str):
            for m in rx.findall(v):
                found.setdefault(m, table)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x, table)
        elif isinstance(v, list):
            for x in v:
                walk(x, table)
    for table, rows in cfg.items():
        walk(rows, table)
    with open(SKILLS, encoding="utf-8") as f:
        walk(json.load(f), "skills")
    return found


def update_icons():
    doc = read_pkg("icon")
    imgs = doc.setdefault("images", OrderedDict())
    mine = [k for k, v in imgs.items() if str(v.get("atlas", "")).startswith(ICON_ATLAS_PREFIX)]
    for k in mine:
        del imgs[k]
    doc["atlases"] = [a for a in doc.get("atlases", []) if not str(a.get("file", "")).startswith(ICON_ATLAS_PREFIX)]
    for f in os.listdir(os.path.join(FGUI, "icon")):
        if f.startswith(f"icon_{ICON_ATLAS_PREFIX}") and f.endswith(".png"):
            os.unlink(os.path.join(FGUI, "icon", f))
    missing = [(n, t) for n, t in scan_icon_urls().items() if n not in imgs]
    per = (ATLAS_SIZE // 64) ** 2
    for a in range(0, len(missing), per):
        atlas = f"{ICON_ATLAS_PREFIX}{a // per}"
        chunk = missing[a:a + per]
        body = ""
        for i, (n, t) in enumerate(chunk):
            x, y = (i % 16) * 64, (i // 16) * 64
            body += f'<g transform="translate({x} {y})">{icon_svg(n, icon_kind(n, t))}</g>'
            imgs[n] = {"atlas": atlas, "rect": [x, y, 64, 64]}
        rows = (len(chunk) + 15) // 16
        height = 64
        while height < rows * 64:
            height *= 2
        render(body, ATLAS_SIZE, height, os.path.join(FGUI, "icon", f"icon_{atlas}.png"))
        put_atlas(doc, atlas)
    write_pkg("icon", doc)
    return len(missing)


def main():
    update_widget_pkg("main", MAIN_IMAGES, main_components(), {"w_angel": ANGEL_CLIP})
    update_widget_pkg("base", BASE_IMAGES, base_components())
    write_rows(CFG, {"language_db": OrderedDict(
        (k, OrderedDict(id=k, chinese=zh, english=en)) for k, (zh, en) in LANGUAGE.items())})
    n = update_icons()
    print(f"widget art written; {n} generic icons")


if __name__ == "__main__":
    main()
