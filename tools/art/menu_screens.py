#!/usr/bin/env python3
"""The main menu's art and layouts: the menu background, both edition logos, the mode buttons, the
meta and channel icons, the online-reward block, the coin bar and the settings plates.

Writes the atlases "menu0" (icons, buttons, plates), "menu1" (logos) and "menu2" (background) and the
layouts of the menu, the settings and notice screens, the coin bar and the minor system screens into
the "main" package; the packages "PanelSetting" (the title screen's settings) and "turntable" as
whole files; and the language rows these screens use into the shipped configuration. Only this
tool's own images, components and rows are replaced; every other entry is left as it is. Widget
layouts the screens host that the package does not hold yet get a bare stand-in, which their own
tool replaces. Running it again is harmless.
Run from anywhere: python3 tools/art/menu_screens.py
"""
import json
import os
import subprocess
import sys
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FGUI = os.path.join(ROOT, "assets", "Game", "fgui")
CFG = os.path.join(ROOT, "assets", "Game", "cfg", "allCfgDb.json")
FONT = "arial_btg"
sys.path.insert(0, HERE)
import cfg_rows  # noqa: E402
from fgui_nodes import comp, group, render, shows

# ---- texts -------------------------------------------------------------------------------------

# Every text the layouts show and the ids the code reads: id -> (english, chinese).
TEXTS = OrderedDict([
    ("541", ("Coin bonus: {0}", "金币加成：{0}")),
    ("542", ("Move speed: {0}", "移速加成：{0}")),
    ("543", ("Monster health: {0}", "怪物血量：{0}")),
    ("menu_normal", ("Adventure", "冒险模式")),
    ("menu_tafang", ("Defence", "塔防模式")),
    ("menu_pata", ("Climb", "爬塔挑战")),
    ("menu_floor", ("Floor", "层数")),
    ("menu_up", ("Upgrade", "强化")),
    ("menu_ach", ("Trophies", "成就")),
    ("menu_quest", ("Quests", "任务")),
    ("menu_signin", ("Sign in", "签到")),
    ("menu_shop", ("Store", "商店")),
    ("menu_notice", ("Notice", "公告")),
    ("menu_collect", ("Saved", "收藏")),
    ("menu_desk", ("Desktop", "桌面")),
    ("menu_share", ("Share", "分享")),
    ("menu_privacy", ("Privacy", "隐私")),
    ("menu_leisure", ("More", "更多")),
    ("menu_cdkey", ("Gift code", "礼包码")),
    ("menu_agetip", ("Age 12+", "适龄提示")),
    ("menu_online", ("Online reward", "在线奖励")),
    ("set_title", ("Settings", "设置")),
    ("set_sound", ("Sound", "音效")),
    ("set_music", ("Music", "音乐")),
    ("set_effect", ("Effects", "特效")),
    ("set_joystick", ("Joystick", "摇杆")),
    ("set_damage", ("Damage numbers", "伤害数字")),
    ("set_record", ("Recording", "录屏")),
    ("set_advance", ("Advanced settings", "高级设置")),
    ("notice_title", ("Notice", "公告")),
    ("itemget_title", ("Item found", "获得道具")),
    ("itemget_ad", ("Get more", "领取更多")),
    ("itemget_giveup", ("No, thanks", "放弃")),
    ("nogold_title", ("Not enough gold", "金币不足")),
    ("nogold_receive", ("Get gold", "领取金币")),
    ("turn_title", ("Lucky wheel", "幸运转盘")),
    ("turn_draw", ("Spin", "抽奖")),
])


def en(key):
    return TEXTS[key][0]


def zh(key):
    return TEXTS[key][1]


# ---- art ---------------------------------------------------------------------------------------

GRAD = (
    '<linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#d08a1c"/></linearGradient>'
    '<linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#2f2a5c"/><stop offset="1" stop-color="#17143a"/></linearGradient>'
    '<linearGradient id="blue" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#6fc3ff"/><stop offset="1" stop-color="#2a5fc7"/></linearGradient>'
    '<linearGradient id="green" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#8ee06a"/><stop offset="1" stop-color="#2f8a2a"/></linearGradient>'
    '<linearGradient id="purple" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#d59bff"/><stop offset="1" stop-color="#6a2fb0"/></linearGradient>'
    '<linearGradient id="grey" x1="0" y1="0" x2="0" y2="1">'
    '<stop offset="0" stop-color="#b4aacb"/><stop offset="1" stop-color="#5d557a"/></linearGradient>'
)

# The icon atlas "menu0" (1024 x 512). name: (x, y, w, h, scale9 or None)
CELLS = OrderedDict()
ICONS = ["up", "ach", "quest", "signin", "shop", "notice", "collect", "setting",
         "desk", "share", "privacy", "leisure", "cdkey", "agetip", "gift", "back"]
