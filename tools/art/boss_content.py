#!/usr/bin/env python3
"""Writes the boss content: the view templates under assets/Game/res/prefab/boss/ (over the frames
of the "boss" atlas that boss_art.py draws), the circling boss's weapon "b_102" and its bullet 1301,
and the rows in allCfgDb.json: the three boss roles 5001 to 5003, the library map "2" with the slime
and the circling boss in its waves and its days and nights, the arena map "5" of the hands boss, and
their language rows. Rows of the same id are replaced, so running it again is harmless.
Run from anywhere: python3 tools/art/boss_content.py
"""
import json
import os
from collections import OrderedDict
from cfg_rows import lang, write_json, write_rows


HERE = os.path.dirname(os.path.abspath(__file__))
GAME = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game"))
PREFAB = os.path.join(GAME, "res", "prefab")
CFG = os.path.join(GAME, "cfg", "allCfgDb.json")

EFFECTS = [{"instance": f"Assets/Game/res/prefab/effect/{e}.prefab"} for e in ("Fire", "Ele", "Cold")]
DARK = [1.0, 1.0, 1.0, 0.0]


def T(p=(0, 0, 0), r=(0, 0, 0), s=(1, 1, 1)):
    return {"p": list(p), "r": list(r), "s": list(s)}


def sp(name):
    return {"atlas": "boss", "sprite": name}


class Tpl:
    """Builds one template; ids are handed out in creation order."""

    def __init__(self, name, layer="Body"):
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

    def sprite(self, n, first, order=0, **extra):
        return self.comp(n, "SpriteRenderer", sprite=sp(first), sortingOrder=order, **extra)

    def player(self, n, anims, fps=8, awake="idle"):
        props = {"fps": fps, "loop": True, "render": ref(n),
                 "anims": [{"name": k, "sprites": [sp(f) for f in v]} for k, v in anims.items()]}
        if awake:
            props["playOnAwakeAnim"] = awake
        return self.comp(n, "SpriteSheetPlayer", **props)

    def particles(self, n, texture, colour, rate=40.0, size=(0.1, 0.22), speed=(0.6, 1.8), life=(0.25, 0.5)):
        return self.comp(n, "ParticleSystem", duration=1.0, loop=True, playOnAwake=False, startLifetime=list(life),
                         startSpeed=list(speed), startSize=list(size), startColor=[colour, colour],
                         simulationSpace="World", maxParticles=40, rateOverTime=rate, shape="Circle", radius=0.3,
                         colorOverLifetime=[[0.0, 1.0, 1.0, 1.0, 1.0], [1.0, 1.0, 1.0, 1.0, 0.0]],
                         sizeOverLifetime=[[0.0, 1.0], [1.0, 0.3]],
                         sprite={"asset": f"Assets/Game/res/texture/effect/{texture}.png", "kind": "Texture"},
                         material={"name": "Effect-Additive", "tint": [1.0, 1.0, 1.0, 1.0], "blend": "Add"},
                         sortingLayer=0, sortingOrder=30)

    def doc(self):
        return {"format": "tpl/1", "root": self.root}


def ref(n):
    return {"ref": n["id"]}


def body(tpl, kind, radius, mass=None):
    props = {"bodyType": kind, "gravityScale": 0, "fixedRotation": True}
    if mass:
        props["mass"] = mass
    tpl.comp(tpl.root, "Body2D", **props)
    tpl.comp(tpl.root, "CircleCollider", radius=radius)


# ---- the slime ----

