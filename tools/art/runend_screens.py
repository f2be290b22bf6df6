#!/usr/bin/env python3
"""The end-of-run and pause screens' art and layouts: the confirm dialog, the settings toggle, the
revive offer, the game-over screen with its multiplier bar, the result screen and the pause screen.
Draws one SVG (tools/art/runend0.svg), renders it into the atlas "runend0" of the "main" package and
writes this tool's images and components into assets/Game/fgui/main/main_fui.bytes; every other entry
of the package stays as it is. Also writes the screens' language rows. Running it again is harmless.
Run from anywhere: python3 tools/art/runend_screens.py
"""
import json
import os
import subprocess
import sys
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from cfg_rows import write_rows  # noqa: E402
from fgui_nodes import comp, graph, group, image, loader, lst, shows, text

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MAIN = os.path.join(ROOT, "assets", "Game", "fgui", "main")
PKG = os.path.join(MAIN, "main_fui.bytes")
CFG = os.path.join(ROOT, "assets", "Game", "cfg", "allCfgDb.json")
ATLAS = "runend0"
ATLAS_W, ATLAS_H = 1024, 512
FONT = "arial_btg"

# name: (x, y, w, h, scale9 or None)
CELLS = OrderedDict([
    ("re_plate", (0, 0, 320, 240, [48, 48, 224, 144])),
    ("re_plateRed", (330, 0, 320, 240, [48, 48, 224, 144])),
    ("re_btnGreen", (660, 0, 180, 64, [32, 0, 116, 64])),
    ("re_btnGrey", (660, 70, 180, 64, [32, 0, 116, 64])),
    ("re_btnGold", (660, 140, 180, 64, [32, 0, 116, 64])),
    ("re_btnClose", (850, 0, 56, 56, None)),
    ("re_toggleOn", (850, 70, 120, 56, None)),
    ("re_toggleOff", (850, 130, 120, 56, None)),
    ("re_adIcon", (912, 0, 48, 48, None)),
    ("re_barFrame", (0, 250, 480, 40, [20, 0, 440, 40])),
    ("re_barFill", (0, 296, 472, 32, None)),
    ("re_cell", (490, 250, 240, 56, [24, 0, 192, 56])),
    ("re_heart", (740, 250, 96, 96, None)),
    ("re_skull", (850, 250, 96, 96, None)),
    ("re_ribbon", (0, 340, 400, 64, [60, 0, 280, 64])),
    ("re_pauseIcon", (410, 340, 64, 64, None)),
    ("re_tick", (490, 312, 12, 32, None)),
])


