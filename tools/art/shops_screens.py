#!/usr/bin/env python3
"""The in-run shop, bonus and reward screens: the skill and recruit shops, the bonus box, the
reward and unlock notices and the recipe list in the "main" package (atlas "shops0"), the tap
challenge in the "channel" package (atlas "shops1"), and their language rows. Renders the SVG
sources with rsvg-convert and replaces its own images and components; every other entry of the
packages stays as it is.

Run from anywhere: python3 tools/art/shops_screens.py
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
from fgui_nodes import render

# ---- art -------------------------------------------------------------------------------------

# Main atlas "shops0" (512 x 512): plate, ribbon, two tab looks, gift box, open padlock, close.
MAIN_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <defs>
    <linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2f4a6e"/><stop offset="1" stop-color="#172538"/>
    </linearGradient>
    <linearGradient id="ribbon" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#e05a4a"/><stop offset="1" stop-color="#9c2a24"/>
    </linearGradient>
    <linearGradient id="tabOn" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffd86b"/><stop offset="1" stop-color="#e69a2e"/>
    </linearGradient>
    <linearGradient id="tabOff" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#5d6f8c"/><stop offset="1" stop-color="#3a475d"/>
    </linearGradient>
    <linearGradient id="box" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#b063e8"/><stop offset="1" stop-color="#6b2aa8"/>
    </linearGradient>
  </defs>
  <!-- plate: 0,0 240x180 -->
  <rect x="3" y="3" width="234" height="174" rx="22" fill="url(#plate)" stroke="#9fd3ff" stroke-width="6"/>
  <rect x="14" y="14" width="212" height="152" rx="14" fill="none" stroke="#ffffff" stroke-opacity="0.15" stroke-width="3"/>
  <!-- ribbon: 256,0 240x64 -->
  <path d="M256 12 L496 12 L484 36 L496 60 L256 60 L268 36 Z" fill="url(#ribbon)" stroke="#5a1410" stroke-width="3"/>
  <!-- tab on: 0,192 160x56 -->
  <rect x="2" y="194" width="156" height="52" rx="14" fill="url(#tabOn)" stroke="#7a4210" stroke-width="3"/>
  <!-- tab off: 176,192 160x56 -->
  <rect x="178" y="194" width="156" height="52" rx="14" fill="url(#tabOff)" stroke="#1f2838" stroke-width="3"/>
  <!-- gift: 0,256 128x128 -->
  <rect x="14" y="312" width="100" height="66" rx="6" fill="url(#box)" stroke="#3a1060" stroke-width="4"/>
  <rect x="8" y="292" width="112" height="26" rx="5" fill="#c98af5" stroke="#3a1060" stroke-width="4"/>
  <rect x="56" y="292" width="16" height="86" fill="#ffd86b"/>
  <path d="M64 292 C40 262 22 280 40 292 Z M64 292 C88 262 106 280 88 292 Z" fill="#ffd86b" stroke="#a06a10" stroke-width="3"/>
  <!-- open padlock: 128,256 128x128 -->
  <path d="M168 318 L168 290 C168 266 212 266 212 290" fill="none" stroke="#d8dde8" stroke-width="10" stroke-linecap="round"/>
  <rect x="150" y="316" width="84" height="62" rx="10" fill="#f2c14e" stroke="#8a5a10" stroke-width="4"/>
  <circle cx="192" cy="342" r="8" fill="#5a3a08"/>
  <rect x="188" y="344" width="8" height="20" fill="#5a3a08"/>
  <!-- close: 256,256 56x56 -->
  <circle cx="284" cy="284" r="25" fill="#c0392b" stroke="#ffffff" stroke-width="4"/>
  <path d="M272 272 L296 296 M296 272 L272 296" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>
  <!-- star: 320,256 64x64 -->
  <path d="M352 258 L361 280 L384 282 L366 297 L372 320 L352 307 L332 320 L338 297 L320 282 L343 280 Z" fill="#ffe58a" stroke="#a06a10" stroke-width="2"/>
</svg>
"""

