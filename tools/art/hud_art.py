#!/usr/bin/env python3
"""Draws the battle HUD's art (stick ring and knob, HUD buttons, bars, plates) as one SVG, renders it
into the atlas "hud0" of the "main" package (assets/Game/fgui/main/main_hud0.png) and writes the
layouts "PanelGame", "CustomJoyStick" and their parts into assets/Game/fgui/main/main_fui.bytes.
Only this tool's own images and components are replaced; every other entry of the package is left as
it is. Widget layouts the HUD hosts that the package does not hold yet get a bare stand-in, which the
widgets' own tool replaces. Running it again is harmless.
Run from anywhere: python3 tools/art/hud_art.py
"""
import json
import os
import subprocess
import tempfile
from collections import OrderedDict
from fgui_nodes import comp, graph, group, image, lst, shows, text

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game", "fgui", "main"))
PKG = os.path.join(MAIN, "main_fui.bytes")
ATLAS = "hud0"
ATLAS_W, ATLAS_H = 512, 512
FONT = "arial_btg"

# name: (x, y, w, h, scale9 or None)
CELLS = OrderedDict([
    ("hud_stickRing", (0, 0, 160, 160, None)),
    ("hud_stickKnob", (168, 0, 80, 80, None)),
    ("hud_btnSetting", (256, 0, 64, 64, None)),
    ("hud_btnAdLvup", (320, 0, 64, 64, None)),
    ("hud_btnAdBox", (384, 0, 64, 64, None)),
    ("hud_btnAdPickup", (448, 0, 64, 64, None)),
    ("hud_btnAdx2", (256, 64, 64, 64, None)),
    ("hud_btnRecycle", (320, 64, 64, 64, None)),
    ("hud_btnQuest", (384, 64, 64, 64, None)),
    ("hud_questArrow", (448, 64, 32, 32, None)),
    ("hud_btnStartImm", (168, 88, 80, 40, [16, 0, 48, 40])),
    ("hud_barFrame", (0, 168, 480, 28, [14, 0, 452, 28])),
    ("hud_bossFill", (0, 200, 470, 20, None)),
    ("hud_expFrame", (0, 224, 400, 20, [10, 0, 380, 20])),
    ("hud_hpFrame", (0, 248, 80, 12, [4, 0, 72, 12])),
    ("hud_plate", (0, 264, 200, 48, [20, 0, 160, 48])),
    ("hud_questBg", (208, 264, 240, 160, [24, 24, 192, 112])),
    ("hud_tipPlate", (0, 320, 200, 48, [24, 0, 152, 48])),
])