for i, n in enumerate(ICONS):
    CELLS["menu_ic_" + n] = (i % 8 * 72, i // 8 * 72, 64, 64, None)
CELLS["menu_onlineRing"] = (576, 0, 96, 96, None)
CELLS["menu_onlineRingBg"] = (680, 0, 96, 96, None)
CELLS["menu_modeNormal"] = (0, 152, 240, 84, [40, 0, 160, 84])
CELLS["menu_modeTaFang"] = (248, 152, 240, 84, [40, 0, 160, 84])
CELLS["menu_modePaTa"] = (496, 152, 240, 84, [40, 0, 160, 84])
CELLS["menu_badge"] = (744, 152, 48, 48, None)
CELLS["menu_coinPlate"] = (0, 244, 180, 44, [22, 0, 136, 44])
CELLS["menu_plate"] = (192, 244, 160, 160, [40, 40, 80, 80])
CELLS["menu_plateInner"] = (360, 244, 96, 96, [24, 24, 48, 48])
CELLS["menu_toggleOn"] = (464, 244, 112, 48, None)
CELLS["menu_toggleOff"] = (464, 300, 112, 48, None)
CELLS["menu_btnYes"] = (584, 244, 180, 60, [30, 0, 120, 60])
CELLS["menu_btnNo"] = (584, 312, 180, 60, [30, 0, 120, 60])
CELLS["menu_wheel"] = (776, 0, 240, 240, None)
CELLS["menu_pointer"] = (800, 244, 48, 64, None)
CELLS["menu_onlineTip"] = (856, 244, 96, 32, [16, 0, 64, 32])

ICON_COLOURS = {"up": "#f0a23a", "ach": "#e6c229", "quest": "#4fb3ff", "signin": "#ff7a6a",
                "shop": "#8ee06a", "notice": "#ff9f43", "collect": "#c08cff", "setting": "#9fb4d8",
                "desk": "#4fd1c5", "share": "#5b8cff", "privacy": "#7a8ca8", "leisure": "#ff6fb1",
                "cdkey": "#ffd24a", "agetip": "#55c46a", "gift": "#ff5a5a", "back": "#d04040"}


def glyph(name, cx, cy):
    w = 'fill="#ffffff"'
    s = 'stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round" fill="none"'
    g = {
        "up": f'<path d="M{cx} {cy-16} L{cx+14} {cy} L{cx+6} {cy} L{cx+6} {cy+16} L{cx-6} {cy+16} '
              f'L{cx-6} {cy} L{cx-14} {cy} Z" {w}/>',
        "ach": f'<path d="M{cx-12} {cy-16} H{cx+12} V{cy-4} A12 12 0 0 1 {cx-12} {cy-4} Z" {w}/>'
               f'<rect x="{cx-3}" y="{cy+6}" width="6" height="6" {w}/>'
               f'<rect x="{cx-10}" y="{cy+12}" width="20" height="5" rx="2" {w}/>',
        "quest": f'<rect x="{cx-13}" y="{cy-16}" width="26" height="32" rx="4" {w}/>'
                 + "".join(f'<rect x="{cx-8}" y="{cy-10+k*8}" width="16" height="3" fill="#4fb3ff"/>'
                           for k in range(3)),
        "signin": f'<rect x="{cx-15}" y="{cy-12}" width="30" height="28" rx="4" {w}/>'
                  f'<rect x="{cx-15}" y="{cy-12}" width="30" height="8" fill="#b3221a"/>'
                  f'<path d="M{cx-7} {cy+4} L{cx-2} {cy+9} L{cx+8} {cy-2}" stroke="#ff7a6a" stroke-width="4" '
                  f'fill="none" stroke-linecap="round"/>',
        "shop": f'<path d="M{cx-14} {cy-6} H{cx+14} L{cx+11} {cy+16} H{cx-11} Z" {w}/>'
                f'<path d="M{cx-7} {cy-6} V{cy-10} A7 7 0 0 1 {cx+7} {cy-10} V{cy-6}" {s}/>',
        "notice": f'<path d="M{cx-14} {cy-6} H{cx-4} L{cx+12} {cy-16} V{cy+16} L{cx-4} {cy+6} H{cx-14} Z" {w}/>',
        "collect": f'<path d="M{cx} {cy-17} L{cx+5} {cy-5} L{cx+17} {cy-5} L{cx+7} {cy+3} L{cx+11} {cy+16} '
                   f'L{cx} {cy+8} L{cx-11} {cy+16} L{cx-7} {cy+3} L{cx-17} {cy-5} L{cx-5} {cy-5} Z" {w}/>',
        "setting": f'<circle cx="{cx}" cy="{cy}" r="11" stroke="#ffffff" stroke-width="7" fill="none"/>'
                   + "".join(f'<rect x="{cx-3}" y="{cy-19}" width="6" height="8" {w} '
                             f'transform="rotate({k*45} {cx} {cy})"/>' for k in range(8)),
        "desk": f'<rect x="{cx-16}" y="{cy-13}" width="32" height="22" rx="3" {s}/>'
                f'<path d="M{cx} {cy-8} V{cy+4} M{cx-6} {cy-2} H{cx+6} M{cx-8} {cy+16} H{cx+8}" {s}/>',
        "share": f'<circle cx="{cx+10}" cy="{cy-10}" r="5" {w}/><circle cx="{cx+10}" cy="{cy+10}" r="5" {w}/>'
                 f'<circle cx="{cx-10}" cy="{cy}" r="5" {w}/>'
                 f'<path d="M{cx+10} {cy-10} L{cx-10} {cy} L{cx+10} {cy+10}" stroke="#ffffff" stroke-width="3" fill="none"/>',
        "privacy": f'<path d="M{cx} {cy-17} L{cx+14} {cy-11} V{cy} C{cx+14} {cy+9} {cx+6} {cy+14} {cx} {cy+17} '
                   f'C{cx-6} {cy+14} {cx-14} {cy+9} {cx-14} {cy} V{cy-11} Z" {w}/>',
        "leisure": f'<rect x="{cx-17}" y="{cy-9}" width="34" height="20" rx="10" {w}/>'
                   f'<circle cx="{cx+8}" cy="{cy+1}" r="3" fill="#ff6fb1"/>'
                   f'<path d="M{cx-10} {cy+1} H{cx-2} M{cx-6} {cy-3} V{cy+5}" stroke="#ff6fb1" stroke-width="3"/>',
        "cdkey": f'<circle cx="{cx-7}" cy="{cy}" r="8" stroke="#ffffff" stroke-width="5" fill="none"/>'
                 f'<path d="M{cx+1} {cy} H{cx+16} M{cx+12} {cy} V{cy+7} M{cx+7} {cy} V{cy+5}" {s}/>',
        "agetip": f'<text x="{cx}" y="{cy+8}" font-family="DejaVu Sans" font-weight="bold" font-size="20" '
                  f'text-anchor="middle" fill="#ffffff">12+</text>',
        "gift": f'<rect x="{cx-14}" y="{cy-6}" width="28" height="22" {w}/>'
                f'<rect x="{cx-16}" y="{cy-12}" width="32" height="8" {w}/>'
                f'<rect x="{cx-3}" y="{cy-12}" width="6" height="28" fill="#ff5a5a"/>',
        "back": f'<path d="M{cx-10} {cy-10} L{cx+10} {cy+10} M{cx+10} {cy-10} L{cx-10} {cy+10}" '
                f'stroke="#ffffff" stroke-width="7" stroke-linecap="round"/>',
    }
    return g[name]


def icons_svg():
    p = [f'<svg xmlns="http://www.w3.org/2000/svg" width="1024" height="512" viewBox="0 0 1024 512">',
         f'<defs>{GRAD}</defs>']
    for n in ICONS:
        x, y, w, h, _ = CELLS["menu_ic_" + n]
        cx, cy = x + 32, y + 32
        p.append(f'<circle cx="{cx}" cy="{cy}" r="30" fill="{ICON_COLOURS[n]}" stroke="#1b1440" stroke-width="3"/>')
        p.append(f'<circle cx="{cx}" cy="{cy-6}" r="22" fill="#ffffff" fill-opacity="0.15"/>')
        p.append(glyph(n, cx, cy))
    # Online ring: the fill and its dark track.
    x, y, _, _, _ = CELLS["menu_onlineRing"]
    p.append(f'<circle cx="{x+48}" cy="{y+48}" r="40" fill="none" stroke="#ffd24a" stroke-width="12"/>')
    x, y, _, _, _ = CELLS["menu_onlineRingBg"]
    p.append(f'<circle cx="{x+48}" cy="{y+48}" r="40" fill="none" stroke="#0c0a24" stroke-opacity="0.7" '
             'stroke-width="14"/>')
    for name, grad, mark in (("menu_modeNormal", "blue", "sword"), ("menu_modeTaFang", "green", "tower"),
                             ("menu_modePaTa", "purple", "stairs")):
        x, y, w, h, _ = CELLS[name]
        p.append(f'<rect x="{x+2}" y="{y+2}" width="{w-4}" height="{h-4}" rx="30" fill="url(#{grad})" '
                 'stroke="#1b1440" stroke-width="4"/>')
        p.append(f'<rect x="{x+14}" y="{y+8}" width="{w-28}" height="20" rx="10" fill="#ffffff" fill-opacity="0.25"/>')
        mx, my = x + 40, y + 42
        if mark == "sword":
            p.append(f'<path d="M{mx-10} {my+14} L{mx+12} {my-14} L{mx+16} {my-18} L{mx+14} {my-10} L{mx-8} {my+16} Z '
                     f'M{mx-14} {my+6} L{mx-4} {my+16}" stroke="#ffffff" stroke-width="4" fill="#ffffff"/>')
        elif mark == "tower":
            p.append(f'<path d="M{mx-12} {my+16} V{my-8} H{mx-8} V{my-14} H{mx-3} V{my-8} H{mx+3} V{my-14} H{mx+8} '
                     f'V{my-8} H{mx+12} V{my+16} Z" fill="#ffffff"/>')
        else:
            p.append(f'<path d="M{mx-14} {my+16} V{my+6} H{mx-5} V{my-4} H{mx+4} V{my-14} H{mx+14} V{my+16} Z" '
                     'fill="#ffffff"/>')
    x, y, _, _, _ = CELLS["menu_badge"]
    p.append(f'<circle cx="{x+24}" cy="{y+24}" r="21" fill="url(#gold)" stroke="#5a2d06" stroke-width="3"/>')
    x, y, w, h, _ = CELLS["menu_coinPlate"]
    p.append(f'<rect x="{x+1}" y="{y+1}" width="{w-2}" height="{h-2}" rx="21" fill="#0c0a24" fill-opacity="0.75" '
             'stroke="#ffd24a" stroke-width="2"/>')
    x, y, w, h, _ = CELLS["menu_plate"]
    p.append(f'<rect x="{x+3}" y="{y+3}" width="{w-6}" height="{h-6}" rx="30" fill="url(#plate)" '
             'stroke="#ffcc55" stroke-width="6"/>')
    x, y, w, h, _ = CELLS["menu_plateInner"]
    p.append(f'<rect x="{x+1}" y="{y+1}" width="{w-2}" height="{h-2}" rx="16" fill="#0c0a24" fill-opacity="0.55"/>')
    for name, on in (("menu_toggleOn", True), ("menu_toggleOff", False)):
        x, y, w, h, _ = CELLS[name]
        fill = "url(#green)" if on else "url(#grey)"
        knob = x + w - 24 if on else x + 24
        p.append(f'<rect x="{x+2}" y="{y+2}" width="{w-4}" height="{h-4}" rx="22" fill="{fill}" '
                 'stroke="#1b1440" stroke-width="3"/>')
        p.append(f'<circle cx="{knob}" cy="{y+24}" r="17" fill="#ffffff"/>')
        p.append(f'<text x="{x + 36 if on else x + 76}" y="{y+31}" font-family="DejaVu Sans" font-weight="bold" '
                 f'font-size="18" text-anchor="middle" fill="#ffffff">{"ON" if on else "OFF"}</text>')
    for name, grad in (("menu_btnYes", "green"), ("menu_btnNo", "grey")):
        x, y, w, h, _ = CELLS[name]
        p.append(f'<rect x="{x+2}" y="{y+2}" width="{w-4}" height="{h-4}" rx="28" fill="url(#{grad})" '
                 'stroke="#1b1440" stroke-width="3"/>')
    x, y, w, h, _ = CELLS["menu_wheel"]
    cx, cy, r = x + 120, y + 120, 114
    colours = ["#ff7a6a", "#ffd24a", "#8ee06a", "#4fb3ff", "#c08cff", "#ff9f43", "#4fd1c5", "#ff6fb1"]
    import math
    for k in range(8):
        a0, a1 = math.radians(k * 45 - 90), math.radians(k * 45 - 45)
        p.append(f'<path d="M{cx} {cy} L{cx + r*math.cos(a0):.1f} {cy + r*math.sin(a0):.1f} '
                 f'A{r} {r} 0 0 1 {cx + r*math.cos(a1):.1f} {cy + r*math.sin(a1):.1f} Z" fill="{colours[k]}"/>')
    p.append(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="none" stroke="#ffcc55" stroke-width="8"/>')
    p.append(f'<circle cx="{cx}" cy="{cy}" r="18" fill="url(#gold)"/>')
    x, y, w, h, _ = CELLS["menu_pointer"]
    p.append(f'<path d="M{x+24} {y+62} L{x+4} {y+10} A20 20 0 0 1 {x+44} {y+10} Z" fill="#ff5a5a" '
             'stroke="#ffffff" stroke-width="3"/>')
    x, y, w, h, _ = CELLS["menu_onlineTip"]
    p.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="16" fill="#000000" fill-opacity="0.6"/>')
    p.append('</svg>')
    return "\n".join(p)


# The logo atlas "menu1" (512 x 320): two edition logos, 500 x 150 each.
LOGOS = OrderedDict([("menu_logo0", (0, 0, 500, 150, None)), ("menu_logo1", (0, 160, 500, 150, None))])


def logos_svg():
    p = ['<svg xmlns="http://www.w3.org/2000/svg" width="512" height="320" viewBox="0 0 512 320">',
         '<defs>' + GRAD +
         '<linearGradient id="silver" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#8fb8e8"/></linearGradient>'
         '</defs>']
    for (name, (x, y, w, h, _)), fill, rim, sub in (
            (list(LOGOS.items())[0], "url(#gold)", "#5a2d06", "FENNROW EDITION"),
            (list(LOGOS.items())[1], "url(#silver)", "#1b2a5a", "NORTHERN EDITION")):
        p.append(f'<path d="M{x+40} {y+120} Q{x+250} {y+150} {x+460} {y+120}" stroke="{rim}" stroke-width="10" '
                 'fill="none" stroke-linecap="round" opacity="0.6"/>')
        p.append(f'<text x="{x+250}" y="{y+92}" font-family="DejaVu Sans" font-weight="bold" font-size="64" '
                 f'text-anchor="middle" fill="{fill}" stroke="{rim}" stroke-width="5" paint-order="stroke">'
                 'NIGHTWAVE</text>')
        p.append(f'<text x="{x+250}" y="{y+132}" font-family="DejaVu Sans" font-weight="bold" font-size="22" '
                 f'text-anchor="middle" fill="#ffffff" letter-spacing="6">{sub}</text>')
        p.append(f'<circle cx="{x+22}" cy="{y+22}" r="14" fill="{fill}" opacity="0.9"/>'
                 f'<circle cx="{x+29}" cy="{y+17}" r="12" fill="#1b1440"/>')
    p.append('</svg>')
    return "\n".join(p)


# The background atlas "menu2": the night sky over the town, 1440 x 810, wider and taller than the
# 1024 x 576 design so that it reaches every edge of a wide or a tall screen.
BG_W, BG_H = 1440, 810


def bg_svg():
    import random
    rnd = random.Random(7)
    p = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{BG_W}" height="{BG_H}" viewBox="0 0 {BG_W} {BG_H}">',
         '<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#0b0826"/><stop offset="0.6" stop-color="#2a1d5e"/>'
         '<stop offset="1" stop-color="#5a3470"/></linearGradient>'
         '<radialGradient id="moon" cx="0.5" cy="0.5" r="0.5">'
         '<stop offset="0" stop-color="#fff6d8"/><stop offset="0.7" stop-color="#ffe7a0"/>'
         '<stop offset="1" stop-color="#ffe7a0" stop-opacity="0"/></radialGradient></defs>',
         f'<rect width="{BG_W}" height="{BG_H}" fill="url(#sky)"/>']
    for _ in range(160):
        x, y, r = rnd.uniform(0, BG_W), rnd.uniform(0, BG_H * 0.6), rnd.choice([0.8, 1.2, 1.6, 2.2])
        p.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r}" fill="#ffffff" opacity="{rnd.uniform(0.4, 1):.2f}"/>')
    p.append('<circle cx="1130" cy="190" r="120" fill="url(#moon)"/><circle cx="1130" cy="190" r="70" fill="#fff3cc"/>')
    # Far hills, the town, the near ground.
    pts = " ".join(f"{x},{520 - 60 * abs(((x / 240.0) % 2) - 1):.0f}" for x in range(0, BG_W + 1, 40))
    p.append(f'<polygon points="0,{BG_H} {pts} {BG_W},{BG_H}" fill="#1c1545"/>')
    x = 0
    while x < BG_W:
        w, h = rnd.randint(40, 90), rnd.randint(70, 200)
        p.append(f'<rect x="{x}" y="{640 - h}" width="{w}" height="{h + 200}" fill="#120e33"/>')
        if rnd.random() < 0.4:
            p.append(f'<polygon points="{x},{640-h} {x+w/2:.0f},{640-h-36} {x+w},{640-h}" fill="#120e33"/>')
        for wy in range(640 - h + 16, 630, 26):
            for wx in range(x + 8, x + w - 10, 18):
                if rnd.random() < 0.25:
                    p.append(f'<rect x="{wx}" y="{wy}" width="8" height="11" fill="#ffcf6a" opacity="0.85"/>')
        x += w + rnd.randint(0, 14)
    p.append(f'<path d="M0 660 Q360 620 720 660 T{BG_W} 650 V{BG_H} H0 Z" fill="#0a0720"/>')
    p.append('</svg>')
    return "\n".join(p)



