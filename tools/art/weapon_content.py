#!/usr/bin/env python3
"""Writes the weapon and bullet content: the view templates under assets/Game/res/prefab/{weapon,bullet}/
(over the frames of the "weapons" atlas that weapon_art.py draws), their weapon_db, weapon_up_db,
bullet_db and language rows in allCfgDb.json, the skills that grant and evolve them in skill_data.json,
and the exploding monster's row. Rows of the same id are replaced, so running it again is harmless.
Run from anywhere: python3 tools/art/weapon_content.py
"""
import json
import os
from collections import OrderedDict
from cfg_rows import lang, write_json, write_list, write_rows

HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game"))
PREFAB = os.path.join(GAME, "res", "prefab")
CFG = os.path.join(GAME, "cfg", "allCfgDb.json")
SKILLS = os.path.join(GAME, "cfg", "skill_data.json")

HERO_LAYER = "HeroBullet"
MONSTER_LAYER = "MonsterBullet"


def T(p=(0, 0, 0), r=(0, 0, 0), s=(1, 1, 1)):
    return {"p": list(p), "r": list(r), "s": list(s)}


def sp(name):
    return {"atlas": "weapons", "sprite": name}


def frames(look, idx):
    return [sp(f"{look}_{i}") for i in idx]


class Tpl:
    """Builds one template; ids are handed out in creation order."""

    def __init__(self, name, layer):
        self.next_id = 1
        self.layer = layer
        self.root = self.node(name)

    def node(self, name, t=None, active=True):
        n = {"name": name, "id": self.next_id, "layer": self.layer, "t": t or T(), "components": [], "children": []}
        if not active:
            n["active"] = False
        self.next_id += 1
        return n

    def child(self, parent, name, t=None, active=True):
        n = self.node(name, t, active)
        parent["children"].append(n)
        return n

    @staticmethod
    def comp(n, type_, **props):
        n["components"].append({"type": type_, "props": props})
        return n

    def sprite(self, n, first, order=0, color=None):
        props = {"sprite": sp(first)}
        if order:
            props["sortingOrder"] = order
        if color:
            props["color"] = color
        return self.comp(n, "SpriteRenderer", **props)

    def player(self, n, anims, fps=10, loop=True, awake=None):
        """anims: list of (name, [frame names]); the renderer is the node's own."""
        props = {"fps": fps, "loop": loop, "render": {"ref": n["id"]},
                 "anims": [{"name": a, "sprites": [sp(f) for f in fs]} for a, fs in anims]}
        if awake:
            props["playOnAwakeAnim"] = awake
        return self.comp(n, "SpriteSheetPlayer", **props)

    def view(self, parent, name, anims, fps=10, loop=True, order=0, t=None, active=True, awake=None):
        n = self.child(parent, name, t, active)
        self.sprite(n, anims[0][1][0], order)
        self.player(n, anims, fps, loop, awake)
        return n

    def body(self, kinematic=True):
        self.comp(self.root, "Body2D", bodyType="Kinematic" if kinematic else "Dynamic", gravityScale=0,
                  fixedRotation=True)

    def circle(self, n, radius):
        self.comp(n, "CircleCollider", isTrigger=True, radius=radius)

    def box(self, n, size):
        self.comp(n, "BoxCollider", isTrigger=True, size=list(size))

    def particles(self, n, colour, rate=30.0, size=(0.08, 0.16), speed=(0.5, 1.5), life=(0.3, 0.6), play=True):
        self.comp(n, "ParticleSystem", duration=1.0, loop=True, playOnAwake=play, startLifetime=list(life),
                  startSpeed=list(speed), startSize=list(size), startColor=[colour, colour],
                  simulationSpace="World", maxParticles=48, rateOverTime=rate, shape="Circle", radius=0.2,
                  colorOverLifetime=[[0.0, 1.0, 1.0, 1.0, 1.0], [1.0, 1.0, 1.0, 1.0, 0.0]],
                  sizeOverLifetime=[[0.0, 1.0], [1.0, 0.2]], textureSheet=True, tilesX=2, tilesY=2,
                  sheetCycles=1.0, sheetStartFrame=[0.0, 4.0],
                  sprite={"asset": "Assets/Game/res/texture/effect/spark_sheet.png", "kind": "Texture"},
                  material={"name": "Effect-Additive", "tint": [1.0, 1.0, 1.0, 1.0], "blend": "Add"},
                  sortingLayer=0, sortingOrder=20)

    def trail(self, n, colour, time=0.25, width=0.18):
        self.comp(n, "TrailRenderer", time=time, startWidth=width, endWidth=0.0, startColor=colour,
                  endColor=[colour[0], colour[1], colour[2], 0.0], minVertexDistance=0.05, emitting=True)

    def doc(self):
        return {"format": "tpl/1", "root": self.root}


def ref(n):
    return {"ref": n["id"]}


# ---------------------------------------------------------------- bullet templates
def plain(name, look, idx, radius=0.18, fps=12, layer=HERO_LAYER, scale=1.0, comps=()):
    t = Tpl(name, layer)
    t.body()
    t.circle(t.root, radius)
    v = t.view(t.root, "View", [("normal", [f"{look}_{i}" for i in idx])], fps=fps, t=T(s=(scale, scale, 1)))
    for c, props in comps:
        Tpl.comp(v, c, **props)
    return t


def tpl_axe(name):
    t = plain(name, "axe", (0, 1, 2), radius=0.22)
    Tpl.comp(t.root["children"][0], "BulletFuTouAnim", rotateSpeed=6)
    return t


def tpl_whip(name):
    return plain(name, "whip", (0, 1), radius=0.3, comps=[("BulletBianZiAnim", {"time": 0.2})])


def tpl_alpha(name, look, idx, radius, total, scale=1.0, layer=HERO_LAYER):
    t = plain(name, look, idx, radius=radius, scale=scale, layer=layer)
    v = t.root["children"][0]
    Tpl.comp(v, "BulletAlphaAnim", totalTime=total, fadeInTime=0.03, fadeOutTime=0.1, render=ref(v))
    return t