def tpl_slime(name, shadow_collider=True):
    t = Tpl(name)
    root = t.root
    body(t, "Dynamic", 0.4, mass=5)
    b = t.child(root, "body")
    bv = t.child(b, "bodyView")
    v1 = t.child(bv, "view1", T((0, 0.45, 0)))
    t.sprite(v1, "slime_jelly_0", order=2)
    t.player(v1, {"run": ["slime_jelly_0", "slime_jelly_1"], "idle": ["slime_jelly_0", "slime_jelly_1"],
                  "dead": ["slime_jelly_dead"]}, fps=4)
    h = t.child(root, "heart")
    v2 = t.child(h, "view2", T((0, 0.45, 0)))
    t.sprite(v2, "slime_heart", order=3)
    g = t.child(root, "touchGround", T((0, 0.05, 0)))
    gv = t.child(g, "touchGroundView")
    t.sprite(gv, "slime_ground", order=0)
    s = t.child(root, "shadow")
    t.sprite(s, "slime_shadow", order=-1)
    if shadow_collider:
        t.comp(s, "CircleCollider", isTrigger=True, radius=0.45)
    root["children"] += [dict(e) for e in EFFECTS]
    t.comp(root, "Boss_Acid_Anim", body=ref(b), heart=ref(h), bodyView=ref(bv), touchGround=ref(g),
           touchGroundView=ref(gv), shadow=ref(s), view1=ref(v1), view2=ref(v2), jumpTime=0.8, flyTime=0.5,
           jumpHeight=2.0)
    return t


# ---- the circling boss: its armoured front is drawn facing +x ----

def tpl_circler(name):
    t = Tpl(name)
    root = t.root
    # Dynamic (the kinematic bullets meet only dynamic bodies), heavy enough not to be pushed.
    body(t, "Dynamic", 1.5, mass=1000)
    sh = t.child(root, "shadowNode", T((0, -0.15, 0), s=(2, 2, 1)))
    t.sprite(sh, "b2_shadow", order=-1)
    bn = t.child(root, "bodyNode", T(s=(2, 2, 1)))
    t.sprite(bn, "b2_body_0", order=0)
    t.player(bn, {"run": ["b2_body_0", "b2_body_1"], "idle": ["b2_body_0", "b2_body_1"], "dead": ["b2_body_dead"]})
    ph = t.child(bn, "phantom")
    # Drawn additively: the boss gives it the shared tint material when it loads.
    t.sprite(ph, "b2_phantom", order=1)
    t.child(root, "shotPoint")
    root["children"] += [dict(e) for e in EFFECTS]
    return t


# ---- the hands boss, placed at (0, 12) ----

def side(t, root, sign):
    """One side: four lights, the touch plate, the hand with its shadow, view and dust."""
    x = 2.6 * sign
    pre = "left" if sign < 0 else "right"
    lights = {}
    for part, at, frame in (("shouder", (1.7 * sign, -0.4), "b3_light_shoulder"),
                            ("body", (2.3 * sign, -1.6), "b3_light_body"),
                            ("ground", (x, -5.1), "b3_light_ground"),
                            ("touch", (x, -5.5), "b3_light_touch")):
        n = t.child(root, f"{pre}_light_{part}", T((at[0], at[1], 0)))
        t.sprite(n, frame, order=-1 if part in ("ground", "touch") else 3, color=DARK)
        lights[part] = n
    plate = t.child(root, f"{pre}_touch", T((x, -5.5, 0)))
    t.sprite(plate, "b3_plate", order=-2)
    t.player(plate, {"idle": ["b3_plate"]}, awake=None)
    hand = t.child(root, f"{pre}_hand", T((x, -3.0, 0)))
    t.comp(hand, "CircleCollider", isTrigger=True, radius=0.6)
    shadow = t.child(hand, "hand_shadow")
    t.sprite(shadow, "b3_hand_shadow", order=-1)
    node = t.child(hand, "handNode")
    view = t.child(node, "handView")
    t.sprite(view, "b3_hand", order=4, flipX=sign > 0)
    fx = t.child(hand, "handEffect")
    t.particles(fx, "boss_dust", [0.85, 0.8, 0.7, 1.0])
    t.comp(hand, "Boss_03_Hand_Anim", shadowNode=ref(shadow), handNode=ref(node), handView=ref(view),
           handEffect=ref(fx))
    return {f"{pre}_light_shouder": ref(lights["shouder"]), f"{pre}_light_body": ref(lights["body"]),
            f"{pre}_light_ground": ref(lights["ground"]), f"{pre}_light_touch": ref(lights["touch"]),
            f"{pre}_touch_player": ref(plate), f"{pre}_hand": ref(hand), f"{pre}_hand_col": ref(hand)}