def svg():
    p = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{ATLAS_W}" height="{ATLAS_H}" '
         f'viewBox="0 0 {ATLAS_W} {ATLAS_H}">',
         '<defs>'
         '<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#3a2a6e"/><stop offset="1" stop-color="#1d1440"/></linearGradient>'
         '<linearGradient id="plateRed" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#6e2a3a"/><stop offset="1" stop-color="#2a0e18"/></linearGradient>'
         '<linearGradient id="green" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#8ee06a"/><stop offset="1" stop-color="#3f9a2c"/></linearGradient>'
         '<linearGradient id="grey" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#b4aacb"/><stop offset="1" stop-color="#6d6388"/></linearGradient>'
         '<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#e08a1c"/></linearGradient>'
         '<linearGradient id="fill" x1="0" y1="0" x2="1" y2="0">'
         '<stop offset="0" stop-color="#ffe066"/><stop offset="0.6" stop-color="#ff9a2e"/>'
         '<stop offset="1" stop-color="#ff3b3b"/></linearGradient>'
         '<radialGradient id="heart" cx="0.4" cy="0.35" r="0.7">'
         '<stop offset="0" stop-color="#ff9aa8"/><stop offset="1" stop-color="#d0203a"/></radialGradient>'
         '</defs>']

    def c(name):
        x, y, w, h, _ = CELLS[name]
        return x, y, w, h

    for name, fill, rim in (("re_plate", "url(#plate)", "#ffcc55"), ("re_plateRed", "url(#plateRed)", "#ff8a6a")):
        x, y, w, h = c(name)
        p.append(f'<rect x="{x + 4}" y="{y + 4}" width="{w - 8}" height="{h - 8}" rx="30" fill="{fill}" '
                 f'stroke="{rim}" stroke-width="7"/>')
        p.append(f'<rect x="{x + 16}" y="{y + 16}" width="{w - 32}" height="{h - 32}" rx="20" fill="none" '
                 f'stroke="{rim}" stroke-opacity="0.35" stroke-width="2"/>')
    for name, fill, rim in (("re_btnGreen", "url(#green)", "#1f4d16"), ("re_btnGrey", "url(#grey)", "#3b3452"),
                            ("re_btnGold", "url(#gold)", "#7a4210")):
        x, y, w, h = c(name)
        p.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="28" fill="{fill}" '
                 f'stroke="{rim}" stroke-width="3"/>')
        p.append(f'<rect x="{x + 14}" y="{y + 8}" width="{w - 28}" height="12" rx="6" fill="#ffffff" '
                 'fill-opacity="0.25"/>')
    x, y, w, h = c("re_btnClose")
    p.append(f'<circle cx="{x + 28}" cy="{y + 28}" r="25" fill="#c0392b" stroke="#ffffff" stroke-width="4"/>')
    p.append(f'<path d="M{x + 18} {y + 18} L{x + 38} {y + 38} M{x + 38} {y + 18} L{x + 18} {y + 38}" '
             'stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>')
    for name, fill, knob in (("re_toggleOn", "#4cc23a", 92), ("re_toggleOff", "#6d6388", 28)):
        x, y, w, h = c(name)
        p.append(f'<rect x="{x + 3}" y="{y + 3}" width="{w - 6}" height="{h - 6}" rx="25" fill="{fill}" '
                 'stroke="#1a1030" stroke-width="3"/>')
        p.append(f'<circle cx="{x + knob}" cy="{y + 28}" r="20" fill="#ffffff" stroke="#1a1030" stroke-width="2"/>')
        mark = (f'<path d="M{x + 22} {y + 29} L{x + 32} {y + 38} L{x + 50} {y + 18}" stroke="#ffffff" '
                'stroke-width="5" fill="none" stroke-linecap="round"/>') if name == "re_toggleOn" else (
                f'<path d="M{x + 74} {y + 18} L{x + 96} {y + 38} M{x + 96} {y + 18} L{x + 74} {y + 38}" '
                'stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>')
        p.append(mark)
    x, y, w, h = c("re_adIcon")
    p.append(f'<rect x="{x + 4}" y="{y + 8}" width="40" height="32" rx="6" fill="#2b2050" stroke="#ffffff" stroke-width="3"/>')
    p.append(f'<path d="M{x + 18} {y + 15} L{x + 34} {y + 24} L{x + 18} {y + 33} Z" fill="#e08a1c"/>')
    x, y, w, h = c("re_barFrame")
    p.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="16" fill="#140a20" '
             'stroke="#ffd36b" stroke-width="4"/>')
    x, y, w, h = c("re_barFill")
    p.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="12" fill="url(#fill)"/>')
    p.append(f'<rect x="{x + 6}" y="{y + 4}" width="{w - 12}" height="8" rx="4" fill="#ffffff" fill-opacity="0.35"/>')
    x, y, w, h = c("re_cell")
    p.append(f'<rect x="{x + 2}" y="{y + 2}" width="{w - 4}" height="{h - 4}" rx="14" fill="#2b2050" '
             'stroke="#9f8fe0" stroke-width="3"/>')
    x, y, w, h = c("re_heart")
    p.append(f'<path transform="translate({x} {y})" d="M48 86 C18 64 6 46 6 30 C6 16 17 8 29 8 C38 8 45 13 48 20 '
             'C51 13 58 8 67 8 C79 8 90 16 90 30 C90 46 78 64 48 86 Z" fill="url(#heart)" stroke="#ffffff" '
             'stroke-width="4"/>')
    p.append(f'<path transform="translate({x} {y})" d="M48 30 L48 62 M32 46 L64 46" stroke="#ffffff" '
             'stroke-width="8" stroke-linecap="round"/>')
    x, y, w, h = c("re_skull")
    p.append(f'<g transform="translate({x} {y})"><path d="M48 8 C24 8 10 24 10 44 C10 58 18 66 26 70 L26 86 '
             'L70 86 L70 70 C78 66 86 58 86 44 C86 24 72 8 48 8 Z" fill="#efe6d8" stroke="#3a2a2a" stroke-width="4"/>'
             '<circle cx="34" cy="46" r="10" fill="#3a2a2a"/><circle cx="62" cy="46" r="10" fill="#3a2a2a"/>'
             '<path d="M44 64 L48 56 L52 64 Z" fill="#3a2a2a"/>'
             '<path d="M38 86 L38 76 M48 86 L48 76 M58 86 L58 76" stroke="#3a2a2a" stroke-width="3"/></g>')
    x, y, w, h = c("re_ribbon")
    p.append(f'<path d="M{x + 2} {y + 10} L{x + 60} {y + 10} L{x + 60} {y + 58} L{x + 2} {y + 58} L{x + 22} {y + 34} Z" '
             'fill="#a0241c"/>')
    p.append(f'<path d="M{x + 398} {y + 10} L{x + 340} {y + 10} L{x + 340} {y + 58} L{x + 398} {y + 58} '
             f'L{x + 378} {y + 34} Z" fill="#a0241c"/>')
    p.append(f'<rect x="{x + 40}" y="{y + 2}" width="{w - 80}" height="52" rx="8" fill="#e0443a" '
             'stroke="#ffd36b" stroke-width="3"/>')
    x, y, w, h = c("re_pauseIcon")
    p.append(f'<circle cx="{x + 32}" cy="{y + 32}" r="29" fill="url(#plate)" stroke="#ffcc55" stroke-width="4"/>')
    p.append(f'<rect x="{x + 20}" y="{y + 18}" width="9" height="28" rx="2" fill="#ffffff"/>')
    p.append(f'<rect x="{x + 35}" y="{y + 18}" width="9" height="28" rx="2" fill="#ffffff"/>')
    x, y, w, h = c("re_tick")
    p.append(f'<rect x="{x + 3}" y="{y}" width="6" height="{h}" rx="3" fill="#ffffff" fill-opacity="0.8"/>')
    p.append('</svg>')
    return "\n".join(p)


