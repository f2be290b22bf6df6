#!/usr/bin/env python3
"""The level screen, the hero choice and their cards: draws their art as one SVG, renders it into
the atlas "select0" of the "main" package (assets/Game/fgui/main/main_select0.png), writes the
layouts "Panel_guanqia", "Panel_juesexuanze", "CustomMapItem", "CustomRoleItem" and their parts into
assets/Game/fgui/main/main_fui.bytes, and the language rows the cards read into
assets/Game/cfg/allCfgDb.json. Only this tool's own images, components and rows are replaced; every
other entry stays as it is. The coin bar the hero choice hosts gets a bare stand-in while the
package has no "CustomCoinBar" of its own. Running it again is harmless.
Run from anywhere: python3 tools/art/select_screens.py
"""
import json
import os
import subprocess
import sys
import tempfile
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MAIN = os.path.join(ROOT, "assets", "Game", "fgui", "main")
PKG = os.path.join(MAIN, "main_fui.bytes")
CFG = os.path.join(ROOT, "assets", "Game", "cfg", "allCfgDb.json")
SVG_OUT = os.path.join(HERE, "select_screens.svg")
ATLAS = "select0"
ATLAS_W, ATLAS_H = 512, 512
FONT = "arial_btg"

sys.path.insert(0, HERE)
import cfg_rows  # noqa: E402
from fgui_nodes import comp, loader, shows

# name: (x, y, w, h, scale9 or None)
CELLS = OrderedDict([
    ("sel_plate", (0, 0, 160, 160, [40, 40, 80, 80])),
    ("sel_cardMap", (168, 0, 120, 160, [30, 30, 60, 100])),
    ("sel_cardRole", (296, 0, 120, 160, [30, 30, 60, 100])),
    ("sel_toggleOff", (424, 0, 80, 40, None)),
    ("sel_toggleOn", (424, 48, 80, 40, None)),
    ("sel_btnStart", (0, 168, 120, 48, [24, 0, 72, 48])),
    ("sel_btnBack", (128, 168, 64, 64, None)),
    ("sel_btnNormal", (200, 168, 64, 64, None)),
    ("sel_btnSuper", (272, 168, 64, 64, None)),
    ("sel_priceCoin", (344, 168, 32, 32, None)),
    ("sel_pricePlate", (384, 168, 120, 36, [18, 0, 84, 36])),
    ("sel_trialBadge", (0, 240, 120, 48, [24, 0, 72, 48])),
    ("sel_superBadge", (128, 240, 48, 48, None)),
    ("sel_weaponFrame", (184, 240, 48, 48, None)),
    ("sel_lock", (240, 240, 40, 48, None)),
    ("sel_titleBar", (288, 240, 220, 56, [40, 0, 140, 56])),
    ("sel_iconFrame", (0, 296, 160, 100, [20, 20, 120, 60])),
    ("sel_coinBar", (168, 296, 160, 44, [22, 0, 116, 44])),
    ("sel_close", (336, 296, 40, 40, None)),
])