def tpl_water(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    t.circle(t.root, 0.9)
    v = t.child(t.root, "View")
    drop = t.view(v, "drop", [("normal", ["water_0"])], order=2)
    circ = t.view(v, "circle", [("normal", ["water_1", "water_2", "water_3"])], fps=8, active=False)
    Tpl.comp(v, "BulletShengShuiAnim", dropSprite=ref(drop), circleSprite=ref(circ), dropTime=0.5)
    return t


def tpl_bolt(name, super_=False):
    t = Tpl(name, HERO_LAYER)
    t.body()
    t.circle(t.root, 0.5)
    root = t.child(t.root, "root", T(p=(0, 10, 0)))
    bottom = t.view(root, "bottom", [("normal", ["bolt_0", "bolt_1"])], fps=16, t=T(p=(0, 1.28, 0)))
    top = t.view(root, "top", [("normal", ["bolt_1", "bolt_0"])], fps=16, t=T(p=(0, 3.84, 0)))
    v = t.view(t.root, "View", [("normal", ["blast_0", "blast_1", "blast_2"])], fps=12, loop=False, active=False)
    props = dict(view=ref(v), bottom=ref(bottom), top=ref(top), root=ref(root))
    if super_:
        eff = t.child(t.root, "effect", active=False)
        t.particles(eff, [1.0, 1.0, 0.6, 1.0])
        props["effect"] = ref(eff)
        Tpl.comp(t.root, "BulletShanDianSuperAnim", **props)
    else:
        Tpl.comp(t.root, "BulletShanDianAnim", **props)
    return t


def tpl_pigeon(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    t.circle(t.root, 0.45)
    v = t.view(t.root, "View", [("normal", ["bird_0", "bird_1"])], fps=10)
    t.trail(v, [1.0, 1.0, 1.0, 0.35])
    return t


def tpl_orb(name):
    t = plain(name, "orb", (0, 1), radius=0.2)
    return t


def tpl_line(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col", T(p=(0.4, 0, 0)))
    t.box(col, (0.8, 0.12))
    t.view(t.root, "View", [("normal", ["line_0", "line_1"])], fps=12, t=T(p=(0.4, 0, 0)))
    return t


def tpl_array(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col")
    t.circle(col, 0.7)
    v = t.view(t.root, "View", [("start", ["array_0"]), ("fly", ["array_0", "array_1"]), ("end", ["array_1", "array_1"])],
               fps=10, loop=False, t=T(p=(0, 3, 0)))
    hole = t.view(t.root, "hole", [("normal", ["array_2", "array_3"])], fps=8, loop=False, t=T(p=(0, 2.2, 0)))
    Tpl.comp(t.root, "BulletJianZhenAnim", view=ref(v), hole=ref(hole), col=ref(col))
    return t


def tpl_meteor(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col")
    t.circle(col, 0.9)
    yun = t.view(t.root, "View", [("fly", ["meteor_0", "meteor_1"])], fps=10, t=T(p=(0, 11, 0)), order=3)
    seal = t.view(t.root, "yinZhang", [("normal", ["seal_0", "seal_1"])], fps=8, loop=False, active=False)
    ken = t.view(t.root, "ken", [("ken", ["crater_0", "crater_1"])], fps=1, active=False)
    Tpl.comp(ken, "BulletAlphaAnim", totalTime=3.0, fadeInTime=0.03, fadeOutTime=0.6, render=ref(ken))
    boom = t.view(t.root, "boom", [("normal", ["blast_0", "blast_1", "blast_2"])], fps=12, loop=False, active=False,
                  order=4)
    Tpl.comp(t.root, "BulletYunShiAnim_big", yunShi=ref(yun), yinZhang=ref(seal), ken=ref(ken), boom=ref(boom),
             col=ref(col), startDelay=0.6)
    return t


def tpl_dragon(name):
    t = plain(name, "dragon", (0, 1), radius=0.25)
    t.particles(t.root["children"][0], [1.0, 0.5, 0.1, 1.0], rate=20)
    return t


def tpl_saw(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    v = t.child(t.root, "View")
    inside = t.view(v, "inside", [("normal", ["saw_0", "saw_1"])], fps=12, active=False)
    t.circle(inside, 0.3)
    outside = t.view(v, "outside", [("normal", ["saw_1", "saw_0"])], fps=12, active=False, t=T(s=(0.7, 0.7, 1)))
    t.circle(outside, 0.22)
    Tpl.comp(v, "BulletDianJuAnim", insideTemplate=ref(inside), outsideTemplate=ref(outside))
    return t


def tpl_blade(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col", T(p=(0.5, 0, 0)))
    t.box(col, (1.2, 1.0))
    v = t.view(t.root, "View", [("normal", ["blade_0", "blade_1", "blade_2", "blade_2"])], fps=20, loop=False,
               t=T(p=(0.3, 0, 0)))
    node = t.child(t.root, "node")
    t.sprite(node, "dagger_0", order=2)
    tr = t.child(node, "Trail")
    t.trail(tr, [0.8, 0.95, 1.0, 0.8], time=0.12, width=0.3)
    Tpl.comp(t.root, "DaoGuang", node=ref(node), trail=ref(tr))
    return t


def tpl_slash(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    t.box(t.root, (1.4, 0.9))
    v = t.view(t.root, "View", [("start", ["blade_0"]), ("loop", ["blade_1", "blade_2"]), ("end", ["blade_2", "blade_0"])],
               fps=16, loop=False)
    Tpl.comp(v, "BulletFullAnim", player=ref(v))
    return t


def tpl_aura(name):
    t = plain(name, "aura", (0, 1), radius=0.9, fps=6)
    Tpl.comp(t.root["children"][0], "BulletDaSuanAnim", rotateSpeed=0.6)
    return t


def tpl_flame(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col", T(p=(0.6, 0, 0)))
    t.box(col, (1.2, 0.5))
    t.view(t.root, "View", [("normal", ["flame_1"]), ("start", ["flame_0"]), ("idle", ["flame_1", "flame_2"]),
                            ("end", ["flame_3"])], fps=10, t=T(p=(0.64, 0, 0)))
    return t


def tpl_flame_super(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col", T(p=(0.9, 0, 0)))
    t.box(col, (1.8, 0.7))
    t.view(t.root, "View", [("normal", ["flame_1"]), ("start", ["flame_0"]), ("idle", ["flame_1", "flame_2"]),
                            ("end", ["flame_3"])], fps=10, t=T(p=(0.9, 0, 0), s=(1.5, 1.3, 1)))
    ps = t.child(t.root, "ps", T(p=(0.6, 0, 0)))
    t.particles(ps, [1.0, 0.55, 0.1, 1.0], rate=40, speed=(1.5, 3.0))
    return t


def tpl_cross(name, chan_ying=False):
    t = plain(name, "cross", (0, 1), radius=0.22)
    if chan_ying:
        images = []
        for k in range(3):
            n = t.child(t.root, f"chanYing{k}")
            t.sprite(n, "cross_0", color=[1, 1, 1, 0.5 - 0.12 * k])
            images.append(ref(n))
        Tpl.comp(t.root["children"][0], "BulletAnim_ChanYing", chanYing=images, delayTime=0.06, rotateSpeed=2)
    return t


def tpl_rune(name):
    t = plain(name, "rune", (0, 1), radius=0.18)
    t.trail(t.root["children"][0], [0.4, 1.0, 0.6, 1.0], time=0.3)
    return t


def tpl_hole(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    col = t.child(t.root, "col")
    t.circle(col, 1.0)
    v = t.view(t.root, "View", [("start", ["hole_0", "hole_1"]), ("run", ["hole_2", "hole_3"]),
                                ("boomBefore", ["hole_4", "hole_5"]), ("boom", ["hole_6", "hole_7"])], fps=10, loop=False)
    boom = t.view(t.root, "boom", [("boom", ["blast_0", "blast_1", "blast_2"])], fps=12, loop=False, active=False,
                  t=T(s=(2, 2, 1)))
    Tpl.comp(t.root, "BulletHeiDongAnim", view=ref(v), boom=ref(boom), col=ref(col))
    return t


def tpl_beam(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    ray = t.view(t.root, "View", [("normal", ["ray_0", "ray_1"])], fps=12, t=T(p=(0, 1.28, 0), s=(1, 6, 1)), order=5)
    t.view(t.root, "View2", [("normal", ["ray_1", "ray_0"])], fps=12, t=T(p=(0, 1.28, 0), s=(2, 6, 1)), order=4)
    col = t.child(t.root, "col", T(p=(0, 15, 0)))
    t.circle(col, 0.8)
    t.view(t.root, "fx_begain_glow", [("normal", ["beamglow_0"])], order=6)
    t.view(t.root, "fx_end_glow", [("normal", ["beamglow_0"])], order=6, t=T(p=(0, 15, 0)))
    smoke = t.child(t.root, "fx_smoke02")
    t.particles(smoke, [1.0, 0.8, 1.0, 0.7], rate=24, play=False)
    t.view(t.root, "heroView", [("hide", ["beamhero_3", "beamhero_2", "beamhero_1"]),
                                ("show", ["beamhero_1", "beamhero_2", "beamhero_3"]),
                                ("loop_start", ["beamhero_3", "beamhero_2"]), ("loop", ["beamhero_2", "beamhero_3"])],
           fps=10, loop=False, order=7)
    return t


def tpl_pentagram(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    t.box(t.root, (10.24, 5.76))
    v = t.view(t.root, "View", [("normal", ["pentagram_0", "pentagram_1"])], fps=6, t=T(s=(2, 2, 1)), order=1)
    Tpl.comp(v, "BulletAlphaAnim", totalTime=2.0, fadeInTime=0.2, fadeOutTime=0.4, render=ref(v))
    return t


def tpl_book(name):
    return plain(name, "book", (0, 1), radius=0.25, fps=6)


def tpl_boom(name, layer, radius=0.8):
    t = tpl_alpha(name, "blast", (0, 1, 2), radius, 0.35, scale=1.6, layer=layer)
    return t


def tpl_strike(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    rot = t.child(t.root, "rotNode")
    yun = t.view(rot, "View", [("normal", ["bolt_0", "bolt_1"])], fps=16, t=T(p=(0, 3, 0), s=(0, 4, 1)))
    ken = t.view(t.root, "ken", [("ken", ["crater_0", "crater_1"])], fps=1, active=False, t=T(s=(0.6, 0.6, 1)))
    Tpl.comp(ken, "BulletAlphaAnim", totalTime=1.5, fadeInTime=0.03, fadeOutTime=0.5, render=ref(ken))
    col = t.child(t.root, "col", T(s=(0, 0, 0)))
    t.circle(col, 0.8)
    ps = t.child(t.root, "ps", active=False)
    t.particles(ps, [0.9, 0.95, 1.0, 1.0], rate=30, speed=(1.0, 2.5))
    Tpl.comp(t.root, "BulletLeiFaAnim", rotNode=ref(rot), yunShi=ref(yun), ken=ref(ken), col=ref(col), ps=ref(ps),
             startDelay=0.2)
    return t


def tpl_shower(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    v = t.child(t.root, "View")
    small = t.child(v, "small", active=False)
    yun = t.view(small, "yunShi", [("fly", ["meteor_0", "meteor_1"]), ("end", ["blast_0", "blast_1"])], fps=10,
                 t=T(p=(0, 11, 0), s=(0.5, 0.5, 1)), order=3)
    sh = t.child(small, "shadow", T(s=(0.5, 0.5, 1)))
    t.sprite(sh, "shadow_0", color=[1, 1, 1, 0])
    ken = t.view(small, "ken", [("ken", ["crater_0", "crater_1"])], fps=1, active=False, t=T(s=(0.5, 0.5, 1)))
    Tpl.comp(ken, "BulletAlphaAnim", totalTime=2.0, fadeInTime=0.03, fadeOutTime=0.5, render=ref(ken))
    col = t.child(small, "col")
    t.circle(col, 0.5)
    Tpl.comp(small, "BulletYunShiAnim_small", yunShi=ref(yun), shadow=ref(sh), ken=ref(ken), col=ref(col))
    Tpl.comp(v, "BulletYunShiAnim", smallYunShi=ref(small))
    return t


def tpl_laser(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    pre = t.child(t.root, "preRay", T(p=(0, 0, 0), s=(0.1, 35, 1)))
    t.sprite(pre, "line_0", color=[1, 0.3, 0.3, 0.5])
    light = t.child(t.root, "light", T(s=(1.5, 6, 1)), active=False)
    t.sprite(light, "beamglow_0", order=3)
    ray = t.child(t.root, "ray", T(s=(0.1, 35, 1)), active=False)
    t.sprite(ray, "ray_0", order=2)
    col = t.child(t.root, "col", T(p=(0, 8, 0)))
    t.box(col, (0.5, 16))
    ps = t.child(t.root, "ps")
    t.particles(ps, [1.0, 0.6, 1.0, 1.0], rate=20)
    Tpl.comp(t.root, "BulletJiGuangAnim", preRay=ref(pre), lightSprite=ref(light), ray=ref(ray), col=ref(col),
             ps=ref(ps))
    return t


def tpl_wheel(name):
    t = Tpl(name, HERO_LAYER)
    t.body()
    chilun = t.view(t.root, "chilun", [("start", ["wheel_0"]), ("run", ["wheel_0", "wheel_1"])], fps=12, loop=False)
    t.circle(chilun, 0.45)
    tr = t.child(chilun, "Trail", active=False)
    t.trail(tr, [1.0, 0.6, 0.2, 0.8], time=0.3, width=0.5)
    tuo = t.child(t.root, "tuoying")
    for k in range(2):
        t.view(tuo, f"ying{k}", [("TuoYing", ["wheel_1", "wheel_0"])], fps=8, loop=False, t=T(p=(-0.4 * (k + 1), 0, 0)))
    Tpl.comp(t.root, "BulletChiLunAnim", chilun=ref(chilun), tuoying=ref(tuo))
    return t


def tpl_spark(name):
    t = plain(name, "spark", (0, 1), radius=0.12)
    v = t.root["children"][0]
    Tpl.comp(v, "BulletAnim_RandomSprite", player=ref(v))
    return t


# ---------------------------------------------------------------- weapon templates
def w_plain(name, look="mount_0"):
    t = Tpl(name, "Hero")
    t.root["t"] = T(p=(0.25, 0.1, 0))
    v = t.child(t.root, "view")
    t.sprite(v, look, order=1)
    return t


def w_pigeon(name, second=False):
    t = Tpl(name, "Hero")
    bird = t.view(t.root, "bird", [("normal", ["bird_0", "bird_1"])], fps=8, order=3, awake="normal")
    circle = t.child(t.root, "circle", T(s=(0.6, 0.6, 1)))
    t.sprite(circle, "ring_0", color=[1, 1, 1, 0.7])
    if second:
        c2 = t.child(t.root, "circle2", T(s=(0.6, 0.6, 1)))
        t.sprite(c2, "ring_1", color=[1, 1, 1, 0.7])
    return t


def w_swords(name):
    t = Tpl(name, "Hero")
    item = t.child(t.root, "item", active=False)
    t.view(item, "View", [("normal", ["sword_0", "sword_1", "sword_2"])], fps=1, order=3)
    sh = t.child(item, "shadow", T(p=(0.1, -0.3, 0), s=(0.6, 0.6, 1)))
    t.sprite(sh, "sword_0", color=[0, 0, 0, 0.35])
    return t


def w_blade(name):
    t = Tpl(name, "Hero")
    v = t.child(t.root, "View")
    t.sprite(v, "dagger_0", order=3)
    return t


def w_saw(name):
    t = Tpl(name, "Hero")
    v = t.view(t.root, "View", [("normal", ["saw_0", "saw_1"])], fps=12, order=1, awake="normal",
               t=T(p=(0.25, 0.1, 0), s=(0.4, 0.4, 1)))
    up = t.child(t.root, "diFengUp", active=False)
    mv = t.child(t.root, "diFengMove", active=False)
    Tpl.comp(t.root, "DianJu", view=ref(v), diFengUp=ref(up), diFengMove=ref(mv))
    return t


def w_once(name, comp):
    t = w_plain(name)
    Tpl.comp(t.root, comp)
    return t


# ---------------------------------------------------------------- rows
def bullet(bid, cls, tpl, sound="", **kw):
    row = OrderedDict(id=bid, type=0, classId=cls, speed=0.0)
    if sound:
        row["startSound"] = sound
    row.update(lifeTime=1.0, lifeCount=1, atk=10)
    row.update(kw)
    row.setdefault("sortingOrder", 10)
    row["prefab"] = f"Assets/Game/res/prefab/bullet/Bullet_{bid}.prefab"
    return row, tpl


# id: (row, template builder)
BULLETS = OrderedDict()


def B(bid, cls, tplfn, sound="", **kw):
    BULLETS[bid] = bullet(bid, cls, tplfn, sound, **kw)


B("1002", 10, tpl_rune, "shot_moth.ogg", speed=5.0, lifeTime=3.0, atk=6, bTrack=True)
B("1008", 16, tpl_flame, type=2, speed=4.0, lifeTime=0.8, lifeCount=999, atk=4, bThrough=True, atkDeltaTime=0.25,
  sortingOrder=11)
B("1101", 1, tpl_axe, "shot_axe.ogg", speed=7.0, lifeTime=2.0, lifeCount=3, atk=18, bKeepDir=True)
B("1102", 1, tpl_axe, "shot_axe.ogg", speed=8.0, lifeTime=2.5, lifeCount=999, atk=22, bThrough=True, bKeepDir=True)
B("1103", 0, tpl_whip, "shot_whip.ogg", lifeTime=0.3, lifeCount=999, atk=14, bThrough=True, bStayOnRole=True,
  bIgnoreTime=True)
B("1104", 0, lambda n: plain(n, "magic", (0, 1), radius=0.16), "shot_magic.ogg", speed=8.0, lifeTime=2.0, atk=10,
  bTrack=True, boomBulletId="1105")
B("1105", 0, lambda n: tpl_boom(n, HERO_LAYER, 0.6), lifeTime=0.35, lifeCount=999, atk=5, bThrough=True,
  bIgnoreTime=True)
# The holy water falls from above and its pool lies flat: neither turns with its direction.
B("1106", 5, tpl_water, "shot_water.ogg", lifeTime=3.0, lifeCount=999, atk=6, bThrough=True, atkDeltaTime=0.5,
  rndBornRadius=2.0, sortingOrder=5, bKeepDir=True)
B("1107", 2, tpl_water, "shot_water.ogg", speed=0.8, lifeTime=4.0, lifeCount=999, atk=8, bThrough=True,
  atkDeltaTime=0.4, rndBornRadius=2.5, sortingOrder=5, bKeepDir=True)
B("1108", 0, tpl_bolt, "shot_bolt.ogg", lifeTime=0.5, lifeCount=999, atk=20, bThrough=True, bIgnoreTime=True)
B("1109", 8, tpl_pigeon, "shot_pigeon.ogg", speed=9.0, lifeTime=3.0, lifeCount=999, atk=16, bThrough=True,
  rndBornRadius=2.0)
B("1110", 8, tpl_pigeon, "shot_pigeon.ogg", speed=10.0, lifeTime=3.0, lifeCount=999, atk=20, bThrough=True,
  rndBornRadius=2.2)
B("1112", 0, tpl_orb, "shot_orb.ogg", speed=4.0, lifeTime=2.0, lifeCount=999, atk=12, bThrough=True,
  nextBulletId="1115", nextBulletTime=1.0, linkBulletId="1113")
B("1113", 0, tpl_line, lifeTime=0.3, lifeCount=999, atk=3, bThrough=True, bIgnoreTime=True, sortingOrder=8)
B("1114", 0, tpl_orb, "shot_orb.ogg", speed=5.0, lifeTime=2.0, lifeCount=2, atk=10, fenLieBulletId="1116",
  linkBulletId="1113")
B("1115", 0, lambda n: tpl_boom(n, HERO_LAYER, 0.9), lifeTime=0.35, lifeCount=999, atk=15, bThrough=True,
  bIgnoreTime=True)
B("1116", 0, tpl_spark, speed=6.0, lifeTime=0.6, atk=4)
B("1117", 0, lambda n: plain(n, "blast", (0, 1, 2), radius=1.0, layer=MONSTER_LAYER, scale=1.6), "shot_boom.ogg", lifeTime=0.35, lifeCount=999, atk=25,
  bThrough=True, bIgnoreTime=True)
B("1118", 0, tpl_array, "shot_array.ogg", lifeTime=1.0, lifeCount=999, atk=24, bThrough=True, rndBornRadius=3.0,
  bIgnoreTime=True)
B("1119", 0, lambda n: tpl_boom(n, HERO_LAYER, 0.5), "shot_sword.ogg", speed=8.0, lifeTime=0.35, lifeCount=999,
  atk=15, bThrough=True, bIgnoreTime=True)
B("1120", 0, tpl_meteor, "shot_meteor.ogg", lifeTime=2.0, lifeCount=999, atk=30, bThrough=True, bIgnoreTime=True,
  nextBulletId="1121", nextBulletTime=1.6)
B("1121", 5, tpl_aura, lifeTime=1.5, lifeCount=999, atk=4, bThrough=True, atkDeltaTime=0.5, sortingOrder=4)
B("1122", 12, tpl_dragon, "shot_dragon.ogg", speed=4.0, lifeTime=9999.0, lifeCount=999, atk=12, bThrough=True,
  param1=1.5, bIgnoreTime=True)
B("1123", 13, tpl_saw, "shot_saw.ogg", speed=6.0, lifeTime=9999.0, lifeCount=999, atk=8, bThrough=True,
  bStayOnRole=True, atkDeltaTime=0.3, param1=1.4, bIgnoreTime=True)
B("1124", 17, tpl_blade, "shot_blade.ogg", lifeTime=0.8, lifeCount=999, atk=20, bThrough=True, bStayOnRole=True,
  bIgnoreTime=True)
B("1125", 20, tpl_blade, "shot_blade.ogg", lifeTime=0.8, lifeCount=999, atk=26, bThrough=True, bStayOnRole=True,
  bIgnoreTime=True, fenLieBulletId="1126")
B("1126", 0, tpl_slash, speed=6.0, lifeTime=0.5, lifeCount=999, atk=12, bThrough=True, bIgnoreTime=True)
B("1127", 5, tpl_aura, "shot_aura.ogg", lifeTime=9999.0, lifeCount=999, atk=5, bThrough=True, bStayOnRole=True,
  atkDeltaTime=0.6, repelForce=0.5, bIgnoreTime=True, sortingOrder=4)
B("1128", 18, tpl_flame_super, "shot_flame.ogg", lifeTime=1.5, lifeCount=999, atk=6, bThrough=True,
  bStayOnRole=True, atkDeltaTime=0.25, sortingOrder=11)
B("1129", 6, lambda n: tpl_cross(n), "shot_cross.ogg", speed=10.0, lifeTime=2.5, lifeCount=999, atk=14,
  bThrough=True)
B("1130", 7, lambda n: tpl_cross(n, True), "shot_cross.ogg", speed=12.0, lifeTime=3.0, lifeCount=999, atk=18,
  bThrough=True)
B("1131", 9, lambda n: plain(n, "bone", (0, 1), radius=0.2), "shot_bone.ogg", speed=7.0, lifeTime=3.0, lifeCount=3,
  atk=12)
B("1132", 14, tpl_hole, "shot_hole.ogg", speed=2.0, lifeTime=3.0, lifeCount=999, atk=0, bThrough=True, param1=3.0)
B("1133", 19, tpl_beam, "shot_beam.ogg", lifeTime=1.5, lifeCount=999, atk=30, bThrough=True, bStayOnRole=True,
  bIgnoreTime=True)
B("1134", 3, tpl_pentagram, "shot_pentagram.ogg", lifeTime=2.0, lifeCount=999, atk=0, bThrough=True, param1=0.5,
  bIgnoreTime=True)
B("1135", 11, tpl_pentagram, "shot_pentagram.ogg", lifeTime=2.0, lifeCount=999, atk=0, bThrough=True, param1=1.0,
  bIgnoreTime=True)
B("1136", 15, tpl_book, "shot_book.ogg", speed=160.0, lifeTime=3.5, lifeCount=999, atk=12, bThrough=True,
  bStayOnRole=True, repelForce=2.0, atkDeltaTime=0.5, param1=1.4, sortingOrder=11)
B("1137", 0, lambda n: tpl_bolt(n, True), "shot_bolt.ogg", lifeTime=0.5, lifeCount=999, atk=26, bThrough=True,
  bIgnoreTime=True)
B("1138", 0, tpl_strike, "shot_bolt.ogg", lifeTime=1.0, lifeCount=999, atk=18, bThrough=True, rndBornRadius=3.0,
  bIgnoreTime=True)
B("1139", 0, tpl_shower, "shot_meteor.ogg", lifeTime=2.0, lifeCount=999, atk=14, bThrough=True, bIgnoreTime=True)
B("1140", 0, tpl_laser, "shot_beam.ogg", lifeTime=1.0, lifeCount=999, atk=22, bThrough=True, bStayOnRole=True,
  bKeepDir=True, bIgnoreTime=True)
B("1141", 0, tpl_wheel, "shot_saw.ogg", lifeTime=25.0, lifeCount=999, atk=16, bThrough=True, bIgnoreTime=True)

# Weapons: id -> (class, bullet, template builder, row fields, english name, chinese name, english description,
# chinese description, evolves from)
WEAPONS = OrderedDict()


def W(wid, cls, bid, tplfn, names, evolves=None, **kw):
    row = OrderedDict(id=wid, name=f"weapon_{wid}_name", desc=f"weapon_{wid}_desc", icon="ui://icon/weapon_1004",
                      gid=1, order=int(wid) - 1000, bulletId=bid, damageType=0, classId=cls, active=True,
                      prefab=f"Assets/Game/res/prefab/weapon/Weapon_{wid}.prefab", skillGroup=int(wid) - 600,
                      bulletCount=1, bulletMaxCount=6, shotDelta=1.5, shotDir=0, shotDeltaDeg=10, shotDeltaTime=0.1)
    row.update(kw)
    WEAPONS[wid] = (row, tplfn, names, evolves)


W("1101", 1, "1101", w_plain, ("Grave Axe", "墓斧", "Throws axes high; they fall through the crowd.", "高抛战斧，落入怪群。"),
  bulletCount=1, bulletMaxCount=6, shotDelta=1.6, shotDir=2, shotDeltaDeg=15, shotDeltaTime=0.12)
W("1102", 2, "1102", w_plain, ("Death Spiral", "死亡螺旋", "Axes spiral out all around you.", "战斧螺旋飞向四周。"),
  evolves="1101", bulletCount=8, bulletMaxCount=8, shotDelta=2.4, shotDir=2, shotDeltaDeg=45, shotDeltaTime=0.05)
W("1103", 3, "1103", w_plain, ("Night Whip", "夜鞭", "Lashes left and right.", "向左右抽打。"),
  bulletCount=2, bulletMaxCount=4, shotDelta=1.3, shotDir=1, shotDeltaTime=0.15)
W("1104", 4, "1104", w_plain, ("Star Wand", "星杖", "Homing stars that burst on contact.", "追踪星弹，命中炸裂。"),
  bulletCount=1, bulletMaxCount=6, shotDelta=1.0, shootRage=7.0, shotDeltaTime=0.1)
W("1106", 5, "1106", w_plain, ("Holy Flask", "圣水瓶", "Leaves burning pools around you.", "在身边留下圣水池。"),
  bulletCount=2, bulletMaxCount=6, shotDelta=3.0, shotDeltaDeg=60, shotDeltaTime=0.2)
W("1107", 6, "1107", w_plain, ("Tide Vessel", "潮汐圣杯", "A ring of pools that drift back to you.", "一圈圣水池向你回流。"),
  evolves="1106", bulletCount=6, bulletMaxCount=6, shotDelta=3.5, shotDeltaDeg=60, shotDeltaTime=0.1)
W("1108", 8, "1108", w_plain, ("Storm Bell", "雷铃", "Lightning strikes random monsters.", "闪电劈向随机怪物。"),
  bulletCount=2, bulletMaxCount=6, shotDelta=2.0, shotDeltaTime=0.1)
W("1109", 9, "1109", w_pigeon, ("Dove Keeper", "信鸽", "Doves dive at a circling ring.", "信鸽扑向环绕的光圈。"),
  bulletCount=3, bulletMaxCount=12, shotDelta=2.2, shotDeltaTime=0.15)
W("1110", 10, "1110", lambda n: w_pigeon(n, True),
  ("Twin Flight", "双翼", "Two rings, two flocks.", "双环双群。"), evolves="1109", bulletCount=3, bulletMaxCount=16,
  shotDelta=2.2, shotDeltaTime=0.12)
W("1112", 12, "1112", w_plain, ("Thunder Halo", "雷霆光环", "Orbs burst in every direction.", "电球向四面八方迸发。"),
  evolves="1114", bulletCount=6, bulletMaxCount=12, shotDelta=2.0, shotDeltaTime=0.05)
W("1114", 14, "1114", w_plain, ("Spark Orb", "电球", "Orbs that scatter sparks.", "散落火花的电球。"),
  bulletCount=2, bulletMaxCount=6, shotDelta=1.6, shotDir=0, shotDeltaTime=0.15, shootRage=7.0)
W("1117", 15, "1117", w_plain, ("Volatile Core", "爆核", "A monster's core that bursts beside you.", "怪物体内会爆炸的核心。"),
  bulletCount=1, bulletMaxCount=1, shotDelta=0.6, shootRage=1.2, icon="ui://icon/weapon_1008")
W("1118", 16, "1118", lambda n: w_once(n, "WeaponShotOnce"),
  ("Sword Array", "剑阵", "Great swords fall around you.", "巨剑落在你周围。"),
  bulletCount=3, bulletMaxCount=8, shotDelta=2.5, shotDeltaTime=0.15)
W("1119", 17, "1119", w_swords, ("Flying Swords", "飞剑", "Orbiting swords strike the nearest monster.", "环绕的飞剑刺向最近的怪物。"),
  bulletCount=3, bulletMaxCount=8, shotDelta=2.0, shotDeltaTime=0.12)
W("1120", 18, "1120", lambda n: w_once(n, "WeaponYunShiSmall"),
  ("Meteor Seal", "陨星印", "Meteors fall in a grid and scorch the ground.", "陨石成片坠落，灼烧地面。"),
  bulletCount=3, bulletMaxCount=12, shotDelta=4.0, shotDeltaTime=0.2)
W("1122", 19, "1122", w_plain, ("Fire Dragons", "火龙", "Dragons roam the screen.", "火龙在屏幕上游走。"),
  bulletCount=2, bulletMaxCount=6, shotDelta=1.0)
W("1123", 20, "1123", w_saw, ("Saw Ring", "电锯环", "Saws circle you, faster while you move.", "电锯绕身旋转，移动时更快。"),
  bulletCount=3, bulletMaxCount=6, shotDelta=0.5)
W("1124", 21, "1124", w_blade, ("Shadow Blade", "影刃", "Lunges and slashes ahead.", "突进并向前斩击。"),
  bulletCount=1, bulletMaxCount=1, shotDelta=1.2, shotDir=1)
W("1125", 21, "1125", w_blade, ("Moon Blade", "月刃", "Each slash sends out a crescent.", "每次斩击放出月牙。"),
  evolves="1124", bulletCount=1, bulletMaxCount=1, shotDelta=1.0, shotDir=1)
W("1127", 0, "1127", w_plain, ("Garlic Ward", "蒜环", "A ward that hurts monsters near you.", "伤害身边怪物的护环。"),
  bulletCount=1, bulletMaxCount=1, shotDelta=9999.0, shotDir=1)
W("1128", 0, "1128", w_plain, ("Hellfire Brazier", "狱火火盆", "A roaring jet in front of you.", "向前喷出烈焰。"),
  evolves="1008", bulletCount=1, bulletMaxCount=2, shotDelta=1.8, shotDir=1, damageType=3)
W("1129", 13, "1129", w_plain, ("Boomerang Cross", "回旋十字", "Crosses fly out and come back.", "十字架飞出后折返。"),
  bulletCount=2, bulletMaxCount=8, shotDelta=1.8, shotDeltaDeg=20, shotDeltaTime=0.1, shootRage=7.0)
W("1130", 13, "1130", w_plain, ("Holy Wheel", "圣轮", "Crosses spin back with after-images.", "十字架带残影回旋。"),
  evolves="1129", bulletCount=3, bulletMaxCount=10, shotDelta=1.6, shotDeltaDeg=20, shotDeltaTime=0.1,
  shootRage=7.0)
W("1131", 0, "1131", w_plain, ("Bone Toss", "骨投", "A bone that bounces back after each hit.", "每次命中后弹回的骨头。"),
  bulletCount=1, bulletMaxCount=4, shotDelta=1.4, shootRage=6.0)
W("1132", 0, "1132", w_plain, ("Void Stone", "虚空石", "A black hole that pulls and shrinks monsters.", "吸引并缩小怪物的黑洞。"),
  bulletCount=1, bulletMaxCount=2, shotDelta=6.0, shotDir=1)
W("1133", 0, "1133", w_plain, ("Light Form", "光化", "You turn into a sweeping beam.", "化身横扫的光束。"),
  bulletCount=2, bulletMaxCount=2, shotDelta=12.0, shotDir=1)
W("1134", 0, "1134", w_plain, ("Pentagram", "五芒星", "Freezes the night and slays the weak.", "冻结黑夜，斩杀弱者。"),
  bulletCount=1, bulletMaxCount=1, shotDelta=40.0, shotDir=1)
W("1135", 0, "1135", w_plain, ("Gorgeous Moon", "华月", "The pentagram also gathers every gem.", "五芒星还会收集所有宝石。"),
  evolves="1134", bulletCount=1, bulletMaxCount=1, shotDelta=35.0, shotDir=1)
W("1136", 7, "1136", w_plain, ("Spinning Tomes", "旋转书", "Tomes turn as they circle you.", "环绕你旋转的书本。"),
  bulletCount=3, bulletMaxCount=6, shotDelta=5.0, shotDir=1)
W("1137", 8, "1137", w_plain, ("Thunder Loop", "雷环", "Bolts come down from the corners.", "闪电从两角劈下。"),
  bulletCount=3, bulletMaxCount=8, shotDelta=2.0, shotDeltaTime=0.1)
W("1138", 16, "1138", w_plain, ("Thunder Field", "雷域", "Lightning strikes the ground around you.", "雷电劈落在你周围。"),
  bulletCount=3, bulletMaxCount=8, shotDelta=2.2, shotDeltaTime=0.12)
W("1139", 18, "1139", lambda n: w_once(n, "WeaponYunShiSmall"),
  ("Star Shower", "流星雨", "Clusters of small meteors.", "成簇的小陨石。"), bulletCount=2, bulletMaxCount=10,
  shotDelta=3.0, shotDeltaTime=0.25)
W("1140", 0, "1140", w_plain, ("Sun Lance", "日矛", "A warning line, then a searing laser.", "先预警，再发射灼热激光。"),
  bulletCount=1, bulletMaxCount=2, shotDelta=3.0, shotDir=1)
W("1141", 0, "1141", w_plain, ("Fire Wheel", "火轮", "A wheel rolls slowly across the field.", "火轮缓缓滚过战场。"),
  bulletCount=1, bulletMaxCount=1, shotDelta=30.0, shotDir=1)

# The starters' bullets whose templates are written here (their rows stay as they are).
STARTER_BULLETS = {"1002", "1008"}

SOUNDS = {
    "shot_axe.ogg": "synth 0.16 sine 300-120 fade q 0.003 0.16 0.12 gain -8",
    "shot_whip.ogg": "synth 0.1 noise highpass 3000 fade q 0.001 0.1 0.08 gain -10",
    "shot_magic.ogg": "synth 0.2 sine 880-1760 fade q 0.005 0.2 0.15 gain -12",
    "shot_water.ogg": "synth 0.25 brownnoise lowpass 900 fade q 0.01 0.25 0.2 gain -8",
    "shot_bolt.ogg": "synth 0.22 whitenoise lowpass 4000 fade q 0.001 0.22 0.2 gain -9",
    "shot_pigeon.ogg": "synth 0.12 sine 1400-1800 fade q 0.003 0.12 0.09 gain -14",
    "shot_orb.ogg": "synth 0.18 square 220-440 fade q 0.003 0.18 0.14 gain -16",
    "shot_boom.ogg": "synth 0.4 brownnoise lowpass 500 fade q 0.002 0.4 0.35 gain -4",
    "shot_array.ogg": "synth 0.3 sine 660-220 fade q 0.003 0.3 0.25 gain -10",
    "shot_sword.ogg": "synth 0.1 noise highpass 5000 fade q 0.001 0.1 0.08 gain -12",
    "shot_meteor.ogg": "synth 0.6 brownnoise lowpass 300 fade q 0.05 0.6 0.4 gain -6",
    "shot_dragon.ogg": "synth 0.3 pinknoise lowpass 1200 fade q 0.02 0.3 0.25 gain -12",
    "shot_saw.ogg": "synth 0.2 sawtooth 140 fade q 0.01 0.2 0.1 gain -16",
    "shot_blade.ogg": "synth 0.12 noise bandpass 2500 800 fade q 0.001 0.12 0.1 gain -9",
    "shot_aura.ogg": "synth 0.3 sine 200 fade q 0.05 0.3 0.25 gain -16",
    "shot_flame.ogg": "synth 0.35 pinknoise lowpass 1600 fade q 0.02 0.35 0.3 gain -10",
    "shot_cross.ogg": "synth 0.18 triangle 600-900 fade q 0.003 0.18 0.14 gain -12",
    "shot_bone.ogg": "synth 0.08 square 400 fade q 0.001 0.08 0.06 gain -14",
    "shot_hole.ogg": "synth 0.6 sine 120-40 fade q 0.05 0.6 0.4 gain -8",
    "shot_beam.ogg": "synth 0.5 sine 1200 sine 1210 remix - fade q 0.05 0.5 0.3 gain -12",
    "shot_pentagram.ogg": "synth 0.8 sine 440 sine 660 remix - fade q 0.05 0.8 0.6 gain -10",
    "shot_book.ogg": "synth 0.1 pinknoise highpass 1500 fade q 0.003 0.1 0.08 gain -14",
}


def grant_skill(sid, wid, group):
    return OrderedDict([
        ("id", sid), ("name", f"skill_{sid}_name"), ("desc", f"skill_{sid}_desc"), ("weight", 10), ("group", group),
        ("icon", "ui://icon/skill_w1004"), ("sprite", ""), ("bSuper", False), ("type", 1), ("bRepeat", False),
        ("includeSkill", []), ("isIncludeAllSkill", False), ("excludeSkill", []), ("includeGroup", 0),
        ("includeWeapon", []), ("excludeWeapon", []), ("isInclude", False), ("conditionWeapon", []),
        ("includeMap", []), ("excludeMap", []), ("includeTower", []),
        ("operateList", [op(1, 30, 0, wid)])])


def op(target, role_prop, tower_prop, wid):
    return OrderedDict([("targetType", target), ("roleProp", role_prop), ("weaponProp", 0), ("towerProp", tower_prop),
                        ("param", OrderedDict([("type", 2), ("paramFun", 4), ("strValue", wid), ("boolValue", False),
                                               ("floatValue", 0.0)])),
                        ("damageType", 0), ("skillList", []), ("weightList", []), ("damageTypeMask", 0),
                        ("condition", "")])


def evolve_skill(sid, base_wid, base_skill, wid, group):
    s = grant_skill(sid, wid, group)
    s["weight"] = 5
    s["bSuper"] = True
    s["type"] = 0
    s["includeSkill"] = [base_skill]
    s["isIncludeAllSkill"] = True
    s["conditionWeapon"] = [base_wid]
    s["operateList"] = [op(1, 39, 0, base_wid), op(1, 30, 0, wid)]
    return s


def main():
    for bid, (row, fn) in BULLETS.items():
        write_json(os.path.join(PREFAB, "bullet", f"Bullet_{bid}.prefab"), fn(f"Bullet_{bid}").doc())
    for wid, (row, fn, names, evolves) in WEAPONS.items():
        write_json(os.path.join(PREFAB, "weapon", f"Weapon_{wid}.prefab"), fn(f"Weapon_{wid}").doc())

    cfg = {t: OrderedDict() for t in ("bullet_db", "weapon_db", "weapon_up_db", "role_db", "language_db")}
    for bid, (row, fn) in BULLETS.items():
        if bid not in STARTER_BULLETS:
            cfg["bullet_db"][bid] = row
    levels = [(40, 1.12, 0.96, 1.05), (160, 1.24, 0.92, 1.1), (360, 1.36, 0.88, 1.15), (640, 1.48, 0.84, 1.2),
              (1000, 1.6, 0.8, 1.25)]
    skills_by_weapon = {"1008": "12008"}
    for w in ("1001", "1002", "1003", "1004"):
        skills_by_weapon[w] = "1000" + w[-1]
    with open(SKILLS, encoding="utf-8") as f:
        skills = json.load(f, object_pairs_hook=OrderedDict)
    new_skills = OrderedDict()
    for wid, (row, fn, names, evolves) in WEAPONS.items():
        cfg["weapon_db"][wid] = row
        cfg["weapon_up_db"][wid] = [OrderedDict(id=wid, cost=c, level=i + 1, atk=a, shotDelta=d, size=s)
                                    for i, (c, a, d, s) in enumerate(levels)]
        en, zh, den, dzh = names
        lang(cfg["language_db"], f"weapon_{wid}_name", en, zh)
        lang(cfg["language_db"], f"weapon_{wid}_desc", den, dzh)
    # Grant skills 17xxx for every weapon but the monster's; evolutions 18xxx, after their bases.
    order = [w for w in WEAPONS if not WEAPONS[w][3]] + [w for w in WEAPONS if WEAPONS[w][3]]
    for wid in order:
        row, fn, names, evolves = WEAPONS[wid]
        if row["classId"] == 15:
            continue
        sid = "17" + wid[1:]
        if evolves:
            base = evolves
            sid = "18" + wid[1:]
            new_skills[sid] = evolve_skill(sid, base, skills_by_weapon[base], wid, row["skillGroup"])
            lang(cfg["language_db"], f"skill_{sid}_name", names[0], names[1])
            lang(cfg["language_db"], f"skill_{sid}_desc", f"Evolve into the {names[0]}: {names[2]}",
                 f"进化为{names[1]}：{names[3]}")
        else:
            new_skills[sid] = grant_skill(sid, wid, row["skillGroup"])
            lang(cfg["language_db"], f"skill_{sid}_name", names[0], names[1])
            lang(cfg["language_db"], f"skill_{sid}_desc", f"Gain the {names[0]}", f"获得武器：{names[1]}")
        skills_by_weapon[wid] = sid
    # The exploding monster carries its core through a role skill.
    mon_skill = grant_skill("17201", "1117", 0)
    mon_skill["type"] = 0
    mon_skill["weight"] = 0
    mon_skill["operateList"] = [op(3, 0, 1, "1117")]
    new_skills["17201"] = mon_skill
    lang(cfg["language_db"], "skill_17201_name", "Volatile Core", "爆核")
    lang(cfg["language_db"], "skill_17201_desc", "Bursts beside the hero", "在英雄身边爆炸")
    cfg["role_db"]["2012"] = OrderedDict([
        ("id", "2012"), ("name", "role_2012_name"), ("desc", "role_2012_desc"), ("icon", "ui://icon/role_2011"),
        ("prefab", "Assets/Game/res/prefab/monster/Monster_2012.prefab"), ("type", 0), ("bKill", True),
        ("anti", 0.5), ("classId", 0), ("skillId", "17201"), ("hp", 6), ("speed", 1.8), ("atk", 0), ("atkDelta", 9999.0),
        ("deadTime", 0.4), ("exp", 1), ("expRate", 1.0), ("lifeTime", 30),
        ("deadEffect", "Assets/Game/res/prefab/effect/MonsterDeath.prefab")])
    lang(cfg["language_db"], "role_2012_name", "Ember Tick", "爆燃虫")
    lang(cfg["language_db"], "role_2012_desc", "Runs at you and bursts.", "冲向你并自爆。")
    write_rows(CFG, cfg)

    keep = [s for s in skills if s["id"] not in new_skills]
    write_list(SKILLS, keep + list(new_skills.values()))

    out = os.path.join(GAME, "sound")
    for name, recipe in SOUNDS.items():
        os.system(f"sox -q -R -n -r 44100 -c 1 '{os.path.join(out, name)}' {recipe}")


if __name__ == "__main__":
    main()