# ---- layout helpers ----------------------------------------------------------------------------

def image(name, src, xy, size, **kw):
    d = OrderedDict([("type", "image"), ("name", name), ("src", src), ("xy", list(xy)), ("size", list(size))])
    d.update(kw)
    return d


def text(name, xy, size, value="", font_size=22, color="#ffffff", align="center", key=None, kind="text",
         **kw):
    """A text; with a key it shows that language row's Chinese text and switches on "i18n"."""
    if key:
        value = zh(key)
    t = OrderedDict([("text", value), ("font", FONT), ("size", font_size), ("color", color), ("align", align),
                     ("autoSize", "none")])
    d = OrderedDict([("type", kind), ("name", name), ("xy", list(xy)), ("size", list(size)), ("text", t)])
    if key:
        d["gears"] = [OrderedDict([("type", "text"), ("controller", "i18n"), ("pages", [0, 1]),
                                   ("values", [zh(key), en(key)])])]
    d.update(kw)
    return d



def loader(name, xy, size, url="", **kw):
    d = OrderedDict([("type", "loader"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("loader", OrderedDict([("url", url), ("fill", "scale"), ("align", "center"),
                                             ("valign", "middle")]))])
    d.update(kw)
    return d



I18N = OrderedDict([("name", "i18n"), ("pages", ["zh", "en"])])


def button(size, children, mode="common", controllers=(), **kw):
    d = OrderedDict([("size", list(size)), ("extension", "button"), ("button", {"mode": mode}),
                     ("controllers", [OrderedDict([("name", "button"), ("pages", ["up", "down"])])] +
                      list(controllers)),
                     ("children", children)])
    d.update(kw)
    return d


def panel(children, controllers=()):
    return OrderedDict([("size", [1024, 576]), ("controllers", list(controllers) + [I18N]),
                        ("children", children)])


# ---- the "main" package ------------------------------------------------------------------------

def icon_button(icon, label_key):
    return button((76, 86), [image("bg", "menu_ic_" + icon, (6, 0), (64, 64)),
                             text("label", (-12, 64), (100, 22), font_size=16, key=label_key)],
                  controllers=[I18N])


def main_components():
    c = OrderedDict()
    for icon, key in (("up", "menu_up"), ("ach", "menu_ach"), ("quest", "menu_quest"), ("signin", "menu_signin"),
                      ("shop", "menu_shop"), ("notice", "menu_notice"), ("collect", "menu_collect"),
                      ("desk", "menu_desk"), ("share", "menu_share"), ("privacy", "menu_privacy"),
                      ("leisure", "menu_leisure"), ("cdkey", "menu_cdkey"), ("agetip", "menu_agetip")):
        c["MenuBtn_" + icon] = icon_button(icon, key)
    c["MenuBtnSetting"] = button((64, 64), [image("bg", "menu_ic_setting", (0, 0), (64, 64))])
    c["MenuBtnBack"] = button((56, 56), [image("bg", "menu_ic_back", (0, 0), (56, 56))])
    c["MenuBtnGift"] = button((64, 64), [image("bg", "menu_ic_gift", (0, 0), (64, 64))])
    c["MenuModeNormal"] = button((240, 84), [image("bg", "menu_modeNormal", (0, 0), (240, 84)),
                                             text("title", (70, 22), (160, 40), font_size=30, key="menu_normal")],
                                 controllers=[I18N])
    c["MenuModeTaFang"] = button((240, 84), [image("bg", "menu_modeTaFang", (0, 0), (240, 84)),
                                             text("title", (70, 22), (160, 40), font_size=30, key="menu_tafang")],
                                 controllers=[I18N])
    c["MenuModePaTa"] = button((240, 84), [
        image("bg", "menu_modePaTa", (0, 0), (240, 84)),
        text("label", (64, 22), (130, 40), font_size=30, key="menu_pata"),
        image("badge", "menu_badge", (186, 18), (48, 48)),
        text("title", (186, 28), (48, 28), "0", 22, "#4a2204")], controllers=[I18N])
    c["MenuOnline"] = OrderedDict([
        ("size", [170, 112]), ("controllers", [I18N]),
        ("children", [
            image("bg", "menu_plateInner", (0, 0), (170, 112)),
            image("ringBg", "menu_onlineRingBg", (4, 8), (96, 96)),
            loader("cc_spriteOnline", (4, 8), (96, 96), "ui://main/menu_onlineRing",
                   loader=OrderedDict([("url", "ui://main/menu_onlineRing"), ("fill", "scale"),
                                       ("align", "center"), ("valign", "middle"), ("fillMethod", "radial360"),
                                       ("fillOrigin", 2), ("fillAmount", 0.35)])),
            comp("cc_buttonOnline", "MenuBtnGift", (20, 24)),
            text("caption", (100, 30), (68, 52), font_size=16, key="menu_online"),
            text("cc_textRewardTip", (20, 0), (64, 24), "+1", 20, "#ffe58a"),
        ]),
    ])
    c["CustomCoinBar"] = OrderedDict([
        ("size", [180, 44]),
        ("children", [image("bg", "menu_coinPlate", (0, 0), (180, 44)),
                      loader("cc_spriteIcon", (4, 4), (36, 36)),
                      text("cc_textValue", (44, 8), (124, 28), "0", 24, "#ffe58a", "left")]),
    ])
    menu = [
        image("bg", "menu_bg", (-208, -117), (BG_W, BG_H)),
        image("logo0", "menu_logo0", (262, 36), (500, 150), gears=shows("logo", [0])),
        image("logo1", "menu_logo1", (262, 36), (500, 150), gears=shows("logo", [1])),
        comp("cc_buttonStartNormal", "MenuModeNormal", (372, 200)),
        comp("cc_buttonStartTaFang", "MenuModeTaFang", (372, 292)),
        comp("cc_buttonStartPaTa", "MenuModePaTa", (372, 384)),
        # Left edge: the balance, the channel buttons and the online reward.
        group("cc_groupLeft", (12, 12), (184, 460)),
        comp("cc_barQiangHuaShi", "CustomCoinBar", (12, 12), group="cc_groupLeft"),
        comp("cc_buttonAddToDesk", "MenuBtn_desk", (12, 70), group="cc_groupLeft"),
        comp("cc_buttonShare", "MenuBtn_share", (96, 70), group="cc_groupLeft"),
        comp("cc_buttonPrivacy", "MenuBtn_privacy", (12, 160), group="cc_groupLeft"),
        comp("cc_buttonLeisure", "MenuBtn_leisure", (96, 160), group="cc_groupLeft"),
        comp("cc_buttonCdKey", "MenuBtn_cdkey", (12, 250), group="cc_groupLeft"),
        comp("cc_buttonAgeTip", "MenuBtn_agetip", (96, 250), group="cc_groupLeft"),
        comp("cc_comOnline", "MenuOnline", (12, 350), group="cc_groupLeft"),
        # Bottom right: the meta screens; the settings button sits in the corner on its own.
        group("cc_groupBtns", (640, 388), (316, 176)),
        comp("cc_buttonSignin", "MenuBtn_signin", (640, 388), group="cc_groupBtns"),
        comp("cc_buttonQuest", "MenuBtn_quest", (720, 388), group="cc_groupBtns"),
        comp("cc_buttonShop", "MenuBtn_shop", (800, 388), group="cc_groupBtns"),
        comp("cc_buttonGongGao", "MenuBtn_notice", (880, 388), group="cc_groupBtns"),
        comp("cc_buttonUp", "MenuBtn_up", (720, 478), group="cc_groupBtns"),
        comp("cc_buttonAch", "MenuBtn_ach", (800, 478), group="cc_groupBtns"),
        comp("cc_buttonCollect", "MenuBtn_collect", (640, 478), group="cc_groupBtns"),
        comp("cc_buttonSetting", "MenuBtnSetting", (948, 500)),
    ]
    c["Panel_zhuejiemian"] = panel(menu, [OrderedDict([("name", "logo"), ("pages", ["0", "1"])])])

    # Settings: six toggles in two columns, the service text, and the hidden tap area.
    rows = [("cc_buttonSound", "set_sound"), ("cc_buttonMusic", "set_music"), ("cc_buttonEffect", "set_effect"),
            ("cc_buttonJoystick", "set_joystick"), ("cc_buttonDamageNumber", "set_damage"),
            ("cc_buttonVideoRecord", "set_record")]
    shezhi = [image("plate", "menu_plate", (232, 88), (560, 400)),
              text("title", (232, 104), (560, 44), font_size=34, color="#ffe58a", key="set_title"),
              loader("cc_debugNode", (240, 96), (96, 80), touchable=True),
              comp("cc_buttonBack", "MenuBtnBack", (752, 76))]
    for i, (node, key) in enumerate(rows):
        x, y = 262 + (i % 2) * 262, 170 + (i // 2) * 80
        label = "labelVideoRecord" if node == "cc_buttonVideoRecord" else "label" + str(i)
        shezhi.append(text(label, (x, y + 8), (130, 32), font_size=24, align="left", key=key))
        shezhi.append(comp(node, "CustomSettingToggle", (x + 130, y)))
    shezhi.append(text("cc_textKefu", (262, 418), (500, 52), "", 18, "#d8d0ff"))
    c["Panel_shezhi"] = panel(shezhi)

    c["NoticeText"] = button((560, 300), [
        text("title", (0, 0), (560, 300), "", 22, "#ffffff", "left", kind="richtext")])
    c["Panel_gonggao"] = panel([
        image("plate", "menu_plate", (192, 48), (640, 480)),
        text("title", (192, 66), (640, 44), font_size=34, color="#ffe58a", key="notice_title"),
        image("inner", "menu_plateInner", (222, 124), (580, 320)),
        comp("cc_textCom", "NoticeText", (232, 134)),
        comp("cc_buttonBack", "MenuBtnBack", (792, 36)),
    ])

    c["MenuBtnYes"] = button((180, 60), [image("bg", "menu_btnYes", (0, 0), (180, 60)),
                                         text("title", (0, 14), (180, 32), "", 24)])
    c["MenuBtnNo"] = button((180, 60), [image("bg", "menu_btnNo", (0, 0), (180, 60)),
                                        text("title", (0, 14), (180, 32), "", 24)])
    c["PanelItemGet"] = panel([
        image("plate", "menu_plate", (292, 118), (440, 340)),
        text("title", (292, 136), (440, 40), font_size=30, color="#ffe58a", key="itemget_title"),
        loader("cc_icon_item", (462, 190), (100, 100)),
        text("cc_moreCoinCount", (292, 296), (440, 36), "500", 28, "#ffe58a"),
        comp("cc_btn_ad", "MenuBtnYes", (322, 370)),
        comp("cc_btn_giveup", "MenuBtnNo", (522, 370)),
        text("adLabel", (322, 384), (180, 32), font_size=24, key="itemget_ad", touchable=False),
        text("giveupLabel", (522, 384), (180, 32), font_size=24, key="itemget_giveup", touchable=False),
    ])
    c["PanelNoGold"] = panel([
        image("plate", "menu_plate", (292, 148), (440, 280)),
        text("title", (292, 190), (440, 44), font_size=32, color="#ffe58a", key="nogold_title"),
        comp("cc_btn_receive", "MenuBtnYes", (422, 320)),
        text("receiveLabel", (422, 334), (180, 32), font_size=24, key="nogold_receive", touchable=False),
        comp("cc_button_close", "MenuBtnBack", (700, 136)),
    ])
    c["PanelNumber"] = OrderedDict([("size", [1024, 576]), ("opaque", False), ("children", [])])
    return c


# Layouts the screens host that their own tools write; a bare stand-in while the package has none.
HOSTED = OrderedDict([
    ("CustomSettingToggle", button((112, 48), [image("off", "menu_toggleOff", (0, 0), (112, 48)),
                                               image("on", "menu_toggleOn", (0, 0), (112, 48),
                                                     gears=shows("button", [1]))], mode="check")),
])


def update_main():
    path = os.path.join(FGUI, "main", "main_fui.bytes")
    with open(path, encoding="utf-8") as f:
        pkg = json.load(f, object_pairs_hook=OrderedDict)
    atlases = pkg.setdefault("atlases", [])
    for a in ("menu0", "menu1", "menu2"):
        if not any(x.get("file") == a for x in atlases):
            atlases.append(OrderedDict([("file", a)]))
    images = pkg.setdefault("images", OrderedDict())
    for atlas, cells in (("menu0", CELLS), ("menu1", LOGOS)):
        for name, (x, y, w, h, s9) in cells.items():
            d = OrderedDict([("atlas", atlas), ("rect", [x, y, w, h])])
            if s9:
                d["scale9"] = s9
            images[name] = d
    images["menu_bg"] = OrderedDict([("atlas", "menu2"), ("rect", [0, 0, BG_W, BG_H])])
    comps = pkg.setdefault("components", OrderedDict())
    for name, d in main_components().items():
        comps[name] = d
    for name, d in HOSTED.items():
        if name not in comps:
            comps[name] = d
    with open(path, "w", encoding="utf-8") as f:
        json.dump(pkg, f, indent=1, ensure_ascii=False)
        f.write("\n")


# ---- the "PanelSetting" and "turntable" packages -------------------------------------------------

SET_CELLS = OrderedDict([(k, CELLS[k]) for k in ("menu_plate", "menu_plateInner", "menu_toggleOn", "menu_toggleOff",
                                                 "menu_btnYes", "menu_ic_back", "menu_ic_privacy")])


def write_package(name, atlas, cells, components):
    folder = os.path.join(FGUI, name)
    os.makedirs(folder, exist_ok=True)
    images = OrderedDict()
    for n, (x, y, w, h, s9) in cells.items():
        d = OrderedDict([("atlas", atlas), ("rect", [x, y, w, h])])
        if s9:
            d["scale9"] = s9
        images[n] = d
    pkg = OrderedDict([("format", "uipkg/1"), ("name", name), ("atlases", [OrderedDict([("file", atlas)])]),
                       ("images", images), ("components", components)])
    with open(os.path.join(folder, name + "_fui.bytes"), "w", encoding="utf-8") as f:
        json.dump(pkg, f, indent=1, ensure_ascii=False)
        f.write("\n")
    # The package's atlas is a copy of the icon atlas (the cells keep their places).
    subprocess.run(["cp", os.path.join(FGUI, "main", "main_menu0.png"),
                    os.path.join(folder, f"{name}_{atlas}.png")], check=True)


def setting_components():
    c = OrderedDict()
    c["SwitchBtn"] = OrderedDict([
        ("size", [112, 48]), ("controllers", [OrderedDict([("name", "state"), ("pages", ["on", "off"])])]),
        ("children", [image("on", "menu_toggleOn", (0, 0), (112, 48), gears=shows("state", [0])),
                      image("off", "menu_toggleOff", (0, 0), (112, 48), gears=shows("state", [1]))]),
    ])
    c["CloseBtn"] = button((56, 56), [image("bg", "menu_ic_back", (0, 0), (56, 56))])
    c["AdvanceBtn"] = button((240, 60), [image("bg", "menu_btnYes", (0, 0), (240, 60)),
                                         text("title", (0, 14), (240, 32), "", 22)])
    c["BannerGoBtn"] = button((200, 60), [OrderedDict([
        ("type", "graph"), ("name", "area"), ("xy", [0, 0]), ("size", [200, 60]),
        ("graph", OrderedDict([("shape", "rect"), ("lineSize", 0), ("fillColor", "#00000000")]))])])
    rows = [("CC_buttonSwitchMusic", "set_music", None), ("CC_buttonSwitchEffect", "set_sound", None),
            ("CC_buttonSwithchVideo", "set_record", [0])]
    children = [image("plate", "menu_plate", (262, 78), (500, 420)),
                text("title", (262, 96), (500, 44), font_size=34, color="#ffe58a", key="set_title"),
                loader("CC_debugNode", (270, 86), (96, 80), touchable=True),
                comp("CC_buttonClose", "CloseBtn", (722, 66))]
    for i, (node, key, pages) in enumerate(rows):
        y = 168 + i * 72
        kw = {"gears": shows("video", pages)} if pages else {}
        children.append(text("label" + str(i), (312, y + 8), (240, 32), font_size=26, align="left", key=key, **kw))
        children.append(comp(node, "SwitchBtn", (600, y), **kw))
    children += [
        comp("CC_buttonAdvanceSetting", "AdvanceBtn", (372, 384), gears=shows("advanceSetting", [0])),
        text("advanceLabel", (392, 398), (240, 32), font_size=22, key="set_advance", touchable=False,
             gears=[shows("advanceSetting", [0])[0],
                    OrderedDict([("type", "text"), ("controller", "i18n"), ("pages", [0, 1]),
                                 ("values", [zh("set_advance"), en("set_advance")])])]),
        text("CC_labelMail", (292, 450), (440, 36), "", 18, "#d8d0ff"),
        comp("CC_LB_buttonNativeBannerGo", "BannerGoBtn", (0, 516)),
    ]
    c["PanelSetting"] = panel(children, [OrderedDict([("name", "video"), ("pages", ["on", "off"])]),
                                         OrderedDict([("name", "advanceSetting"), ("pages", ["on", "off"])])])
    return c


def turntable_components():
    c = OrderedDict()
    c["Wheel"] = OrderedDict([("size", [300, 300]), ("pivot", [0.5, 0.5]),
                              ("children", [image("wheel", "menu_wheel", (0, 0), (300, 300))])])
    c["DrawBtn"] = button((180, 60), [image("bg", "menu_btnYes", (0, 0), (180, 60)),
                                      text("title", (0, 14), (180, 32), "", 24)])
    c["CloseBtn"] = button((56, 56), [image("bg", "menu_ic_back", (0, 0), (56, 56))])
    c["PanelTurntable"] = panel([
        image("plate", "menu_plate", (282, 28), (460, 520)),
        text("title", (282, 44), (460, 40), font_size=30, color="#ffe58a", key="turn_title"),
        comp("cc_table", "Wheel", (362, 96)),
        image("pointer", "menu_pointer", (488, 84), (48, 64)),
        comp("cc_btn_draw", "DrawBtn", (422, 420)),
        text("drawLabel", (422, 434), (180, 32), font_size=24, key="turn_draw", touchable=False),
        comp("cc_button_close", "CloseBtn", (712, 16)),
    ])
    return c


TURN_CELLS = OrderedDict([(k, CELLS[k]) for k in ("menu_plate", "menu_btnYes", "menu_ic_back", "menu_wheel",
                                                  "menu_pointer")])


def update_language():
    rows = OrderedDict()
    for key, (e, z) in TEXTS.items():
        cfg_rows.lang(rows, key, e, z)
    cfg_rows.write_rows(CFG, {"language_db": rows})


def main():
    main_dir = os.path.join(FGUI, "main")
    render(icons_svg(), "menu_icons.svg", os.path.join(main_dir, "main_menu0.png"), 1024, 512)
    render(logos_svg(), "menu_logos.svg", os.path.join(main_dir, "main_menu1.png"), 512, 320)
    render(bg_svg(), "menu_bg.svg", os.path.join(main_dir, "main_menu2.png"), BG_W, BG_H)
    update_main()
    write_package("PanelSetting", "set0", SET_CELLS, setting_components())
    write_package("turntable", "turn0", TURN_CELLS, turntable_components())
    update_language()


if __name__ == "__main__":
    main()