def ray_line(t, parent, name, x, end):
    line = t.child(parent, name, T((x, 0, 0)))
    # Scaled 4 and set back 0.12: the drawn ray then ends on its end point.
    scaler = t.child(line, "scaler", T((0, -0.12, 0), s=(4, 4, 1)))
    render = t.child(scaler, "render", T((0, 0.2, 0)))
    t.sprite(render, "b3_ray_small", order=5, drawMode="Sliced", size=[0.05, 0.4])
    fx = t.child(line, "fx")
    t.particles(fx, "boss_spark", [0.6, 0.95, 1.0, 1.0], rate=30.0, size=(0.06, 0.14))
    t.comp(line, "Boss_03_Ray_Line", render=ref(render), spriteBig=sp("b3_ray_big"), spriteSmall=sp("b3_ray_small"),
           endPos=ref(end), effect=ref(fx), isBig=False)
    return line


def tpl_hands(name, right_hand=True):
    t = Tpl(name)
    root = t.root
    body(t, "Dynamic", 1.3, mass=1000)
    head = t.child(root, "head", T((0, 0.3, 0)))
    t.sprite(head, "b3_head_0", order=0)
    t.player(head, {"run": ["b3_head_0", "b3_head_1"], "idle": ["b3_head_0", "b3_head_1"], "dead": ["b3_head_dead"]},
             fps=3)
    light = t.child(head, "head_light", T((0, 0.2, 0)))
    t.sprite(light, "b3_eye_glow", order=2, color=[1.0, 0.35, 0.3, 1.0])
    core = t.child(root, "core", T((0, -0.75, 0)))
    t.sprite(core, "b3_core", order=1)
    doors = t.child(root, "doors", T((0, -0.75, 0), s=(4, 4, 1)))
    ld = t.child(doors, "left_door", T((-0.035, 0, 0), s=(0.25, 0.25, 1)))
    t.sprite(ld, "b3_door", order=3)
    rd = t.child(doors, "right_door", T((0.035, 0, 0), s=(0.25, 0.25, 1)))
    t.sprite(rd, "b3_door", order=3)
    refs = side(t, root, -1)
    right = side(t, root, 1)
    if not right_hand:
        # A broken template for the tests: the right hand is gone.
        root["children"] = [c for c in root["children"] if c["name"] != "right_hand"]
        right = {k: v for k, v in right.items() if not k.startswith("right_hand")}
    refs.update(right)
    ray = t.child(root, "ray", T((0, -1.6, 0)))
    t.sprite(ray, "b3_emitter", order=5)
    end = t.child(ray, "endNode", T((0, -1.36, 0)))
    t.sprite(end, "b3_ray_end", order=6)
    t.comp(end, "CircleCollider", isTrigger=True, radius=0.3)
    ll = ray_line(t, ray, "leftLine", -0.05, end)
    rl = ray_line(t, ray, "rightLine", 0.05, end)
    t.comp(ray, "Boss_03_Ray_Anim", endNode=ref(end), leftLine=ref(ll), rightLine=ref(rl))
    root["children"] += [dict(e) for e in EFFECTS]
    t.comp(root, "Boss_03_Anim", head_light=ref(light), head_player=ref(head), rayAnim=ref(ray), left_door=ref(ld),
           right_door=ref(rd), darkColor=DARK, **refs)
    return t


# ---- the circling boss's weapon and bullet ----

def tpl_weapon(name):
    t = Tpl(name, "Body")
    return t


def tpl_bullet(name):
    t = Tpl(name, "MonsterBullet")
    t.comp(t.root, "Body2D", bodyType="Kinematic", gravityScale=0, fixedRotation=True)
    t.comp(t.root, "CircleCollider", isTrigger=True, radius=0.16)
    a = t.child(t.root, "anim")
    t.sprite(a, "b102_bullet_0", order=10)
    t.player(a, {"normal": ["b102_bullet_0", "b102_bullet_1"]}, fps=10, awake="normal")
    return t


def role(rid, cls, names, **kw):
    row = OrderedDict(id=rid, name=f"role_{rid}_name", desc=f"role_{rid}_desc", icon="ui://icon/role_2005",
                      prefab=f"Assets/Game/res/prefab/boss/Boss_{rid}.prefab", type=0, bKill=False, anti=0.0,
                      classId=cls)
    row.update(kw)
    return row