def svg():
    p = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{ATLAS_W}" height="{ATLAS_H}" '
         f'viewBox="0 0 {ATLAS_W} {ATLAS_H}">',
         '<defs>'
         '<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#30285a"/><stop offset="1" stop-color="#171130"/></linearGradient>'
         '<linearGradient id="map" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#2f4f7a"/><stop offset="1" stop-color="#172640"/></linearGradient>'
         '<linearGradient id="role" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#5a3a78"/><stop offset="1" stop-color="#2a1a3e"/></linearGradient>'
         '<linearGradient id="green" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#9be36d"/><stop offset="1" stop-color="#3f9a2c"/></linearGradient>'
         '<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#d08a1c"/></linearGradient>'
         '<linearGradient id="red" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#ff8a5a"/><stop offset="1" stop-color="#b3281a"/></linearGradient>'
         '<linearGradient id="video" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#7fd0ff"/><stop offset="1" stop-color="#2a6fc0"/></linearGradient>'
         '</defs>']

    def c(name):
        x, y, w, h, _ = CELLS[name]
        return x, y, w, h

    # Screen plate: rounded, gold rim, inner line.
    x, y, w, h = c("sel_plate")
    p.append(f'<rect x="{x + 3}" y="{y + 3}" width="{w - 6}" height="{h - 6}" rx="26" fill="url(#plate)" '
             'stroke="#ffcc55" stroke-width="5"/>')
    p.append(f'<rect x="{x + 14}" y="{y + 14}" width="{w - 28}" height="{h - 28}" rx="16" fill="none" '
             'stroke="#ffffff" stroke-opacity="0.12" stroke-width="2"/>')
    # Card frames: map (blue, silver rim) and hero (violet, gold rim).
    for name, fill, rim in (("sel_cardMap", "url(#map)", "#cfe2ff"), ("sel_cardRole", "url(#role)", "#ffcc55")):
        x, y, w, h = c(name)
        p.append(f'<rect x="{x + 3}" y="{y + 3}" width="{w - 6}" height="{h - 6}" rx="18" fill="{fill}" '
                 f'stroke="{rim}" stroke-width="4"/>')
        p.append(f'<rect x="{x + 10}" y="{y + 10}" width="{w - 20}" height="{h / 3}" rx="10" fill="#ffffff" '
                 'fill-opacity="0.07"/>')
    # Super toggle: a pill with a knob, off (grey, knob left) and on (red, knob right, flame).
    for name, fill, kx in (("sel_toggleOff", "#5b5670", 20), ("sel_toggleOn", "url(#red)", 60)):
        x, y, w, h = c(name)
        p.append(f'<rect x="{x + 2}" y="{y + 4}" width="{w - 4}" height="{h - 8}" rx="16" fill="{fill}" '
                 'stroke="#1a1328" stroke-width="2"/>')
        p.append(f'<circle cx="{x + kx}" cy="{y + 20}" r="13" fill="#ffffff" stroke="#1a1328" stroke-width="2"/>')
        if name == "sel_toggleOn":
            p.append(f'<path d="M{x + 60} {y + 10} C{x + 66} {y + 17} {x + 68} {y + 24} {x + 60} {y + 30} '
                     f'C{x + 52} {y + 24} {x + 55} {y + 17} {x + 60} {y + 10} Z" fill="#ff6a2a"/>')
    # Start button.
    x, y, w, h = c("sel_btnStart")
    p.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="22" fill="url(#green)" '
             'stroke="#1f4d16" stroke-width="3"/>')
    # Back: round button with a left arrow.
    x, y, w, h = c("sel_btnBack")
    p.append(f'<circle cx="{x + 32}" cy="{y + 32}" r="29" fill="url(#gold)" stroke="#7a4210" stroke-width="3"/>')
    p.append(f'<path d="M{x + 38} {y + 18} L{x + 22} {y + 32} L{x + 38} {y + 46}" fill="none" stroke="#4a2204" '
             'stroke-width="7" stroke-linecap="round" stroke-linejoin="round"/>')
    # Normal: a sword; super: a flame.
    x, y, w, h = c("sel_btnNormal")
    p.append(f'<circle cx="{x + 32}" cy="{y + 32}" r="29" fill="url(#green)" stroke="#1f4d16" stroke-width="3"/>')
    p.append(f'<path d="M{x + 44} {y + 14} L{x + 48} {y + 18} L{x + 26} {y + 40} L{x + 22} {y + 36} Z" '
             'fill="#ffffff"/>')
    p.append(f'<path d="M{x + 18} {y + 36} L{x + 28} {y + 46} M{x + 20} {y + 44} L{x + 16} {y + 48}" '
             'stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>')
    x, y, w, h = c("sel_btnSuper")
    p.append(f'<circle cx="{x + 32}" cy="{y + 32}" r="29" fill="url(#red)" stroke="#5a140c" stroke-width="3"/>')
    p.append(f'<path d="M{x + 32} {y + 12} C{x + 44} {y + 24} {x + 46} {y + 38} {x + 32} {y + 50} '
             f'C{x + 18} {y + 38} {x + 22} {y + 26} {x + 32} {y + 12} Z" fill="#ffd25a"/>')
    # Price: coin and its plate.
    x, y, w, h = c("sel_priceCoin")
    p.append(f'<circle cx="{x + 16}" cy="{y + 16}" r="14" fill="url(#gold)" stroke="#7a4210" stroke-width="2"/>')
    p.append(f'<circle cx="{x + 16}" cy="{y + 16}" r="7" fill="none" stroke="#7a4210" stroke-width="2"/>')
    x, y, w, h = c("sel_pricePlate")
    p.append(f'<rect x="{x + 1}" y="{y + 2}" width="{w - 2}" height="{h - 4}" rx="16" fill="#000000" '
             'fill-opacity="0.45" stroke="#ffcc55" stroke-width="2"/>')
    # Trial badge: a blue pill with a play mark.
    x, y, w, h = c("sel_trialBadge")
    p.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="22" fill="url(#video)" '
             'stroke="#123a6a" stroke-width="3"/>')
    p.append(f'<path d="M{x + 18} {y + 14} L{x + 18} {y + 34} L{x + 34} {y + 24} Z" fill="#ffffff"/>')
    # Super badge: a gold star.
    x, y, w, h = c("sel_superBadge")
    pts = []
    import math
    for i in range(10):
        r = 21 if i % 2 == 0 else 9
        a = -math.pi / 2 + i * math.pi / 5
        pts.append(f"{x + 24 + r * math.cos(a):.1f},{y + 25 + r * math.sin(a):.1f}")
    p.append(f'<polygon points="{" ".join(pts)}" fill="url(#gold)" stroke="#7a4210" stroke-width="2"/>')
    # Weapon frame.
    x, y, w, h = c("sel_weaponFrame")
    p.append(f'<rect x="{x + 3}" y="{y + 3}" width="{w - 6}" height="{h - 6}" rx="10" fill="#000000" '
             'fill-opacity="0.4" stroke="#cfe2ff" stroke-width="3"/>')
    # Lock.
    x, y, w, h = c("sel_lock")
    p.append(f'<path d="M{x + 10} {y + 22} L{x + 10} {y + 14} A10 10 0 0 1 {x + 30} {y + 14} L{x + 30} {y + 22}" '
             'fill="none" stroke="#d8d0ff" stroke-width="5"/>')
    p.append(f'<rect x="{x + 4}" y="{y + 20}" width="32" height="26" rx="5" fill="#d8d0ff"/>')
    # Title bar.
    x, y, w, h = c("sel_titleBar")
    p.append(f'<rect x="{x + 2}" y="{y + 4}" width="{w - 4}" height="{h - 8}" rx="22" fill="url(#gold)" '
             'stroke="#7a4210" stroke-width="3"/>')
    # Map picture frame.
    x, y, w, h = c("sel_iconFrame")
    p.append(f'<rect x="{x + 3}" y="{y + 3}" width="{w - 6}" height="{h - 6}" rx="12" fill="#0c1424" '
             'stroke="#cfe2ff" stroke-opacity="0.7" stroke-width="3"/>')
    # Coin bar stand-in plate.
    x, y, w, h = c("sel_coinBar")
    p.append(f'<rect x="{x + 1}" y="{y + 2}" width="{w - 2}" height="{h - 4}" rx="20" fill="#000000" '
             'fill-opacity="0.5" stroke="#ffcc55" stroke-width="2"/>')
    # Close: a dark disc with a white cross.
    x, y, w, h = c("sel_close")
    p.append(f'<circle cx="{x + 20}" cy="{y + 20}" r="18" fill="#000000" fill-opacity="0.6" stroke="#ffffff" '
             'stroke-width="3"/>')
    p.append(f'<path d="M{x + 13} {y + 13} L{x + 27} {y + 27} M{x + 27} {y + 13} L{x + 13} {y + 27}" '
             'stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>')
    p.append('</svg>')
    return "\n".join(p)