def svg():
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{ATLAS_W}" height="{ATLAS_H}" '
             f'viewBox="0 0 {ATLAS_W} {ATLAS_H}">',
             '<defs>'
             '<radialGradient id="knob" cx="0.4" cy="0.35" r="0.7">'
             '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#9fb4d8"/></radialGradient>'
             '<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#d08a1c"/></linearGradient>'
             '<linearGradient id="red" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#ff7a6a"/><stop offset="1" stop-color="#b3221a"/></linearGradient>'
             '<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">'
             '<stop offset="0" stop-color="#2b2f4a" stop-opacity="0.9"/>'
             '<stop offset="1" stop-color="#14172a" stop-opacity="0.9"/></linearGradient>'
             '</defs>']

    def cell(name):
        x, y, w, h, _ = CELLS[name]
        return x, y, w, h

    # Stick ring: a soft translucent disc with a bright rim and four ticks.
    x, y, w, h = cell("hud_stickRing")
    cx, cy = x + w / 2, y + h / 2
    parts.append(f'<circle cx="{cx}" cy="{cy}" r="76" fill="#1b2340" fill-opacity="0.35" '
                 'stroke="#e8f0ff" stroke-opacity="0.85" stroke-width="5"/>')
    parts.append(f'<circle cx="{cx}" cy="{cy}" r="56" fill="none" stroke="#e8f0ff" stroke-opacity="0.3" '
                 'stroke-width="2"/>')
    for dx, dy in ((0, -1), (1, 0), (0, 1), (-1, 0)):
        parts.append(f'<line x1="{cx + dx * 62}" y1="{cy + dy * 62}" x2="{cx + dx * 72}" y2="{cy + dy * 72}" '
                     'stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>')
    # Knob.
    x, y, w, h = cell("hud_stickKnob")
    parts.append(f'<circle cx="{x + 40}" cy="{y + 40}" r="36" fill="url(#knob)" stroke="#44567e" stroke-width="3"/>')

    def round_button(name, fill, glyph):
        bx, by, bw, bh = cell(name)
        parts.append(f'<circle cx="{bx + bw / 2}" cy="{by + bh / 2}" r="{bw / 2 - 3}" fill="{fill}" '
                     'stroke="#3a1d05" stroke-width="3"/>')
        parts.append(f'<g transform="translate({bx},{by})">{glyph}</g>')

    gear = ('<circle cx="32" cy="32" r="12" fill="none" stroke="#ffffff" stroke-width="6"/>'
            + ''.join(f'<rect x="29" y="10" width="6" height="10" fill="#ffffff" transform="rotate({a} 32 32)"/>'
                      for a in range(0, 360, 45)))
    round_button("hud_btnSetting", "url(#plate)", gear)
    play = '<path d="M24 20 L46 32 L24 44 Z" fill="#ffffff"/>'
    round_button("hud_btnAdLvup", "url(#gold)",
                 '<path d="M32 14 L46 32 L38 32 L38 48 L26 48 L26 32 L18 32 Z" fill="#ffffff"/>')
    round_button("hud_btnAdBox", "url(#gold)",
                 '<rect x="18" y="26" width="28" height="20" fill="#8a4b12" stroke="#ffffff" stroke-width="3"/>'
                 '<rect x="16" y="20" width="32" height="8" fill="#c46d1c" stroke="#ffffff" stroke-width="3"/>')
    round_button("hud_btnAdPickup", "url(#gold)",
                 '<path d="M20 18 L20 34 A12 12 0 0 0 44 34 L44 18 L36 18 L36 34 A4 4 0 0 1 28 34 L28 18 Z" '
                 'fill="#d8262c" stroke="#ffffff" stroke-width="2"/>')
    round_button("hud_btnAdx2", "url(#gold)",
                 play + '<path d="M34 20 L52 32 L34 44 Z" fill="#ffffff" fill-opacity="0.8"/>')
    round_button("hud_btnRecycle", "url(#red)",
                 '<path d="M22 22 L42 42 M42 22 L22 42" stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>')
    round_button("hud_btnQuest", "url(#plate)",
                 '<rect x="20" y="16" width="24" height="32" rx="3" fill="#f4e7c4"/>'
                 '<path d="M25 26 H39 M25 32 H39 M25 38 H35" stroke="#6b4a1a" stroke-width="3"/>')
    x, y, w, h = cell("hud_questArrow")
    parts.append(f'<path d="M{x + 8} {y + 6} L{x + 24} {y + 16} L{x + 8} {y + 26} Z" fill="#ffe58a"/>')
    x, y, w, h = cell("hud_btnStartImm")
    parts.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="16" fill="url(#gold)" '
                 'stroke="#3a1d05" stroke-width="3"/>')
    # Bars.
    x, y, w, h = cell("hud_barFrame")
    parts.append(f'<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="12" fill="#1a1020" '
                 'stroke="#f0d7a0" stroke-width="2"/>')
    x, y, w, h = cell("hud_bossFill")
    parts.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="8" fill="url(#red)"/>')
    x, y, w, h = cell("hud_expFrame")
    parts.append(f'<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="8" fill="#101828" '
                 'stroke="#9fd8ff" stroke-width="2"/>')
    x, y, w, h = cell("hud_hpFrame")
    parts.append(f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" rx="3" fill="#200808" '
                 'stroke="#000000" stroke-width="1"/>')
    for name in ("hud_plate", "hud_tipPlate"):
        x, y, w, h = cell(name)
        parts.append(f'<rect x="{x + 1}" y="{y + 1}" width="{w - 2}" height="{h - 2}" rx="20" fill="url(#plate)" '
                     'stroke="#8890c0" stroke-width="2"/>')
    x, y, w, h = cell("hud_questBg")
    parts.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="18" fill="url(#plate)" '
                 'stroke="#c8b070" stroke-width="3"/>')
    parts.append('</svg>')
    return "\n".join(parts)


def render(out_png):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "hud.svg")
        with open(src, "w") as f:
            f.write(svg())
        subprocess.run(["rsvg-convert", "-w", str(ATLAS_W), "-h", str(ATLAS_H), src, "-o", out_png], check=True)


# ---- layouts --------------------------------------------------------------------------------------



def button_comp(img, size):
    return OrderedDict([
        ("size", list(size)), ("extension", "button"), ("button", {"mode": "common"}),
        ("controllers", [{"name": "button", "pages": ["up", "down"]}]),
        ("children", [image("bg", img, (0, 0), size)]),
    ])


