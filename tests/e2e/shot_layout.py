#!/usr/bin/env python3
"""Checks a screenshot of the first loading screen: the background reaches every edge and the
progress bar's frame is centred on the screen. With --menu, a screenshot of the main menu: the
background reaches every edge and the anchored groups sit at their corners, drawn.
With --battle KIND, a screenshot of a battle: the scene reaches every edge, the picture is not flat,
and for KIND fight the HUD's anchored nodes sit at their edges, drawn; for lvup and result the
centred screen's nodes are drawn where the centring puts them.
usage: shot_layout.py SHOT.png
       shot_layout.py SHOT.png --menu ASSETS
       shot_layout.py SHOT.png --battle fight|lvup|result ASSETS"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
import png2ppm  # noqa: E402


def read_png(path):
    """Width, height and a pixel reader (x, y) -> (r, g, b), through the art tools' PNG reader."""
    w, h, bpp, rows = png2ppm.read_png(path)
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def edge_fails(w, h, px):
    fails = []
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3), (w - 3, h // 2), (2, h // 2), (w // 2, 2),
                 (w // 2, h - 3)):
        if max(px(x, y)) < 12:
            fails.append(f'black at ({x}, {y}): the background does not reach the edge')
    return fails


def drawn(px, x0, y0, x1, y1):
    """Some pixels of the box differ clearly from the others: something is drawn there."""
    colours = set()
    for k in range(7):
        for j in range(7):
            r, g, b = px(int(x0 + (x1 - x0) * k / 6), int(y0 + (y1 - y0) * j / 6))
            colours.add((r // 16, g // 16, b // 16))
    return len(colours) > 2


def group_rect(comps, comp, name):
    for ch in comps[comp].get("children", []):
        if ch.get("name") == name:
            x, y = ch.get("xy", [0, 0])
            w, h = ch.get("size", [0, 0])
            return x, y, w, h
    return None


# Anchored groups of the main menu: name -> (dx, dy), -1 left/top, 1 right/bottom, 0 not moved.
MENU_ANCHORS = {"cc_groupBtns": (1, 1), "cc_groupLeft": (-1, 0)}


def menu_fails(path, w, h, px, assets):
    fails = edge_fails(w, h, px)
    with open(os.path.join(assets, "Game", "fgui", "main", "main_fui.bytes"), encoding="utf-8") as f:
        comps = json.load(f)["components"]
    if "Panel_zhuejiemian" not in comps:
        return fails + ["the package has no Panel_zhuejiemian"]
    # The design surface fits the window by its width or height; the screen's edge rule moves an
    # anchored group by half the excess width, and by half the excess height up to 36.
    scale = min(w / 1024, h / 576)
    root_w, root_h = w / scale, h / scale
    off_x = (root_w - 1024) / 2
    off_y = (min(root_h, 648) - 576) / 2
    for name, (dx, dy) in MENU_ANCHORS.items():
        r = group_rect(comps, "Panel_zhuejiemian", name)
        if r is None:
            fails.append(f'the menu has no {name}')
            continue
        x, y, gw, gh = r
        sx = (x + (root_w - 1024) / 2 + dx * off_x) * scale
        sy = (y + (root_h - 576) / 2 + dy * off_y) * scale
        ex, ey = sx + gw * scale, sy + gh * scale
        if dx == 1 and abs(ex - w) > w * 0.2 or dx == -1 and sx > w * 0.2:
            fails.append(f'{name} is not at its edge: x {sx:.0f} to {ex:.0f} on a {w} wide screen')
        if not drawn(px, max(sx, 0), max(sy, 0), min(ex, w - 1), min(ey, h - 1)):
            fails.append(f'{name} shows nothing at ({sx:.0f}, {sy:.0f}) to ({ex:.0f}, {ey:.0f})')
    return fails


def load_comps(assets):
    with open(os.path.join(assets, "Game", "fgui", "main", "main_fui.bytes"), encoding="utf-8") as f:
        return json.load(f)["components"]


def node_rect(comps, comp, name):
    """A node's design rectangle; a component without a size of its own takes its source's."""
    for ch in comps[comp].get("children", []):
        if ch.get("name") == name:
            x, y = ch.get("xy", [0, 0])
            w, h = ch.get("size") or comps.get(ch.get("src"), {}).get("size", [0, 0])
            return x, y, w, h
    return None


def not_flat(w, h, px):
    """The picture is neither blank nor a single colour: a grid of samples shows many colours."""
    colours = set()
    for k in range(40):
        for j in range(24):
            r, g, b = px(int((w - 1) * k / 39), int((h - 1) * j / 23))
            colours.add((r // 8, g // 8, b // 8))
    return [] if len(colours) >= 24 else [f'only {len(colours)} colours: the picture is blank or flat']


# The battle's HUD: nodes the screen anchors to an edge -> (dx, dy) as in the menu; nodes that
# only show in other modes are left out.
HUD_ANCHORS = {"cc_topGroup": (0, -1), "cc_buttonSetting": (1, -1), "cc_topLeft": (-1, -1),
               "cc_bottomRight": (1, 1)}
# Centred screens over the battle and a node of each that must be drawn.
CENTRED = {"lvup": ("Panel_shengji", ["cc_listSkill", "banner"]),
           "result": ("Panel_jieguo", ["cc_buttonOk", "ribbon"])}


def placed(w, h, x, y, dx, dy):
    """Screen point of design point (x, y) of a screen whose node is anchored by (dx, dy)."""
    scale = min(w / 1024, h / 576)
    root_w, root_h = w / scale, h / scale
    off_x = (root_w - 1024) / 2
    off_y = (min(root_h, 648) - 576) / 2
    return (x + (root_w - 1024) / 2 + dx * off_x) * scale, (y + (root_h - 576) / 2 + dy * off_y) * scale, scale


def battle_fails(w, h, px, assets, kind):
    fails = edge_fails(w, h, px) + not_flat(w, h, px)
    comps = load_comps(assets)
    checks = [("PanelGame", n, d) for n, d in HUD_ANCHORS.items()] if kind == "fight" else \
        [(CENTRED[kind][0], n, (0, 0)) for n in CENTRED[kind][1]]
    for comp, name, (dx, dy) in checks:
        r = node_rect(comps, comp, name)
        if r is None:
            fails.append(f'{comp} has no {name}')
            continue
        x, y, nw, nh = r
        sx, sy, scale = placed(w, h, x, y, dx, dy)
        ex, ey = sx + nw * scale, sy + nh * scale
        edge = w * 0.2
        if dx == 1 and abs(ex - w) > edge or dx == -1 and sx > edge:
            fails.append(f'{name} is not at its side edge: x {sx:.0f} to {ex:.0f} on a {w} wide screen')
        if dy == -1 and sy > h * 0.2 or dy == 1 and abs(ey - h) > h * 0.2:
            fails.append(f'{name} is not at its top or bottom edge: y {sy:.0f} to {ey:.0f} on a {h} high screen')
        if dx == 0 and abs((sx + ex) / 2 - w / 2) > w * 0.02 + abs(x + nw / 2 - 512) * scale:
            fails.append(f'{name} is off the centre: x {sx:.0f} to {ex:.0f}')
        if not drawn(px, max(sx, 0), max(sy, 0), min(ex, w - 1), min(ey, h - 1)):
            fails.append(f'{name} shows nothing at ({sx:.0f}, {sy:.0f}) to ({ex:.0f}, {ey:.0f})')
    return fails


def main():
    path = sys.argv[1]
    if len(sys.argv) > 4 and sys.argv[2] == '--battle':
        w, h, px = read_png(path)
        fails = battle_fails(w, h, px, sys.argv[4], sys.argv[3])
        for f in fails:
            print(f'{path}: {f}')
        sys.exit(1 if fails else 0)
    if len(sys.argv) > 3 and sys.argv[2] == '--menu':
        w, h, px = read_png(path)
        fails = menu_fails(path, w, h, px, sys.argv[3])
        for f in fails:
            print(f'{path}: {f}')
        sys.exit(1 if fails else 0)
    w, h, px = read_png(path)
    fails = []
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3), (w - 3, h // 2)):
        if max(px(x, y)) < 12:
            fails.append(f'black at ({x}, {y}): the background does not reach the edge')
    # The bar's frame is the lavender outline in the lower quarter.
    xs = [x for y in range(int(h * 0.74), int(h * 0.84), 2) for x in range(0, w, 2)
          if (lambda r, g, b: b > 200 and r > 140 and b - g > 40)(*px(x, y))]
    if not xs:
        fails.append('no progress bar frame found')
    else:
        centre = (min(xs) + max(xs)) / 2
        if abs(centre - w / 2) > w * 0.01:
            fails.append(f'bar centred at x {centre:.0f}, screen centre {w / 2:.0f}')
    for f in fails:
        print(f'{path}: {f}')
    sys.exit(1 if fails else 0)


if __name__ == '__main__':
    main()
