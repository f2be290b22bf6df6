#!/usr/bin/env python3
"""The level-up choice and chest screens: their art (atlas "lvup0" of the "main" package, drawn
as SVG and rendered with rsvg-convert), their layouts "Panel_shengji" and "Panel_baoxiang" with
the chest slot, the chest's two movie clips, the chest effect templates BoxEffect1..3 with their
animator controller, and the language rows these screens read.
Only this tool's own images, clips and components are replaced in the package file; every other
entry stays as it is, so running it again after other tools is harmless.
Run from anywhere: python3 tools/art/lvup_screens.py
"""
import json
import os
import subprocess
from collections import OrderedDict
from cfg_rows import lang, write_json, write_rows

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game"))
FGUI = os.path.join(GAME, "fgui")
PREFAB = os.path.join(GAME, "res", "prefab")
CFG = os.path.join(GAME, "cfg", "allCfgDb.json")
FONT = "arial_btg"
ATLAS = "lvup0"
GOLD = "#f2c14e"

# ---- art -------------------------------------------------------------------------------------

# Cells of the 1024 x 512 atlas: name -> (x, y, w, h, scale9 or None).
CELLS = OrderedDict([
    ("lv_plate", (0, 0, 240, 180, [40, 40, 160, 100])),
    ("lv_banner", (248, 0, 320, 64, [60, 0, 200, 64])),
    ("lv_btn_green", (576, 0, 180, 64, [32, 0, 116, 64])),
    ("lv_btn_blue", (760, 0, 180, 64, [32, 0, 116, 64])),
    ("lv_list_bg", (248, 72, 200, 100, [24, 24, 152, 52])),
    ("lv_coin", (456, 72, 48, 48, None)),
    ("lv_skip", (512, 72, 120, 48, [24, 0, 72, 48])),
    ("lv_slot_empty", (640, 72, 96, 96, None)),
    ("lv_slot_normal", (744, 72, 96, 96, None)),
    ("lv_slot_gold", (848, 72, 96, 96, None)),
    ("lv_chest_0", (0, 192, 200, 160, None)),
    ("lv_chest_1", (208, 192, 200, 160, None)),
    ("lv_chest_open_0", (416, 192, 200, 160, None)),
    ("lv_chest_open_1", (624, 192, 200, 160, None)),
    ("lv_chest_open_2", (0, 352, 200, 160, None)),
    ("lv_glow", (208, 352, 160, 160, None)),
])


def chest(x, y, lid_up, glow):
    """A wooden chest with gold bands; lid_up lifts the lid by that many pixels."""
    g = ""
    if glow:
        g += (f'<ellipse cx="{x + 100}" cy="{y + 70}" rx="{60 + glow * 10}" ry="{40 + glow * 8}" '
              f'fill="#fff3a8" fill-opacity="{0.25 + glow * 0.2}"/>')
    g += f'<rect x="{x + 20}" y="{y + 72}" width="160" height="80" rx="10" fill="url(#wood)" stroke="#4a2a10" stroke-width="4"/>'
    g += f'<rect x="{x + 20}" y="{y + 100}" width="160" height="12" fill="{GOLD}"/>'
    g += f'<rect x="{x + 88}" y="{y + 92}" width="24" height="30" rx="4" fill="#ffe27a" stroke="#7a4a10" stroke-width="3"/>'
    ly = y + 40 - lid_up
    g += f'<path d="M{x + 18} {ly + 36} Q{x + 100} {ly - 6} {x + 182} {ly + 36} Z" fill="url(#wood)" stroke="#4a2a10" stroke-width="4"/>'
    g += f'<rect x="{x + 18}" y="{ly + 32}" width="164" height="10" fill="{GOLD}"/>'
    return g


def slot(x, y, fill, rim):
    return (f'<rect x="{x + 4}" y="{y + 4}" width="88" height="88" rx="14" fill="{fill}" stroke="{rim}" '
            f'stroke-width="5"/>')