def components():
    c = OrderedDict()
    for name, img in (("HudBtnSetting", "hud_btnSetting"), ("HudBtnAdLvup", "hud_btnAdLvup"),
                      ("HudBtnAdBox", "hud_btnAdBox"), ("HudBtnAdPickup", "hud_btnAdPickup"),
                      ("HudBtnAdx2", "hud_btnAdx2"), ("HudBtnRecycle", "hud_btnRecycle"),
                      ("HudBtnQuest", "hud_btnQuest")):
        c[name] = button_comp(img, (64, 64))
    start = button_comp("hud_btnStartImm", (140, 44))
    start["children"][0]["size"] = [140, 44]
    start["children"].append(text("title", (0, 8), (140, 28), "", 22, "#4a2204"))
    c["HudBtnStartImm"] = start
    c["HudHeroBar"] = OrderedDict([
        ("size", [80, 24]), ("pivot", [0.5, 0]), ("anchor", True), ("opaque", False),
        ("children", [
            image("frame", "hud_hpFrame", (0, 0), (80, 12)),
            graph("cc_spriteHp", (2, 2), (76, 8), "#e23a2e"),
            group("cc_groupO2", (0, 13), (80, 10)),
            image("o2Frame", "hud_hpFrame", (0, 13), (80, 10), group="cc_groupO2"),
            graph("cc_spriteO2", (2, 15), (76, 6), "#3aa8ff", group="cc_groupO2"),
        ]),
    ])
    c["HudBossFill"] = OrderedDict([
        ("size", [470, 20]), ("overflow", "hidden"), ("opaque", False),
        ("children", [image("fill", "hud_bossFill", (0, 0), (470, 20))]),
    ])
    c["HudBossBar"] = OrderedDict([
        ("size", [480, 28]), ("opaque", False),
        ("children", [image("frame", "hud_barFrame", (0, 0), (480, 28)),
                      comp("cc_spriteBossHp", "HudBossFill", (5, 4))]),
    ])
    c["HudEnemyCount"] = OrderedDict([
        ("size", [160, 40]), ("pivot", [0.5, 0.5]), ("opaque", False),
        ("children", [image("bg", "hud_plate", (0, 0), (160, 40)),
                      text("cc_textKillEnemyCount", (0, 6), (160, 28), "0/0", 24)]),
    ])
    c["HudAwardExp"] = OrderedDict([
        ("size", [120, 40]), ("pivot", [0.5, 0.5]), ("opaque", False),
        ("children", [image("bg", "hud_plate", (0, 0), (120, 40)),
                      text("cc_textAwardExpCount", (0, 6), (120, 28), "+0", 24, "#ffe58a")]),
    ])
    c["CustomJoyStick"] = OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            graph("cc_touchArea", (0, 0), (1024, 576), "#00000000", visible=False),
            image("cc_spriteBg", "hud_stickRing", (512, 288), (160, 160), pivot=[0.5, 0.5], anchor=True,
                  alpha=0, touchable=False),
            image("cc_spriteCenter", "hud_stickKnob", (512, 288), (80, 80), pivot=[0.5, 0.5], anchor=True,
                  alpha=0, touchable=False),
        ]),
    ])
    td = [1]
    children = [
        comp("cc_joystick", "CustomJoyStick", (0, 0)),
        # Top centre: experience, level, clock, wave text and the tower-defence counters.
        group("cc_topGroup", (262, 0), (500, 160)),
        image("expFrame", "hud_expFrame", (312, 6), (400, 20), group="cc_topGroup"),
        graph("cc_spriteExpBar", (314, 9), (396, 14), "#4fd1ff", group="cc_topGroup"),
        text("cc_textLevel", (714, 0), (80, 30), "Lv.1", 22, "#ffe58a", "left", group="cc_topGroup"),
        text("cc_textGameTime", (412, 30), (200, 36), "00:00", 30, group="cc_topGroup"),
        text("cc_textWaveLevel", (412, 66), (200, 28), "", 22, "#d8d0ff", group="cc_topGroup",
             gears=shows("mode", [2])),
        comp("cc_comEnemyCount", "HudEnemyCount", (512, 50), group="cc_topGroup", gears=shows("mode", td)),
        # Top left: counters and the weapon, item and potion icons.
        group("cc_topLeft", (10, 10), (300, 250)),
        comp("cc_comBarExpOrEnemy", "CustomCounterBar", (10, 10), group="cc_topLeft"),
        comp("cc_comBarCoin", "CustomCounterBar", (10, 56), group="cc_topLeft"),
        comp("cc_comBarItem1", "CustomCounterBar", (150, 10), group="cc_topLeft", gears=shows("mode", td)),
        comp("cc_comBarItem2", "CustomCounterBar", (150, 56), group="cc_topLeft", gears=shows("mode", td)),
        lst("cc_listWeapon", (10, 104), (300, 48), "ui://main/CustomSKillShowItem", group="cc_topLeft"),
        lst("cc_listItem", (10, 156), (300, 48), "ui://main/CustomSKillShowItem", group="cc_topLeft"),
        lst("cc_listWater", (10, 208), (300, 48), "ui://main/CustomSKillShowItem", group="cc_topLeft"),
        # Quest list on the left edge.
        comp("cc_buttonOpenQuest", "HudBtnQuest", (10, 270)),
        group("cc_groupQuest", (10, 340), (260, 170)),
        image("cc_spriteQuestBg", "hud_questBg", (10, 340), (260, 170), group="cc_groupQuest"),
        lst("cc_listQuest", (20, 350), (240, 150), "ui://main/CustomGameQuestItem", "column",
            group="cc_groupQuest"),
        # Top right: the dial.
        group("cc_topRight", (790, 10), (150, 150)),
        comp("cc_comDayNight", "CustomDayNightTime", (800, 10), group="cc_topRight", gears=shows("mode", td)),
        comp("cc_buttonSetting", "HudBtnSetting", (950, 10)),
        # Start the next wave now, and its experience pop-up.
        comp("cc_buttonStartImm", "HudBtnStartImm", (442, 104), gears=shows("mode", td)),
        comp("cc_comAwardExp", "HudAwardExp", (512, 180)),
        text("cc_textNightTip", (262, 210), (500, 40), "", 28, "#ffe58a"),
        comp("cc_bossHpBar", "HudBossBar", (272, 120)),
        comp("cc_heroHpBar", "HudHeroBar", (512, 330)),
        # Bottom right: the advert buttons.
        group("cc_bottomRight", (730, 440), (284, 126)),
        text("cc_textLeftAutoPickupTime", (790, 446), (84, 26), "", 20, "#ffffff", group="cc_bottomRight",
             gears=shows("mode", td)),
        comp("cc_buttonAdAutoPickup", "HudBtnAdPickup", (800, 476), group="cc_bottomRight",
             gears=shows("mode", td)),
        comp("cc_buttonAdx2", "HudBtnAdx2", (730, 476), group="cc_bottomRight"),
        comp("cc_buttonAdBox", "HudBtnAdBox", (870, 476), group="cc_bottomRight", gears=shows("mode", [0, 2])),
        comp("cc_buttonAdLvup", "HudBtnAdLvup", (940, 476), group="cc_bottomRight", gears=shows("mode", [0, 2])),
        # Tower defence: the build buttons and the recycle button.
        group("cc_groupBtnBuild", (300, 480), (424, 90), gears=shows("tower", [1])),
        comp("cc_btnBuildTower1", "CustomBtnBuildTower", (310, 486), group="cc_groupBtnBuild"),
        comp("cc_btnBuildTower2", "CustomBtnBuildTower", (400, 486), group="cc_groupBtnBuild"),
        comp("cc_btnBuildTower3", "CustomBtnBuildTower", (490, 486), group="cc_groupBtnBuild"),
        comp("cc_buttonRecycleTower", "HudBtnRecycle", (600, 490), group="cc_groupBtnBuild"),
        comp("cc_comGameBox", "CustomGameBox", (480, 200)),
        text("cc_debugInfo", (10, 540), (400, 30), "", 18, "#ffffff", "left"),
    ]
    c["PanelGame"] = OrderedDict([
        ("size", [1024, 576]),
        ("controllers", [
            {"name": "mode", "pages": ["normal", "tafang", "pata"]},
            {"name": "tower", "pages": ["wall", "select"]},
            {"name": "quest", "pages": ["open", "closed"]},
            {"name": "i18n", "pages": ["zh", "en"]},
        ]),
        ("children", children),
    ])
    return c


# Widget layouts the HUD hosts; a bare stand-in only while the package has none of its own.
HOSTED = OrderedDict([
    ("CustomCounterBar", (130, 40)),
    ("CustomDayNightTime", (130, 130)),
    ("CustomGameBox", (80, 80)),
    ("CustomBtnBuildTower", (80, 80)),
    ("CustomSKillShowItem", (48, 48)),
    ("CustomGameQuestItem", (230, 48)),
    ("CustomArrowItem", (48, 48)),
])


def main():
    os.makedirs(MAIN, exist_ok=True)
    render(os.path.join(MAIN, f"main_{ATLAS}.png"))
    with open(PKG) as f:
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
    for name, d in components().items():
        comps[name] = d
    for name, size in HOSTED.items():
        if name not in comps:
            comps[name] = OrderedDict([("size", list(size)), ("opaque", False)])
    with open(PKG, "w") as f:
        json.dump(pkg, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
