"""Shared by the layout tools: the node records of a package layout, and an SVG rendered to PNG."""
import os
import subprocess
from collections import OrderedDict

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "arial_btg"


def image(name, src, xy, size=None, **kw):
    d = OrderedDict([("type", "image"), ("name", name), ("src", src), ("xy", list(xy))])
    if size:
        d["size"] = list(size)
    d.update(kw)
    return d


def text(name, xy, size, value="", font_size=24, color="#ffffff", align="center", **kw):
    d = OrderedDict([("type", "text"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("text", OrderedDict([("text", value), ("font", FONT), ("size", font_size), ("color", color),
                                           ("align", align), ("autoSize", "none")]))])
    d.update(kw)
    return d


def graph(name, xy, size, color, **kw):
    d = OrderedDict([("type", "graph"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("graph", OrderedDict([("shape", "rect"), ("lineSize", 0), ("fillColor", color)]))])
    d.update(kw)
    return d


def comp(name, src, xy, **kw):
    d = OrderedDict([("type", "component"), ("name", name), ("src", src), ("xy", list(xy))])
    d.update(kw)
    return d


def group(name, xy, size, **kw):
    d = OrderedDict([("type", "group"), ("name", name), ("xy", list(xy)), ("size", list(size))])
    d.update(kw)
    return d


def lst(name, xy, size, item, layout="row", **kw):
    d = OrderedDict([("type", "list"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("list", OrderedDict([("layout", layout), ("lineGap", 4), ("colGap", 4),
                                           ("defaultItem", item), ("selectionMode", "none")]))])
    d.update(kw)
    return d


def shows(controller, pages):
    return [OrderedDict([("type", "display"), ("controller", controller), ("pages", pages)])]


def loader(name, xy, size, **kw):
    d = OrderedDict([("type", "loader"), ("name", name), ("xy", list(xy)), ("size", list(size)),
                     ("loader", OrderedDict([("url", ""), ("fill", "scale"), ("align", "center"),
                                             ("valign", "middle")]))])
    d.update(kw)
    return d


def render(svg_text, name, out_png, w, h):
    src = os.path.join(HERE, name)
    with open(src, "w", encoding="utf-8") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), src, "-o", out_png], check=True)