def wave(wid, rows):
    return [OrderedDict(id=wid, idx=i + 1, startTime=float(st), monsterIdList=ids, count=n, deltaTime=float(dt),
                        groupIdList=[], type=0) for i, (st, ids, n, dt) in enumerate(rows)]


def tpl_map(name):
    """A bare arena: the floor comes from the map's background, there are no obstacles."""
    return Tpl(name, "Default")


def map_row(mid, order, music, bg, mode=0, clear=0):
    return OrderedDict(id=mid, icon="ui://icon/map_1", name=f"map_{mid}_name", desc=f"map_{mid}_desc", order=order,
                       music=music, mode=mode, wallId="", bgName=bg, mapRes=f"Assets/Game/res/prefab/map/Map_{mid}.prefab", fireId="", statistics=[1001, 1002],
                       gameStatis=1, unlockQuestId="", coinAdd=[0, 0.5], moveSpeedAdd=[0, 0.1], monHpAdd=[0, 1.0],
                       fireRate=0, initExp=0, expKey="value0", priceKey="price0", supMin=8, clearMonMin=clear,
                       buildRes=0, initBuildRes=0, maxMonsCount=1200, finishAnim="", showItems=[])


# The slime's wave needs more kills than one slime makes (897) plus its other rows' counts, or it
# would end before the heart dies; its heart sets the target to 0.
SLIME_KILLS = 897
SLIME_WAVE = [(1, ["5001"], 1, 0), (4, ["2001"], 20, 1.5)]