def render():
    src = os.path.join(HERE, "runend0.svg")
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg())
        f.write("\n")
    subprocess.run(["rsvg-convert", "-w", str(ATLAS_W), "-h", str(ATLAS_H), src, "-o",
                    os.path.join(MAIN, f"main_{ATLAS}.png")], check=True)


# ---- layout helpers -------------------------------------------------------------------------------


def button(size, children, mode="common"):
    return OrderedDict([
        ("size", list(size)), ("extension", "button"), ("button", OrderedDict([("mode", mode)])),
        ("controllers", [OrderedDict([("name", "button"), ("pages", ["up", "down"])])]),
        ("children", children),
    ])


def titled(img, size, title, color="#ffffff", icon=None):
    w, h = size
    kids = [image("bg", img, (0, 0), size)]
    left = 0
    if icon:
        kids.append(image("ad", icon, (14, (h - 48) // 2), (48, 48)))
        left = 50
    kids.append(text("title", (left, (h - 34) // 2), (w - left, 34), title, 26, color))
    return button(size, kids)


def screen(children, controllers=None):
    d = OrderedDict([("size", [1024, 576])])
    if controllers:
        d["controllers"] = controllers
    d["children"] = children
    return d


# ---- components -----------------------------------------------------------------------------------

# Multiplier steps of the game-over bar: fill f gives step floor(f * 4).
BAR_X, BAR_W = 276, 472


def components():
    c = OrderedDict()
    c["RunEndBtnYes"] = titled("re_btnGreen", (200, 64), "Yes")
    c["RunEndBtnNo"] = titled("re_btnGrey", (200, 64), "No")
    c["RunEndBtnOk"] = titled("re_btnGreen", (200, 64), "OK")
    c["RunEndBtnContinue"] = titled("re_btnGreen", (220, 64), "Continue")
    c["RunEndBtnLeave"] = titled("re_btnGrey", (220, 64), "Leave")
    c["RunEndBtnNext"] = titled("re_btnGrey", (200, 56), "No thanks")
    c["RunEndBtnRevive"] = titled("re_btnGreen", (240, 64), "Revive")
    c["RunEndBtnReviveAd"] = titled("re_btnGold", (240, 64), "Revive", "#4a2204", "re_adIcon")
    c["RunEndBtnClose"] = button((56, 56), [image("bg", "re_btnClose", (0, 0), (56, 56))])
    ad_coin = titled("re_btnGold", (260, 76), "", "#4a2204", "re_adIcon")
    ad_coin["children"][0]["size"] = [260, 76]
    ad_coin["children"][2] = text("title", (50, 4), (210, 36), "", 28, "#4a2204")
    ad_coin["children"].append(text("count", (50, 40), (210, 30), "", 22, "#7a1e00"))
    c["RunEndBtnAdCoin"] = ad_coin
    c["RunEndInfoCell"] = titled("re_cell", (250, 52), "", "#ffffff")

    # A check button: the up page is "off", the down (selected) page is "on".
    c["CustomSettingToggle"] = button((120, 56), [
        image("off", "re_toggleOff", (0, 0), (120, 56), gears=shows("button", [0])),
        image("on", "re_toggleOn", (0, 0), (120, 56), gears=shows("button", [1])),
    ], mode="check")

    c["PanelDialog"] = screen([
        image("bg", "re_plate", (232, 118), (560, 340)),
        text("cc_text_title", (262, 138), (500, 48), "Notice", 32, "#ffe58a"),
        text("cc_text_desc", (272, 198), (480, 150), "", 26),
        comp("cc_button_no", "RunEndBtnNo", (282, 372)),
        comp("cc_button_yes", "RunEndBtnYes", (542, 372)),
        comp("cc_button_close", "RunEndBtnClose", (750, 104)),
    ])

    c["Panel_fuhuo"] = screen([
        image("bg", "re_plate", (292, 98), (440, 380)),
        image("ribbon", "re_ribbon", (312, 84), (400, 64)),
        text("title", (352, 92), (320, 44), "Revive?", 32),
        image("heart", "re_heart", (464, 166), (96, 96)),
        text("desc", (312, 272), (400, 40), "Come back and fight on", 24, "#d8d0ff"),
        comp("cc_buttonRevieve", "RunEndBtnRevive", (392, 336)),
        comp("cc_buttonRevieveAd", "RunEndBtnReviveAd", (392, 336)),
        comp("cc_buttonClose", "RunEndBtnClose", (702, 86)),
    ])

    marks = []
    for i in range(4):
        x0 = BAR_X + BAR_W * i // 4
        marks.append(text(f"mark{i}", (x0, 282), (BAR_W // 4, 28), f"x{i + 2}", 20, "#ffe58a",
                          group="cc_groupAdCoin"))
        if i:
            marks.append(image(f"tick{i}", "re_tick", (x0 - 6, 244), (12, 32), group="cc_groupAdCoin"))
    c["Panel_gameover"] = screen([
        image("bg", "re_plateRed", (232, 70), (560, 436)),
        image("skull", "re_skull", (464, 36), (96, 96)),
        text("title", (252, 128), (520, 48), "Game Over", 38),
        text("cc_textDay", (252, 172), (520, 32), "", 24, "#d8d0ff"),
        text("cc_textAwardCoin", (252, 204), (520, 32), "", 26, "#ffe58a"),
        group("cc_groupAdCoin", (272, 238), (480, 160)),
        image("barFrame", "re_barFrame", (272, 240), (480, 40), group="cc_groupAdCoin"),
        image("cc_spriteAdCoinBar", "re_barFill", (BAR_X, 244), (BAR_W, 32), group="cc_groupAdCoin",
              image=OrderedDict([("fillMethod", "horizontal"), ("fillAmount", 0)])),
    ] + marks + [
        comp("cc_buttonAdCoin", "RunEndBtnAdCoin", (382, 316), group="cc_groupAdCoin"),
        comp("cc_buttonClose", "RunEndBtnNext", (412, 430)),
    ])

    c["Panel_jieguo"] = screen([
        image("bg", "re_plate", (132, 30), (760, 516)),
        image("ribbon", "re_ribbon", (312, 18), (400, 64)),
        text("cc_textTitle", (352, 26), (320, 44), "Result", 32),
        image("roleBg", "re_plate", (162, 92), (150, 150)),
        loader("cc_spriteRole", (177, 100), (120, 120)),
        text("cc_textRoleName", (152, 244), (170, 30), "", 22, "#ffe58a"),
        text("cc_textMapName", (152, 274), (170, 28), "", 20, "#d8d0ff"),
        lst("cc_listInfo", (342, 96), (508, 112), "ui://main/RunEndInfoCell", "flow_h"),
        lst("cc_listSkill", (342, 216), (520, 248), "ui://main/CustomWeaponInfoItem", "column"),
        comp("cc_buttonOk", "RunEndBtnOk", (412, 474)),
    ])

    rows = [("labelSound", "cc_buttonSound", "Sound"), ("labelMusic", "cc_buttonMusic", "Music"),
            ("labelEffect", "cc_buttonEffect", "Effects"), ("labelJoystick", "cc_buttonJoystick", "Joystick"),
            ("labelDamageNumber", "cc_buttonDamageNumber", "Damage numbers"),
            ("labelVideoRecord", "cc_buttonVideoRecord", "Recording")]
    toggles = []
    for i, (label, node, title) in enumerate(rows):
        y = 100 + i * 58
        toggles.append(text(label, (150, y + 12), (200, 32), title, 22, "#ffffff", "left"))
        toggles.append(comp(node, "CustomSettingToggle", (350, y)))
    c["Panel_zanting"] = screen([
        image("bg", "re_plate", (112, 30), (800, 516)),
        image("icon", "re_pauseIcon", (132, 24), (64, 64)),
        text("title", (312, 40), (400, 44), "Paused", 34, "#ffe58a"),
    ] + toggles + [
        text("labelWeapon", (500, 102), (400, 30), "Weapons", 22, "#d8d0ff", "left"),
        lst("cc_listWeapon", (500, 134), (404, 84), "ui://main/CustomSKillDetailItem"),
        text("labelItem", (500, 232), (400, 30), "Items", 22, "#d8d0ff", "left", gears=shows("items", [1])),
        lst("cc_listItem", (500, 264), (404, 84), "ui://main/CustomSKillDetailItem"),
        comp("cc_buttonBack", "RunEndBtnLeave", (292, 462)),
        comp("cc_buttonContinue", "RunEndBtnContinue", (532, 462)),
        # The hidden tap area: nothing drawn, still touchable.
        loader("cc_debugNode", (832, 462), (80, 80)),
    ], controllers=[OrderedDict([("name", "items"), ("pages", ["none", "some"])])])
    return c


# ---- language -------------------------------------------------------------------------------------

LANGUAGE = OrderedDict([
    ("1", ("Day {0}", "第{0}天")),
    ("2", ("Time {0}", "时间 {0}")),
    ("3", ("Coins {0}", "金币 {0}")),
    ("4", ("Days {0}", "天数 {0}")),
    ("5", ("Level {0}", "等级 {0}")),
    ("6", ("Kills {0}", "击杀 {0}")),
    ("50", ("Coins x", "金币 x")),
    ("1005", ("Floor {0}", "层数 {0}")),
    ("1107", ("Leave this run? It ends as lost.", "确定退出本局吗？本局将判定失败。")),
])


def main():
    os.makedirs(MAIN, exist_ok=True)
    render()
    with open(PKG, encoding="utf-8") as f:
        pkg = json.load(f, object_pairs_hook=OrderedDict)
    atlases = pkg.setdefault("atlases", [])
    if not any(a.get("file") == ATLAS for a in atlases):
        atlases.append(OrderedDict([("file", ATLAS)]))
    images = pkg.setdefault("images", OrderedDict())
    for k in [k for k, v in images.items() if v.get("atlas") == ATLAS]:
        del images[k]
    for name, (x, y, w, h, s9) in CELLS.items():
        d = OrderedDict([("atlas", ATLAS), ("rect", [x, y, w, h])])
        if s9:
            d["scale9"] = s9
        images[name] = d
    comps = pkg.setdefault("components", OrderedDict())
    for name, d in components().items():
        comps[name] = d
    with open(PKG, "w", encoding="utf-8") as f:
        json.dump(pkg, f, indent=1, ensure_ascii=False)
        f.write("\n")
    write_rows(CFG, {"language_db": OrderedDict(
        (k, OrderedDict(id=k, chinese=zh, english=en)) for k, (en, zh) in LANGUAGE.items())})


if __name__ == "__main__":
    main()
