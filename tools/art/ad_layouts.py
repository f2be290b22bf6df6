#!/usr/bin/env python3
"""The advert screens' layouts and art: the local banner strip and the local interstitial card in
the "channel" package, the ad-offer dialog in the "main" package and the image "white_dot" in the
"base" package. Renders the SVG sources with rsvg-convert and writes the components into the
packages, replacing earlier versions of the same items; other items stay as they are.

Run from anywhere: python3 tools/art/ad_layouts.py
"""
import json
import os
import subprocess
from fgui_nodes import render

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FGUI = os.path.join(ROOT, "assets", "Game", "fgui")
FONT = "arial_btg"

# ---- art -------------------------------------------------------------------------------------

# The channel atlas "ad" (512 x 256): strip, card, call-to-action button, close button, badge.
CHANNEL_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="256" viewBox="0 0 512 256">
  <defs>
    <linearGradient id="strip" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#2b1d5e"/><stop offset="1" stop-color="#150d33"/>
    </linearGradient>
    <linearGradient id="card" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#33245f"/><stop offset="1" stop-color="#1b1238"/>
    </linearGradient>
    <linearGradient id="cta" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffd86b"/><stop offset="1" stop-color="#f0a23a"/>
    </linearGradient>
  </defs>
  <!-- strip: 0,0 256x96 -->
  <rect x="0" y="0" width="256" height="96" fill="url(#strip)"/>
  <rect x="0" y="0" width="256" height="4" fill="#ffcc55"/>
  <!-- card: 0,100 200x150, rounded, gold rim -->
  <rect x="2" y="102" width="196" height="146" rx="18" fill="url(#card)" stroke="#ffcc55" stroke-width="4"/>
  <!-- call to action: 264,0 160x56 -->
  <rect x="266" y="2" width="156" height="52" rx="26" fill="url(#cta)" stroke="#7a4210" stroke-width="3"/>
  <!-- close: 432,0 48x48 -->
  <circle cx="456" cy="24" r="21" fill="#000000" fill-opacity="0.55" stroke="#ffffff" stroke-width="3"/>
  <path d="M446 14 L466 34 M466 14 L446 34" stroke="#ffffff" stroke-width="5" stroke-linecap="round"/>
  <!-- badge: 264,64 48x28 -->
  <rect x="264" y="64" width="48" height="28" rx="6" fill="#ffcc55"/>
  <text x="288" y="85" font-family="DejaVu Sans, sans-serif" font-size="18" font-weight="bold"
        text-anchor="middle" fill="#2b1d5e">AD</text>
</svg>
"""

# The main atlas "ad" (512 x 256): the dialog panel and its two buttons.
MAIN_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="256" viewBox="0 0 512 256">
  <defs>
    <linearGradient id="dlg" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#3a2a6e"/><stop offset="1" stop-color="#1d1440"/>
    </linearGradient>
    <linearGradient id="yes" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#8ee06a"/><stop offset="1" stop-color="#3f9a2c"/>
    </linearGradient>
    <linearGradient id="no" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#b4aacb"/><stop offset="1" stop-color="#6d6388"/>
    </linearGradient>
  </defs>
  <!-- dialog: 0,0 240x180 -->
  <rect x="3" y="3" width="234" height="174" rx="24" fill="url(#dlg)" stroke="#ffcc55" stroke-width="6"/>
  <!-- yes: 256,0 180x64 -->
  <rect x="258" y="2" width="176" height="60" rx="28" fill="url(#yes)" stroke="#1f4d16" stroke-width="3"/>
  <path d="M284 22 L284 42 L300 32 Z" fill="#ffffff"/>
  <!-- no: 256,80 180x64 -->
  <rect x="258" y="82" width="176" height="60" rx="28" fill="url(#no)" stroke="#3b3452" stroke-width="3"/>
</svg>
"""

DOT_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">
  <rect x="0" y="0" width="16" height="16" fill="#ffffff"/>