def content():
    roles = OrderedDict()
    roles["5001"] = role("5001", 2, None, hp=8, speed=1.6, atk=8, atkDelta=1.0, deadTime=0.3, exp=1, expRate=0.3,
                         lifeTime=0, bGameOver=False)
    roles["5002"] = role("5002", 3, None, hp=420, speed=3.0, atk=15, atkDelta=1.0, deadTime=1.0, exp=60,
                         expRate=1.0, lifeTime=0, bImmunity=True, bDropBox=True, bGameOver=False,
                         deadEffect="Assets/Game/res/prefab/effect/MonsterDeath.prefab")
    roles["5003"] = role("5003", 5, None, hp=600, speed=0.0, atk=20, atkDelta=1.0, deadTime=1.0, exp=100,
                         expRate=1.0, lifeTime=0, bImmunity=True, bGameOver=True)
    weapons = OrderedDict()
    weapons["b_102"] = OrderedDict(id="b_102", name="weapon_b_102_name", desc="weapon_b_102_desc",
                                   icon="ui://icon/weapon_1004", gid=1, order=902, bulletId="1301", damageType=0,
                                   classId=0, active=True, prefab="Assets/Game/res/prefab/weapon/Weapon_b_102.prefab",
                                   skillGroup=902, bulletCount=5, bulletMaxCount=5, shotDelta=9999.0, shotDir=0,
                                   shotDeltaDeg=14, shotDeltaTime=0.0)
    bullets = OrderedDict()
    bullets["1301"] = OrderedDict(id="1301", type=0, classId=0, speed=4.5, startSound="", lifeTime=3.0, lifeCount=1,
                                  atk=12, sortingOrder=10, prefab="Assets/Game/res/prefab/bullet/Bullet_1301.prefab")
    slime_finish = SLIME_KILLS + sum(n for _, ids, n, _ in SLIME_WAVE if ids != ["5001"]) + 13
    levels = OrderedDict()
    levels["2"] = [OrderedDict(id="2", idx=1, finishCount=slime_finish, waveId="2_1", deltaTime=15, exp=40),
                   OrderedDict(id="2", idx=2, finishCount=25, waveId="2_2", deltaTime=15, exp=60),
                   OrderedDict(id="2", idx=3, finishCount=80, waveId="2_3", deltaTime=0, exp=80)]
    levels["5"] = [OrderedDict(id="5", idx=1, finishCount=41, waveId="5_1", deltaTime=0, exp=80)]
    waves = OrderedDict()
    waves["2_1"] = wave("2_1", SLIME_WAVE)
    waves["2_2"] = wave("2_2", [(0, ["5002"], 1, 0), (3, ["2002"], 24, 2.0)])
    waves["2_3"] = wave("2_3", [(0, ["2001", "2002", "2003"], 120, 0.5)])
    waves["n2_1"] = wave("n2_1", [(0, ["2003"], 30, 1.0)])
    waves["5_1"] = wave("5_1", [(0, ["5003"], 1, 0), (2, ["2002"], 40, 3.0)])
    days = OrderedDict()
    days["2"] = [OrderedDict(id="2", idx=1, waveId="n2_1", dayTime=600, nightTime=60)]
    maps = OrderedDict()
    maps["2"] = map_row("2", 2, "bgm_belltower.ogg", "Assets/Game/res/sprite/map/bg_floor_1.png")
    maps["5"] = map_row("5", 5, "bgm_belltower.ogg", "Assets/Game/res/sprite/map/bg_floor_3.png")
    langs = OrderedDict()
    lang(langs, "role_5001_name", "Acid Slime", "酸液史莱姆")
    lang(langs, "role_5001_desc", "Splits when struck down; only its heart ends the fight.", "被击倒时分裂，只有它的心脏能结束战斗。")
    lang(langs, "role_5002_name", "Shield Crawler", "盾甲爬虫")
    lang(langs, "role_5002_desc", "Circles you behind an armoured front; strike it from behind.", "用装甲正面绕着你转，从背后攻击它。")
    lang(langs, "role_5003_name", "Stone Warden", "石像守卫")
    lang(langs, "role_5003_desc", "Lure both hands onto their plates to open its doors.", "引诱双手落到石板上来打开它的门。")
    lang(langs, "weapon_b_102_name", "Crawler Volley", "爬虫齐射")
    lang(langs, "weapon_b_102_desc", "A fan of orbs aimed at the hero.", "朝英雄射出的扇形光球。")
    lang(langs, "map_2_name", "Sunken Library", "沉没图书馆")
    lang(langs, "map_2_desc", "A slime and a crawler guard the shelves.", "史莱姆和爬虫守护着书架。")
    lang(langs, "map_5_name", "Warden's Hall", "守卫大厅")
    lang(langs, "map_5_desc", "The stone warden waits at the top of the hall.", "石像守卫在大厅尽头等待。")
    return OrderedDict(role_db=roles, weapon_db=weapons, bullet_db=bullets, map_db=maps, level_db=levels,
                       monster_wave_db=waves, day_night_db=days, language_db=langs)


TEMPLATES = {
    "boss/Boss_5001.prefab": lambda: tpl_slime("Boss_5001"),
    "boss/Boss_5002.prefab": lambda: tpl_circler("Boss_5002"),
    "boss/Boss_5003.prefab": lambda: tpl_hands("Boss_5003"),
    "weapon/Weapon_b_102.prefab": lambda: tpl_weapon("Weapon_b_102"),
    "bullet/Bullet_1301.prefab": lambda: tpl_bullet("Bullet_1301"),
    "map/Map_2.prefab": lambda: tpl_map("Map_2"),
    "map/Map_5.prefab": lambda: tpl_map("Map_5"),
}


# Broken boss templates for the battle fixture's tests (rows of tests/data/battle/Game/cfg/overlays/boss.json).
TEST_PREFAB = os.path.normpath(os.path.join(HERE, "..", "..", "tests", "data", "battle", "Game", "res", "prefab"))
TEST_TEMPLATES = {
    "boss/Boss_7301.prefab": lambda: tpl_slime("Boss_7301", shadow_collider=False),
    "boss/Boss_7303.prefab": lambda: tpl_hands("Boss_7303", right_hand=False),
}


def main():
    for rel, fn in TEMPLATES.items():
        write_json(os.path.join(PREFAB, rel), fn().doc(), indent=1)
    for rel, fn in TEST_TEMPLATES.items():
        write_json(os.path.join(TEST_PREFAB, rel), fn().doc(), indent=1)
    write_rows(CFG, content())


if __name__ == "__main__":
    main()