# Channel atlas "shops1" (512 x 256): tap plate, bar frame, bar fill, tap button, close.
CHANNEL_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="256" viewBox="0 0 512 256">
  <defs>
    <linearGradient id="fill" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ff9a3c"/><stop offset="1" stop-color="#ffe14a"/>
    </linearGradient>
    <radialGradient id="tap" cx="0.5" cy="0.4" r="0.6">
      <stop offset="0" stop-color="#8ee06a"/><stop offset="1" stop-color="#2f7a22"/>
    </radialGradient>
    <linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3b2a6e"/><stop offset="1" stop-color="#1b1238"/>
    </linearGradient>
  </defs>
  <!-- plate: 0,0 200x150 -->
  <rect x="3" y="3" width="194" height="144" rx="20" fill="url(#plate)" stroke="#ffcc55" stroke-width="5"/>
  <!-- bar frame: 208,0 300x36 -->
  <rect x="210" y="2" width="296" height="32" rx="16" fill="#120a24" stroke="#ffffff" stroke-width="3"/>
  <!-- bar fill: 208,40 300x36 -->
  <rect x="208" y="40" width="300" height="36" rx="16" fill="url(#fill)"/>
  <!-- tap button: 0,160 96x96 -->
  <circle cx="48" cy="208" r="44" fill="url(#tap)" stroke="#ffffff" stroke-width="5"/>
  <path d="M40 190 L40 222 M40 190 C40 182 50 182 50 190 L50 206 L62 206 C68 206 70 210 70 214 L68 228 C66 236 60 238 54 238 L44 238 C36 238 32 232 30 226 L26 214" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>
  <!-- close: 112,160 56x56 -->
  <circle cx="140" cy="188" r="25" fill="#000000" fill-opacity="0.55" stroke="#ffffff" stroke-width="4"/>
  <path d="M128 176 L152 200 M152 176 L128 200" stroke="#ffffff" stroke-width="6" stroke-linecap="round"/>