</svg>
"""



# ---- layout helpers --------------------------------------------------------------------------

def image(name, src, xy, size):
    return {"type": "image", "name": name, "src": src, "xy": list(xy), "size": list(size)}


def text(name, xy, size, value, px, color, align="left"):
    return {"type": "text", "name": name, "xy": list(xy), "size": list(size),
            "text": {"text": value, "font": FONT, "size": px, "color": color, "align": align,
                     "autoSize": "none"}}


def comp(name, src, xy, size=None):
    c = {"type": "component", "name": name, "src": src, "xy": list(xy)}
    if size:
        c["size"] = list(size)
    return c


def loader(name, xy, size):
    return {"type": "loader", "name": name, "xy": list(xy), "size": list(size),
            "loader": {"url": "", "fill": "scale", "align": "center", "valign": "middle"}}


def button(size, children):
    return {"size": list(size), "extension": "button", "button": {"mode": "common"},
            "controllers": [{"name": "button", "pages": ["up", "down"]}], "children": children}


def hit_area(size):
    # A plain tap area: a button with a transparent fill.
    return button(size, [{"type": "graph", "name": "area", "size": list(size),
                          "graph": {"shape": "rect", "lineSize": 0, "fillColor": "#00000000"}}])


CHANNEL_IMAGES = {
    "ad_strip": {"atlas": "ad", "rect": [0, 0, 256, 96], "scale9": [16, 8, 224, 80]},
    "ad_card": {"atlas": "ad", "rect": [0, 100, 200, 150], "scale9": [30, 30, 140, 90]},
    "ad_cta": {"atlas": "ad", "rect": [264, 0, 160, 56], "scale9": [30, 0, 100, 56]},
    "ad_close": {"atlas": "ad", "rect": [432, 0, 48, 48]},
    "ad_badge": {"atlas": "ad", "rect": [264, 64, 48, 28]},
}

CHANNEL_COMPONENTS = {
    "AdCtaButton": button([160, 56], [
        image("bg", "ad_cta", [0, 0], [160, 56]),
        text("title", [0, 12], [160, 32], "Play", 24, "#4a2204", "center")]),
    "AdCloseButton": button([48, 48], [image("bg", "ad_close", [0, 0], [48, 48])]),
    "AdHitFull": hit_area([1024, 576]),
    "AdHitStrip": hit_area([1024, 110]),
    "AdHitCard": hit_area([520, 420]),
    "AdHitImage": hit_area([480, 240]),
    "AdBannerStrip": {"size": [1024, 110], "children": [
        image("bg", "ad_strip", [0, 0], [1024, 110]),
        comp("cc_buttonPanel", "AdHitStrip", [0, 0]),
        loader("cc_advIcon", [16, 10], [90, 90]),
        image("badge", "ad_badge", [118, 12], [48, 28]),
        text("cc_advTitle", [176, 12], [620, 34], "", 26, "#ffe58a"),
        text("cc_advDesc", [120, 52], [700, 50], "", 20, "#d8d0ff"),
        comp("cta", "AdCtaButton", [830, 27]),
        comp("cc_button_close", "AdCloseButton", [972, 6])]},
    "PanelLocalBanner": {"size": [1024, 576], "children": [
        comp("cc_buttonFull", "AdHitFull", [0, 0]),
        comp("CC_comBanner", "AdBannerStrip", [0, 466])]},
    "AdInterstitialCard": {"size": [520, 420], "children": [
        image("bg", "ad_card", [0, 0], [520, 420]),
        comp("cc_buttonPanel", "AdHitCard", [0, 0]),
        loader("cc_advIcon", [20, 20], [480, 240]),
        comp("cc_buttonPanelSmall", "AdHitImage", [20, 20]),
        image("badge", "ad_badge", [28, 28], [48, 28]),
        text("cc_advTitle", [20, 270], [480, 34], "", 26, "#ffe58a", "center"),
        text("cc_advDesc", [20, 306], [480, 44], "", 18, "#d8d0ff", "center"),
        comp("cc_btnClick", "AdCtaButton", [180, 354]),
        comp("cc_button_close", "AdCloseButton", [466, 6])]},
    "PanelLocalInterstitial": {"size": [1024, 576], "children": [
        comp("cc_buttonFull", "AdHitFull", [0, 0]),
        comp("card", "AdInterstitialCard", [252, 78])]},
}

MAIN_IMAGES = {
    "ad_dialog": {"atlas": "ad", "rect": [0, 0, 240, 180], "scale9": [40, 40, 160, 100]},
    "ad_yes": {"atlas": "ad", "rect": [256, 0, 180, 64], "scale9": [32, 0, 116, 64]},
    "ad_no": {"atlas": "ad", "rect": [256, 80, 180, 64], "scale9": [32, 0, 116, 64]},
}

MAIN_COMPONENTS = {
    "AdDialogYes": button([200, 64], [
        image("bg", "ad_yes", [0, 0], [200, 64]),
        text("title", [20, 16], [180, 32], "Watch", 26, "#ffffff", "center")]),
    "AdDialogNo": button([200, 64], [
        image("bg", "ad_no", [0, 0], [200, 64]),
        text("title", [0, 16], [200, 32], "No, thanks", 26, "#ffffff", "center")]),
    "PanelAdDialog": {"size": [1024, 576], "children": [
        image("bg", "ad_dialog", [232, 128], [560, 320]),
        text("cc_text_desc", [272, 168], [480, 150], "", 26, "#ffffff", "center"),
        comp("cc_button_no", "AdDialogNo", [282, 352]),
        comp("cc_button_yes", "AdDialogYes", [542, 352])]},
}

BASE_IMAGES = {"white_dot": {"atlas": "dot", "rect": [0, 0, 16, 16]}}


def update_package(pkg, atlas, images, components):
    path = os.path.join(FGUI, pkg, pkg + "_fui.bytes")
    with open(path, encoding="utf-8") as f:
        desc = json.load(f)
    atlases = desc.setdefault("atlases", [])
    if not any(a.get("file") == atlas for a in atlases):
        atlases.append({"file": atlas})
    imgs = desc.setdefault("images", {})
    for k, v in images.items():
        imgs[k] = v
    comps = desc.setdefault("components", {})
    for k, v in components.items():
        comps[k] = v
    with open(path, "w", encoding="utf-8") as f:
        json.dump(desc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    render(CHANNEL_SVG, "ad_channel.svg", os.path.join(FGUI, "channel", "channel_ad.png"), 512, 256)
    render(MAIN_SVG, "ad_main.svg", os.path.join(FGUI, "main", "main_ad.png"), 512, 256)
    render(DOT_SVG, "ad_dot.svg", os.path.join(FGUI, "base", "base_dot.png"), 16, 16)
    update_package("channel", "ad", CHANNEL_IMAGES, CHANNEL_COMPONENTS)
    update_package("main", "ad", MAIN_IMAGES, MAIN_COMPONENTS)
    update_package("base", "dot", BASE_IMAGES, {})


if __name__ == "__main__":
    main()