def svg():
    b = ['<defs>',
         '<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3c2d74"/>'
         '<stop offset="1" stop-color="#1c1441"/></linearGradient>',
         '<linearGradient id="wood" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#b5702c"/>'
         '<stop offset="1" stop-color="#6e3d14"/></linearGradient>',
         '<linearGradient id="green" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#8ee06a"/>'
         '<stop offset="1" stop-color="#3f9a2c"/></linearGradient>',
         '<linearGradient id="blue" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7cc4ff"/>'
         '<stop offset="1" stop-color="#2f6fc0"/></linearGradient>',
         '<radialGradient id="glow"><stop offset="0" stop-color="#fff6c0" stop-opacity="1"/>'
         '<stop offset="1" stop-color="#ffd34d" stop-opacity="0"/></radialGradient>',
         '</defs>']
    b.append(f'<rect x="3" y="3" width="234" height="174" rx="24" fill="url(#plate)" stroke="{GOLD}" stroke-width="6"/>')
    b.append(f'<rect x="250" y="4" width="316" height="56" rx="28" fill="#7a2fb0" stroke="{GOLD}" stroke-width="4"/>')
    b.append('<rect x="578" y="2" width="176" height="60" rx="28" fill="url(#green)" stroke="#1f4d16" stroke-width="3"/>')
    b.append('<rect x="762" y="2" width="176" height="60" rx="28" fill="url(#blue)" stroke="#173a6b" stroke-width="3"/>')
    b.append('<rect x="250" y="74" width="196" height="96" rx="20" fill="#120c2c" fill-opacity="0.85" '
             'stroke="#6d5bb0" stroke-width="3"/>')
    b.append(f'<circle cx="480" cy="96" r="21" fill="{GOLD}" stroke="#8a5a10" stroke-width="3"/>')
    b.append('<text x="480" y="104" font-family="DejaVu Sans, sans-serif" font-size="22" font-weight="bold" '
             'text-anchor="middle" fill="#8a5a10">$</text>')
    b.append('<rect x="514" y="74" width="116" height="44" rx="22" fill="#2a2350" stroke="#b8b0e0" stroke-width="3"/>')
    b.append('<path d="M548 84 L566 96 L548 108 Z M570 84 L588 96 L570 108 Z" fill="#ffffff"/>')
    b.append(slot(640, 72, "#1b1538", "#5d5290"))
    b.append(slot(744, 72, "#2a2160", "#9ad0ff"))
    b.append(slot(848, 72, "#3a2a10", GOLD))
    b.append(chest(0, 192, 0, 0))
    b.append(chest(208, 192, 4, 0))
    b.append(chest(416, 192, 14, 1))
    b.append(chest(624, 192, 26, 2))
    b.append(chest(0, 352, 38, 3))
    b.append('<circle cx="288" cy="432" r="78" fill="url(#glow)"/>')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="512" viewBox="0 0 1024 512">'
            + "".join(b) + "</svg>\n")


def render():
    src = os.path.join(HERE, "lvup_screens.svg")
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg())
    subprocess.run(["rsvg-convert", "-w", "1024", "-h", "512", src, "-o",
                    os.path.join(FGUI, "main", f"main_{ATLAS}.png")], check=True)


def images():
    out = OrderedDict()
    for name, (x, y, w, h, s9) in CELLS.items():
        e = {"atlas": ATLAS, "rect": [x, y, w, h]}
        if s9:
            e["scale9"] = s9
        out[name] = e
    return out


# ---- layout helpers --------------------------------------------------------------------------

def text(name, xy, size, value="", px=22, color="#ffffff", align="left", **kw):
    d = {"type": "text", "name": name, "xy": list(xy), "size": list(size),
         "text": {"text": value, "font": FONT, "size": px, "color": color, "align": align, "autoSize": "none"}}
    d.update(kw)
    return d


def image(name, src, xy, size, **kw):
    d = {"type": "image", "name": name, "src": src, "xy": list(xy), "size": list(size)}
    d.update(kw)
    return d


def comp(name, src, xy, **kw):
    d = {"type": "component", "name": name, "src": src, "xy": list(xy)}
    d.update(kw)
    return d


def loader(name, xy, size, **kw):
    d = {"type": "loader", "name": name, "xy": list(xy), "size": list(size),
         "loader": {"url": "", "fill": "scale", "align": "center", "valign": "middle"}}
    d.update(kw)
    return d


def lst(name, xy, size, item, layout="row", gap=8, items=0, **kw):
    d = {"type": "list", "name": name, "xy": list(xy), "size": list(size),
         "list": {"layout": layout, "lineGap": gap, "colGap": gap, "defaultItem": item, "selectionMode": "none"}}
    if items:
        d["list"]["items"] = items
    d.update(kw)
    return d