</svg>
"""



# ---- layout helpers --------------------------------------------------------------------------

def image(name, src, xy, size, extra=None):
    d = OrderedDict([("type", "image"), ("name", name), ("src", src), ("xy", list(xy)), ("size", list(size))])
    if extra:
        d.update(extra)
    return d


def text(name, xy, size, value, px, color, align="center"):
    return OrderedDict([("type", "text"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                        ("text", {"text": value, "font": FONT, "size": px, "color": color, "align": align,
                                  "autoSize": "none"})])


def comp(name, src, xy, size=None, **kw):
    d = OrderedDict([("type", "component"), ("name", name), ("src", src), ("xy", list(xy))])
    if size:
        d["size"] = list(size)
    d.update(kw)
    return d


def loader(name, xy, size, url=""):
    return OrderedDict([("type", "loader"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                        ("loader", {"url": url, "fill": "scale", "align": "center", "valign": "middle"})])


def lst(name, xy, size, item, layout="flow_h", cols=2):
    return OrderedDict([("type", "list"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                        ("list", OrderedDict([("layout", layout), ("lineGap", 8), ("colGap", 12),
                                              ("columnCount", cols), ("defaultItem", item),
                                              ("overflow", "scroll"), ("selectionMode", "none")]))])


def titled(src, title):
    return {"override": {"title": title}}


def button(size, children, mode="common", pages=("up", "down")):
    return OrderedDict([("size", list(size)), ("extension", "button"), ("button", {"mode": mode}),
                        ("controllers", [{"name": "button", "pages": list(pages)}]), ("children", children)])


def plate(xy, size):
    return image("plate", "sh_plate", xy, size)


def ribbon(xy, title):
    return [image("ribbon", "sh_ribbon", xy, (300, 64)),
            text("title", (xy[0], xy[1] + 14), (300, 36), title, 26, "#ffffff")]


MAIN_IMAGES = {
    "sh_plate": {"atlas": "shops0", "rect": [0, 0, 240, 180], "scale9": [40, 40, 160, 100]},
    "sh_ribbon": {"atlas": "shops0", "rect": [256, 0, 240, 64], "scale9": [30, 0, 180, 64]},
    "sh_tab_on": {"atlas": "shops0", "rect": [0, 192, 160, 56], "scale9": [20, 0, 120, 56]},
    "sh_tab_off": {"atlas": "shops0", "rect": [176, 192, 160, 56], "scale9": [20, 0, 120, 56]},
    "sh_gift": {"atlas": "shops0", "rect": [0, 256, 128, 128]},
    "sh_unlock": {"atlas": "shops0", "rect": [128, 256, 128, 128]},
    "sh_close": {"atlas": "shops0", "rect": [256, 256, 56, 56]},
    "sh_star": {"atlas": "shops0", "rect": [320, 256, 64, 64]},
}

# A tab: a radio button whose selected look is the gold plate.
def tab_button():
    return button((160, 56), [
        image("off", "sh_tab_off", (0, 0), (160, 56)),
        image("on", "sh_tab_on", (0, 0), (160, 56),
              {"gears": [{"type": "display", "controller": "button", "pages": [1]}]}),
        text("title", (0, 12), (160, 32), "", 24, "#ffffff")], mode="radio")


def native_block(xy):
    return comp("cc_comNativeAd", "NativeAdCell", xy)


PLATE_XY, PLATE_SIZE = (152, 40), (720, 496)

MAIN_COMPONENTS = {
    "ShopsTab": tab_button(),
    "ShopsClose": button((56, 56), [image("bg", "sh_close", (0, 0), (56, 56))]),
    "Panel_shop": OrderedDict([
        ("size", [1024, 576]),
        ("controllers", [{"name": "tab", "pages": ["skill", "water"], "selected": 0}]),
        ("children", [
            plate(PLATE_XY, PLATE_SIZE), *ribbon((362, 14), "Shop"),
            comp("cc_buttonSkill", "ShopsTab", (200, 88),
                 override={"title": "Skills", "selected": True, "relatedController": "tab", "relatedPage": 0}),
            comp("cc_buttonWater", "ShopsTab", (372, 88),
                 override={"title": "Potions", "relatedController": "tab", "relatedPage": 1}),
            lst("cc_listSkill", (196, 156), (632, 276), "ui://main/CustomSkillItemBuy"),
            text("cc_emptyTip", (196, 260), (632, 40), "Nothing left to buy", 26, "#d8e6ff"),
            comp("cc_buttonSuper", "WidgetBtn", (200, 456), override={"title": "Recipes"}),
            comp("cc_buttonBuyRetry", "WidgetAdBtn", (684, 456), override={"title": "Redraw"}),
            comp("cc_buttonBack", "ShopsClose", (830, 44))])]),
    "Panel_shop_juese": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            plate(PLATE_XY, PLATE_SIZE), *ribbon((362, 14), "Recruit"),
            lst("cc_listRole", (196, 96), (632, 336), "ui://main/CustomShopRoleItem"),
            comp("cc_buttonBuyRetry", "WidgetAdBtn", (442, 456), override={"title": "Redraw"}),
            comp("cc_buttonBack", "ShopsClose", (830, 44))])]),
    "Panel_gamebox": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            plate((232, 60), (560, 456)), *ribbon((362, 34), "Bonus box"),
            image("gift", "sh_gift", (448, 108), (128, 128)),
            text("desc", (272, 240), (480, 36), "Watch a video for a free level-up", 22, "#ffffff"),
            comp("cc_buttonAdLvup", "WidgetAdBtn", (442, 284), override={"title": "Level up"}),
            native_block((362, 344)),
            comp("cc_buttonClose", "ShopsClose", (752, 48))])]),
    "Panel_gongxihuode": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            plate((262, 60), (500, 456)), *ribbon((362, 34), "Reward"),
            image("star1", "sh_star", (360, 120), (64, 64)),
            image("star2", "sh_star", (600, 120), (64, 64)),
            loader("cc_spriteIcon", (448, 108), (128, 128)),
            text("cc_textCount", (362, 240), (300, 40), "", 32, "#ffe58a"),
            comp("cc_buttonOk", "WidgetBtn", (442, 290), override={"title": "OK"}),
            comp("cc_buttonClose", "WidgetBtn", (442, 290), override={"title": "Close"}),
            native_block((362, 350))])]),
    "Panel_gongxijiesuo": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            plate((292, 100), (440, 376)), *ribbon((362, 74), "Unlocked"),
            loader("cc_spriteIcon", (448, 150), (128, 128), "ui://main/sh_unlock"),
            text("cc_textName", (312, 292), (400, 70), "", 26, "#ffffff"),
            comp("cc_buttonOk", "WidgetBtn", (442, 392), override={"title": "OK"})])]),
    "Panel_miji": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            plate(PLATE_XY, PLATE_SIZE), *ribbon((362, 14), "Recipes"),
            lst("cc_listMiJi", (212, 96), (600, 420), "ui://main/CustomMiJiItem", "column", 1),
            comp("cc_buttonBack", "ShopsClose", (830, 44))])]),
}

CHANNEL_IMAGES = {
    "sh_tap_plate": {"atlas": "shops1", "rect": [0, 0, 200, 150], "scale9": [30, 30, 140, 90]},
    "sh_bar_frame": {"atlas": "shops1", "rect": [208, 0, 300, 36], "scale9": [18, 0, 264, 36]},
    "sh_bar_fill": {"atlas": "shops1", "rect": [208, 40, 300, 36]},
    "sh_tap": {"atlas": "shops1", "rect": [0, 160, 96, 96]},
    "sh_tap_close": {"atlas": "shops1", "rect": [112, 160, 56, 56]},
}

CHANNEL_COMPONENTS = {
    "ShopsTapButton": button((160, 160), [
        image("bg", "sh_tap", (0, 0), (160, 160)),
        text("title", (0, 120), (160, 32), "TAP!", 26, "#ffffff")]),
    "ShopsTapClose": button((56, 56), [image("bg", "sh_tap_close", (0, 0), (56, 56))]),
    "Panel_guanxingdianji": OrderedDict([
        ("size", [1024, 576]),
        ("children", [
            image("plate", "sh_tap_plate", (262, 88), (500, 400)),
            text("title", (262, 110), (500, 40), "Tap fast to fill the bar!", 28, "#ffe58a"),
            image("barFrame", "sh_bar_frame", (312, 170), (400, 40)),
            image("cc_spriteBar", "sh_bar_fill", (316, 172), (392, 36),
                  {"image": {"fillMethod": "horizontal", "fillOrigin": 0, "fillAmount": 0}}),
            comp("cc_buttonClick", "ShopsTapButton", (432, 250)),
            comp("cc_buttonClose", "ShopsTapClose", (716, 96))])]),
}

# Language rows these screens read by number.
def language_rows():
    rows = OrderedDict()
    cfg_rows.lang(rows, "18", "The shop is open! Walk up to it to buy skills", "商店已解锁！靠近商店即可购买技能")
    return rows


def update_package(pkg, atlas, images, components):
    path = os.path.join(FGUI, pkg, pkg + "_fui.bytes")
    with open(path, encoding="utf-8") as f:
        desc = json.load(f, object_pairs_hook=OrderedDict)
    atlases = desc.setdefault("atlases", [])
    if not any(a.get("file") == atlas for a in atlases):
        atlases.append({"file": atlas})
    imgs = desc.setdefault("images", OrderedDict())
    for k, v in images.items():
        imgs[k] = v
    comps = desc.setdefault("components", OrderedDict())
    for k, v in components.items():
        comps[k] = v
    with open(path, "w", encoding="utf-8") as f:
        json.dump(desc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    render(MAIN_SVG, "shops_main.svg", os.path.join(FGUI, "main", "main_shops0.png"), 512, 512)
    render(CHANNEL_SVG, "shops_channel.svg", os.path.join(FGUI, "channel", "channel_shops1.png"), 512, 256)
    update_package("main", "shops0", MAIN_IMAGES, MAIN_COMPONENTS)
    update_package("channel", "shops1", CHANNEL_IMAGES, CHANNEL_COMPONENTS)
    cfg_rows.write_rows(CFG, {"language_db": language_rows()})


if __name__ == "__main__":
    main()