def render(out_png):
    with open(SVG_OUT, "w", encoding="utf-8") as f:
        f.write(svg() + "\n")
    subprocess.run(["rsvg-convert", "-w", str(ATLAS_W), "-h", str(ATLAS_H), SVG_OUT, "-o", out_png], check=True)


# ---- layout helpers --------------------------------------------------------------------------

def image(name, src, xy, size, **kw):
    d = OrderedDict([("type", "image"), ("name", name), ("src", src), ("xy", list(xy)), ("size", list(size))])
    d.update(kw)
    return d


def text(name, xy, size, value, px, color, align="left", **kw):
    d = OrderedDict([("type", "text"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("text", OrderedDict([("text", value), ("font", FONT), ("size", px), ("color", color),
                                           ("align", align), ("autoSize", "none")]))])
    d.update(kw)
    return d



def group(name, xy, size):
    return OrderedDict([("type", "group"), ("name", name), ("xy", list(xy)), ("size", list(size))])


def lst(name, xy, size, item, layout="row", gap=12):
    return OrderedDict([("type", "list"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                        ("list", OrderedDict([("layout", layout), ("lineGap", gap), ("colGap", gap),
                                              ("defaultItem", item), ("selectionMode", "none"),
                                              ("overflow", "scroll")]))])



I18N = OrderedDict([("name", "i18n"), ("pages", ["zh", "en"])])


def bilingual(name, xy, size, zh, en, px, color, align="center", **kw):
    """A fixed text in both languages: one node per language, shown by the "i18n" page."""
    return [text(name + "_zh", xy, size, zh, px, color, align, gears=shows("i18n", [0]), **kw),
            text(name + "_en", xy, size, en, px, color, align, gears=shows("i18n", [1]), **kw)]


def button(size, children, mode="common"):
    pages = ["up", "down", "over", "selectedOver"]
    return OrderedDict([("size", list(size)), ("extension", "button"), ("button", {"mode": mode}),
                        ("controllers", [{"name": "button", "pages": pages}]), ("children", children)])


def image_button(img, size):
    return button(size, [image("bg", img, (0, 0), size)])


def titled_button(img, size, px, color):
    return button(size, [image("bg", img, (0, 0), size),
                         text("title", (0, (size[1] - px - 8) // 2), (size[0], px + 8), "", px, color, "center")])


def ad_cell(size):
    """The native advert cell sized to a card; its nodes are the ones every advert cell binds."""
    w, h = size
    return OrderedDict([("size", [w, h]), ("children", [
        image("bg", "sel_cardMap", (0, 0), (w, h)),
        loader("cc_advIcon", (16, 16), (w - 32, h // 2 - 20)),
        text("cc_advTitle", (16, h // 2), (w - 32, 30), "", 20, "#ffffff", "center"),
        text("cc_advDesc", (16, h // 2 + 34), (w - 32, 60), "", 16, "#d8d0ff", "center"),
        comp("cc_buttonNativePanel", "SelAdButton", (16, h - 60)),
        comp("cc_buttonNativeDownload", "SelAdButton", (w - 16 - 100, h - 60)),
        comp("cc_buttonNativeClose", "SelAdClose", (w - 40, 4)),
    ])])


# ---- layouts ---------------------------------------------------------------------------------

MAP_W, MAP_H = 260, 390
ROLE_W, ROLE_H = 220, 330


def components(pkg_comps):
    c = OrderedDict()
    c["SelBtnBack"] = image_button("sel_btnBack", (64, 64))
    c["SelBtnNormal"] = image_button("sel_btnNormal", (64, 64))
    c["SelBtnSuper"] = image_button("sel_btnSuper", (64, 64))
    c["SelBtnStart"] = titled_button("sel_btnStart", (116, 48), 22, "#ffffff")
    trial = button((116, 48), [image("bg", "sel_trialBadge", (0, 0), (116, 48)),
                               image("badge", "sel_superBadge", (76, 8), (32, 32))])
    c["SelBtnTrial"] = trial
    c["SelAdButton"] = titled_button("sel_btnStart", (100, 44), 18, "#ffffff")
    c["SelAdClose"] = image_button("sel_close", (40, 40))
    c["SelSuperToggle"] = button((80, 40), [
        image("off", "sel_toggleOff", (0, 0), (80, 40), gears=shows("button", [0, 2])),
        image("on", "sel_toggleOn", (0, 0), (80, 40), gears=shows("button", [1, 3]))], mode="check")
    c["SelMapAdCell"] = ad_cell((MAP_W, MAP_H))
    c["SelRoleAdCell"] = ad_cell((ROLE_W, ROLE_H))

    w, h = MAP_W, MAP_H
    c["CustomMapItem"] = OrderedDict([
        ("size", [w, h]), ("extension", "button"), ("button", {"mode": "common"}),
        ("controllers", [I18N]),
        ("children", [
            group("cc_groupMap", (0, 0), (w, h)),
            image("bg", "sel_cardMap", (0, 0), (w, h), group="cc_groupMap"),
            image("iconFrame", "sel_iconFrame", (14, 14), (w - 28, 126), group="cc_groupMap"),
            loader("cc_spriteIcon", (20, 20), (w - 40, 114), group="cc_groupMap"),
            text("cc_textMapName", (14, 146), (w - 28, 30), "", 24, "#ffe58a", "center", group="cc_groupMap"),
            text("cc_textMapDesc", (14, 178), (w - 28, 44), "", 15, "#d8e4ff", "center", group="cc_groupMap"),
            text("cc_textMapSuperInfo1", (20, 226), (w - 40, 22), "", 17, "#ffffff", group="cc_groupMap"),
            text("cc_textMapSuperInfo2", (20, 250), (w - 40, 22), "", 17, "#ffffff", group="cc_groupMap"),
            text("cc_textMapSuperInfo3", (20, 274), (w - 40, 22), "", 17, "#ffffff", group="cc_groupMap"),
            comp("cc_buttonSuperMode", "SelSuperToggle", (16, 304), group="cc_groupMap"),
            *[dict(t, group="cc_groupMap") for t in bilingual("superLabel", (10, 346), (92, 24), "超级模式",
                                                              "Super", 16, "#ffb08a")],
            comp("cc_buttonStart", "SelBtnStart", (w - 16 - 116, 308), group="cc_groupMap"),
            text("cc_textMapUnlockInfo", (108, 300), (w - 118, 64), "", 15, "#ffb0b0", "center",
                 group="cc_groupMap"),
            comp("cc_comNativeAd", "SelMapAdCell", (0, 0), visible=False),
        ]),
    ])

    w, h = ROLE_W, ROLE_H
    c["CustomRoleItem"] = OrderedDict([
        ("size", [w, h]), ("extension", "button"), ("button", {"mode": "common"}),
        ("children", [
            group("cc_groupBase", (0, 0), (w, h)),
            image("bg", "sel_cardRole", (0, 0), (w, h), group="cc_groupBase"),
            loader("cc_spriteRole", (20, 16), (w - 40, 150), group="cc_groupBase"),
            image("weaponFrame", "sel_weaponFrame", (12, 12), (48, 48), group="cc_groupBase"),
            loader("cc_spriteWeapon", (18, 18), (36, 36), group="cc_groupBase"),
            text("cc_textName", (10, 172), (w - 20, 30), "", 22, "#ffe58a", "center", group="cc_groupBase"),
            text("cc_textDesc", (10, 204), (w - 20, 44), "", 15, "#e8e4ff", "center", group="cc_groupBase"),
            group("cc_groupSuper", (w - 58, 10), (48, 48)),
            image("superBadge", "sel_superBadge", (w - 58, 10), (48, 48), group="cc_groupSuper"),
            group("cc_groupPrice", (10, 268), (92, 36)),
            image("pricePlate", "sel_pricePlate", (10, 268), (92, 36), group="cc_groupPrice"),
            image("priceCoin", "sel_priceCoin", (14, 270), (32, 32), group="cc_groupPrice"),
            text("cc_textPrice", (46, 272), (54, 28), "0", 20, "#ffffff", "left", group="cc_groupPrice"),
            comp("cc_buttonStart", "SelBtnStart", (w - 10 - 100, 262), scale=[0.86, 1]),
            comp("cc_buttonAdGet", "SelBtnTrial", (w - 10 - 100, 262), scale=[0.86, 1], visible=False),
            comp("cc_comNativeAd", "SelRoleAdCell", (0, 0), visible=False),
        ]),
    ])

    plate = image("plate", "sel_plate", (52, 30), (920, 516))
    c["Panel_guanqia"] = OrderedDict([
        ("size", [1024, 576]), ("controllers", [I18N]),
        ("children", [
            plate,
            image("titleBar", "sel_titleBar", (392, 8), (240, 56)),
            *bilingual("title", (392, 20), (240, 34), "选择关卡", "Choose a map", 26, "#4a2204"),
            comp("cc_buttonBack", "SelBtnBack", (70, 44)),
            lst("cc_listMap", (82, 110), (860, MAP_H + 16), "ui://main/CustomMapItem"),
        ]),
    ])
    coin_src = "CustomCoinBar" if "CustomCoinBar" in pkg_comps and \
        pkg_comps["CustomCoinBar"].get("children") else "SelCoinBarStandIn"
    c["SelCoinBarStandIn"] = OrderedDict([("size", [160, 44]), ("children", [
        image("bg", "sel_coinBar", (0, 0), (160, 44)),
        image("coin", "sel_priceCoin", (8, 6), (32, 32)),
        text("cc_textCount", (44, 8), (108, 28), "", 20, "#ffffff")])])
    c["Panel_juesexuanze"] = OrderedDict([
        ("size", [1024, 576]), ("controllers", [I18N]),
        ("children", [
            plate,
            image("titleBar", "sel_titleBar", (392, 8), (240, 56)),
            *bilingual("title", (392, 20), (240, 34), "选择英雄", "Choose a hero", 26, "#4a2204"),
            comp("cc_buttonBack", "SelBtnBack", (70, 44)),
            comp("cc_barCoin", coin_src, (790, 50)),
            lst("cc_listProp", (160, 60), (600, 44), "", gap=8),
            lst("cc_listRole", (82, 112), (860, ROLE_H + 12), "ui://main/CustomRoleItem"),
            comp("cc_buttonNormal", "SelBtnNormal", (862, 470)),
            comp("cc_buttonSuper", "SelBtnSuper", (862, 470), visible=False),
        ]),
    ])
    return c


LANG = [
    ("541", "Coins {0}", "金币加成 {0}"),
    ("542", "Move speed {0}", "移动速度 {0}"),
    ("543", "Monster health {0}", "怪物血量 {0}"),
    ("546", "Unlocks with: {0}", "完成任务解锁：{0}"),
]


def main():
    os.makedirs(MAIN, exist_ok=True)
    render(os.path.join(MAIN, f"main_{ATLAS}.png"))
    with open(PKG, encoding="utf-8") as f:
        pkg = json.load(f, object_pairs_hook=OrderedDict)
    atlases = pkg.setdefault("atlases", [])
    if not any(a.get("file") == ATLAS for a in atlases):
        atlases.append(OrderedDict([("file", ATLAS)]))
    images = pkg.setdefault("images", OrderedDict())
    for name, (x, y, w, h, s9) in CELLS.items():
        d = OrderedDict([("atlas", ATLAS), ("rect", [x, y, w, h])])
        if s9:
            d["scale9"] = s9
        images[name] = d
    comps = pkg.setdefault("components", OrderedDict())
    for name, d in components(comps).items():
        comps[name] = d
    with open(PKG, "w", encoding="utf-8") as f:
        json.dump(pkg, f, indent=1, ensure_ascii=False)
        f.write("\n")
    rows = OrderedDict()
    for key, en, zh in LANG:
        cfg_rows.lang(rows, key, en, zh)
    cfg_rows.write_rows(CFG, {"language_db": rows})


if __name__ == "__main__":
    main()