def show_on(*pages, ctl="c1"):
    return {"type": "display", "controller": ctl, "pages": list(pages)}


def button(src, size, title, px=24, color="#ffffff"):
    return {"size": list(size), "extension": "button", "button": {"mode": "common"},
            "controllers": [{"name": "button", "pages": ["up", "down"]}],
            "children": [image("bg", src, [0, 0], size),
                         text("title", [0, (size[1] - 32) // 2], [size[0], 32], title, px, color, "center")]}


# ---- layouts ---------------------------------------------------------------------------------

# Where the chest slots sit (slot 1..5) and the icon that lands in each.
SLOT_XY = {1: (232, 392), 2: (352, 392), 3: (464, 380), 4: (576, 392), 5: (696, 392)}
# The slots shown on each page of the chest's controller 0.
SLOTS_ON = {1: [2], 2: [1, 2], 3: [0, 1, 2], 4: [1, 2], 5: [2]}
# Transition lengths of the chest table: in0 7 s, in1 10.25 s, in2 12.917 s.
OPEN_TIMES = {"in0": 7.0, "in1": 10.25, "in2": 12.917}


def opening(name, length):
    """The chest shakes harder as the opening goes on, the glow swells, and the coin counter pops
    when the last icon lands (the transition ends with it)."""
    items = [{"type": "alpha", "time": 0, "target": "glow",
              "tween": {"duration": length - 0.5, "ease": "QuadIn", "from": 0, "to": 1}},
             {"type": "scale", "time": 0, "target": "glow",
              "tween": {"duration": length - 0.5, "ease": "QuadIn", "from": [0.6, 0.6], "to": [1.6, 1.6]}}]
    t = 0.5
    while t < length - 1.0:
        items.append({"type": "shake", "time": round(t, 3), "target": "cc_boxOpenAnim", "duration": 0.3,
                      "value": {"amplitude": round(2 + 6 * t / length, 2)}})
        t += 1.0
    items.append({"type": "scale", "time": round(length - 0.3, 3), "target": "coinGroup",
                  "tween": {"duration": 0.3, "ease": "BackOut", "from": [1.3, 1.3], "to": [1, 1]}})
    return {"name": name, "items": items}


def chest_components():
    c = OrderedDict()
    c["LvupButtonGreen"] = button("lv_btn_green", [200, 64], "Open", 26)
    c["LvupButtonBlue"] = button("lv_btn_blue", [200, 64], "", 22)
    c["LvupButtonSkip"] = {"size": [120, 48], "extension": "button", "button": {"mode": "common"},
                           "children": [image("bg", "lv_skip", [0, 0], [120, 48])]}
    c["LvupChestSlot"] = {"size": [96, 96],
                          "controllers": [{"name": "c1", "pages": ["empty", "normal", "gold"]}],
                          "children": [image("empty", "lv_slot_empty", [0, 0], [96, 96], gears=[show_on(0)]),
                                       image("normal", "lv_slot_normal", [0, 0], [96, 96], gears=[show_on(1)]),
                                       image("gold", "lv_slot_gold", [0, 0], [96, 96], gears=[show_on(2)])]}
    ch = [image("plate", "lv_plate", [192, 24], [640, 528]),
          image("banner", "lv_banner", [352, 8], [320, 64]),
          text("title", [352, 24], [320, 32], "Treasure chest", 26, "#ffffff", "center"),
          image("glow", "lv_glow", [432, 96], [160, 160], pivot=[0.5, 0.5], alpha=0),
          {"type": "movieclip", "name": "cc_boxIdleAnim", "src": "lv_chest_idle", "xy": [412, 100],
           "size": [200, 160]},
          {"type": "movieclip", "name": "cc_boxOpenAnim", "src": "lv_chest_open", "xy": [412, 100],
           "size": [200, 160], "movieclip": {"playing": False}},
          {"type": "graph", "name": "cc_effectNode", "xy": [462, 130], "size": [100, 100],
           "graph": {"shape": "rect", "lineSize": 0, "fillColor": "#00000000"}},
          {"type": "group", "name": "coinGroup", "xy": [432, 270], "size": [160, 48], "pivot": [0.5, 0.5]},
          image("coin", "lv_coin", [432, 270], [48, 48], group="coinGroup"),
          text("cc_textCoinCount", [484, 278], [108, 34], "0", 28, GOLD, "left", group="coinGroup")]
    for i in range(1, 6):
        x, y = SLOT_XY[i]
        ch.append(comp(f"cc_com{i}", "LvupChestSlot", [x, y], gears=[show_on(*SLOTS_ON[i])]))
    for i in range(1, 6):
        x, y = SLOT_XY[i]
        ch.append(loader(f"icon{i}", [x + 12, y + 12], [72, 72]))
    ch += [comp("cc_skillInfo", "CustomSkillItem2", [362, 318]),
           comp("cc_buttonOpen", "LvupButtonGreen", [412, 448]),
           comp("cc_buttonJump", "LvupButtonSkip", [696, 36]),
           comp("cc_comNativeAd", "NativeAdCell", [8, 228], scale=[0.6, 0.6])]
    c["Panel_baoxiang"] = {"size": [1024, 576],
                           "controllers": [{"name": "c1", "pages": ["one", "three", "five", "closed"],
                                            "selected": 3}],
                           "children": ch,
                           "transitions": [opening(n, t) for n, t in OPEN_TIMES.items()]}
    return c


def lvup_components():
    c = OrderedDict()
    # Three cards in one row; four as two rows of two.
    # The three cards of the usual draw are part of the layout; a fourth comes from the list's pool.
    cards = lst("cc_listSkill", [54, 96], [916, 248], "CustomSkillItem", "flow_h", items=3,
                gears=[{"type": "xy", "controller": "c1", "pages": [0, 1], "values": [[54, 170], [208, 88]]},
                       {"type": "size", "controller": "c1", "pages": [0, 1], "values": [[916, 248], [608, 248]]}])
    ch = [image("plate", "lv_plate", [24, 16], [976, 544]),
          image("banner", "lv_banner", [352, 4], [320, 64]),
          text("title", [352, 20], [320, 32], "Level up!", 28, "#ffffff", "center"),
          cards,
          image("cc_spriteListBg", "lv_list_bg", [54, 352], [916, 110]),
          text("weaponsTitle", [70, 356], [200, 24], "Weapons", 18, GOLD),
          lst("cc_listWeapon", [70, 380], [430, 84], "CustomSKillDetailItem", "row", 6),
          text("itemsTitle", [524, 356], [200, 24], "Items", 18, GOLD),
          lst("cc_listItem", [524, 380], [430, 84], "CustomSKillDetailItem", "row", 6),
          comp("cc_buttonJump", "LvupButtonBlue", [54, 476]),
          text("cc_textJumpCount", [54, 540], [200, 24], "", 18, "#ffffff", "center"),
          comp("cc_buttonRetry", "LvupButtonBlue", [274, 476]),
          text("cc_textRetryCount", [274, 540], [200, 24], "", 18, "#ffffff", "center"),
          comp("cc_buttonGetAll", "WidgetAdBtn", [520, 484]),
          comp("cc_buttonRndAgain", "WidgetAdBtn", [676, 484]),
          comp("cc_buttonSuper", "LvupButtonGreen", [832, 484], scale=[0.7, 0.75])]
    c["Panel_shengji"] = {"size": [1024, 576],
                          "controllers": [{"name": "c1", "pages": ["three", "four"]}],
                          "children": ch}
    return c


def titles(components):
    """Button titles that are not set by code."""
    for name, title in (("cc_buttonJump", "Skip"), ("cc_buttonRetry", "Reroll"), ("cc_buttonGetAll", "Take all"),
                        ("cc_buttonRndAgain", "Reroll"), ("cc_buttonSuper", "Recipes")):
        for ch in components["Panel_shengji"]["children"]:
            if ch["name"] == name:
                ch["override"] = {"title": title}


CLIPS = OrderedDict([
    ("lv_chest_idle", {"interval": 0.4, "frames": [{"image": "lv_chest_0"}, {"image": "lv_chest_1"}]}),
    ("lv_chest_open", {"interval": 0.15, "frames": [{"image": "lv_chest_open_0"}, {"image": "lv_chest_open_1"},
                                                     {"image": "lv_chest_open_2"}]}),
])


def update_package():
    path = os.path.join(FGUI, "main", "main_fui.bytes")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f, object_pairs_hook=OrderedDict)
    if not any(a.get("file") == ATLAS for a in doc.setdefault("atlases", [])):
        doc["atlases"].append({"file": ATLAS})
    imgs = doc.setdefault("images", OrderedDict())
    for k in [k for k, v in imgs.items() if v.get("atlas") == ATLAS]:
        del imgs[k]
    imgs.update(images())
    doc.setdefault("movieclips", OrderedDict()).update(CLIPS)
    comps = doc.setdefault("components", OrderedDict())
    comps.update(chest_components())
    lv = lvup_components()
    titles(lv)
    comps.update(lv)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


# ---- effect templates ------------------------------------------------------------------------

CONTROLLER_KEY = "Assets/Game/res/prefab/BoxEffect.controller"


def controller():
    # The effect turns slowly and its ring pulses; the chest's finish disables it, freezing the pose.
    return {"clips": {"spin": {"length": 2.0, "tracks": [
        {"path": "", "property": "rotation", "keys": [{"t": 0, "v": 0}, {"t": 2.0, "v": 360}]},
        {"path": "ring", "property": "scale", "keys": [{"t": 0, "v": [1, 1]}, {"t": 1.0, "v": [1.4, 1.4]},
                                                      {"t": 2.0, "v": [1, 1]}]}]}},
            "states": [{"name": "spin", "clip": "spin"}]}


def particles(rate, speed, size, color, order):
    return {"type": "ParticleSystem", "props": {
        "duration": 1.0, "loop": True, "playOnAwake": True, "startLifetime": [0.6, 1.2],
        "startSpeed": speed, "startSize": size, "startColor": [color, color], "simulationSpace": "Local",
        "maxParticles": 96, "rateOverTime": rate, "shape": "Circle", "radius": 10,
        "colorOverLifetime": [[0.0, 1.0, 1.0, 1.0, 1.0], [1.0, 1.0, 1.0, 1.0, 0.0]],
        "sizeOverLifetime": [[0.0, 1.0], [1.0, 0.3]], "textureSheet": True, "tilesX": 2, "tilesY": 2,
        "sheetCycles": 1.0, "sheetStartFrame": [0.0, 4.0],
        "sprite": {"asset": "Assets/Game/res/texture/effect/spark_sheet.png", "kind": "Texture"},
        "material": {"name": "Effect-Additive", "tint": [1.0, 1.0, 1.0, 1.0], "blend": "Add"},
        "sortingLayer": 0, "sortingOrder": order}}


def effect(n, oid):
    color = {1: [1.0, 0.9, 0.5, 1.0], 2: [0.6, 0.85, 1.0, 1.0], 3: [1.0, 0.6, 1.0, 1.0]}[n]
    return {"format": "tpl/1", "root": {
        "name": f"BoxEffect{n}", "id": oid, "active": True,
        "t": {"p": [0, 0, 0], "r": [0, 0, 0], "s": [1, 1, 1]},
        "components": [particles(20 + 15 * n, [40.0, 90.0 + 30 * n], [10.0, 22.0], color, 30),
                       {"type": "Animator", "props": {"speed": 1.0,
                                                      "controller": {"asset": CONTROLLER_KEY,
                                                                     "kind": "AnimatorController"}}}],
        "children": [{"name": "ring", "id": oid + 1, "active": True,
                      "t": {"p": [0, 0, 0], "r": [0, 0, 0], "s": [1, 1, 1]},
                      "components": [particles(10 * n, [10.0, 30.0], [24.0, 40.0], [1.0, 1.0, 0.85, 1.0], 31)],
                      "children": []}]}}


def write_effects():
    write_json(os.path.join(PREFAB, "BoxEffect.controller"), controller())
    for n, oid in ((1, 7810), (2, 7812), (3, 7814)):
        write_json(os.path.join(PREFAB, f"BoxEffect{n}.prefab"), effect(n, oid))


# ---- language rows ---------------------------------------------------------------------------

def write_language():
    rows = OrderedDict()
    lang(rows, "16", "Close", "关闭")
    lang(rows, "19", "Left: {0}", "剩余：{0}")
    write_rows(CFG, {"language_db": rows})


def main():
    render()
    update_package()
    write_effects()
    write_language()


if __name__ == "__main__":
    main()
