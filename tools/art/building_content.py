#!/usr/bin/env python3
"""Writes the tower-defence content: the building templates under assets/Game/res/prefab/building/ and the
shop "Assets/Game/res/prefab/map/Shop.prefab" (over the frames of the "buildings" atlas that building_art.py
draws); the role rows of both walls, the slot "921", the centres "931" and "937" and a tower of every class;
their building_up_db rows; the tower weapons, bullets and skills; the land map "3" and the underwater map
"4" with their waves, days and nights, and the per-day hit points and attack (hpList, atkList) of the
monsters those waves send; and the language rows. Rows of the same id are replaced, so running
it again is harmless.
Run from anywhere: python3 tools/art/building_content.py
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
KEY = "Assets/Game/res/prefab/building/"


def T(p=(0, 0, 0), s=(1, 1, 1)):
    return {"p": list(p), "r": [0, 0, 0], "s": list(s)}


def sp(name):
    return {"atlas": "buildings", "sprite": name}


class Tpl:
    def __init__(self, name, layer):
        self.next_id = 1
        self.layer = layer
        self.root = self.node(name, layer)

    def node(self, name, layer=None, p=(0, 0, 0), s=(1, 1, 1), active=True):
        n = {"name": name, "id": self.next_id, "layer": layer or self.layer, "t": T(p, s), "components": [],
             "children": []}
        if not active:
            n["active"] = False
        self.next_id += 1
        return n

    def child(self, parent, name, layer=None, p=(0, 0, 0), s=(1, 1, 1), active=True):
        n = self.node(name, layer, p, s, active)
        parent["children"].append(n)
        return n

    @staticmethod
    def comp(n, type_, **props):
        n["components"].append({"type": type_, "props": props})
        return n

    def doc(self):
        return {"format": "tpl/1", "root": self.root}


def building(name, look, layer, radius, wall=None):
    """A building: the solid collider on its layer, the tap collider on "Shop", the animation node with
    "level1" and the rows' animations, and the children "bar", "shadow" and "lvup" (walls: "finger", the
    underwater wall: "o2Area")."""
    t = Tpl(name, layer)
    Tpl.comp(t.root, "Body2D", bodyType="Static", gravityScale=0, fixedRotation=True)
    Tpl.comp(t.root, "CircleCollider", radius=radius)
    shadow = t.child(t.root, "shadow", p=(0, 0, 0.1))
    Tpl.comp(shadow, "SpriteRenderer", sprite=sp("shadow"), sortingOrder=-5)
    anim = t.child(t.root, "anim")
    anims = [("level1", [f"{look}_0"]), ("normal", [f"{look}_0"]), ("damaged", [f"{look}_1"]),
             ("dead", [f"{look}_2"])]
    Tpl.comp(anim, "SpriteRenderer", sprite=sp(f"{look}_0"))
    Tpl.comp(anim, "SpriteSheetPlayer", fps=6, loop=True, render={"ref": anim["id"]}, playOnAwakeAnim="level1",
             anims=[{"name": a, "sprites": [sp(f) for f in fs]} for a, fs in anims])
    click = t.child(t.root, "click", "Shop")
    Tpl.comp(click, "BoxCollider", isTrigger=True, size=[2 * radius + 0.2, 2 * radius + 0.2])
    bar_root = t.child(t.root, "barRoot", p=(0, radius + 0.35, 0))
    bar = t.child(bar_root, "bar")
    Tpl.comp(bar, "SpriteRenderer", sprite=sp("bar"), drawMode="Sliced", size=[1.0, 0.12], sortingOrder=5)
    lvup = t.child(t.root, "lvup", p=(radius * 0.7, radius + 0.6, 0), active=False)
    Tpl.comp(lvup, "SpriteRenderer", sprite=sp("lvup"), sortingOrder=6)
    if wall:
        finger = t.child(t.root, "finger", p=(0.6, -0.6, 0))
        Tpl.comp(finger, "SpriteRenderer", sprite=sp("finger"), sortingOrder=7)
    if wall == "water":
        area = t.child(t.root, "o2Area", "Water")
        Tpl.comp(area, "CircleCollider", isTrigger=True, radius=1.6)
        ring = t.child(area, "ring", s=(1.07, 1.07, 1))
        Tpl.comp(ring, "SpriteRenderer", sprite=sp("o2"), sortingOrder=-6)
    return t


def shop():
    t = Tpl("Shop", "Shop")
    Tpl.comp(t.root, "BoxCollider", isTrigger=True, size=[1.6, 1.6])
    anim = t.child(t.root, "anim", "Default")
    Tpl.comp(anim, "SpriteRenderer", sprite=sp("shop_1"))
    Tpl.comp(anim, "SpriteSheetPlayer", fps=6, loop=True, render={"ref": anim["id"]}, playOnAwakeAnim="dead",
             anims=[{"name": "normal", "sprites": [sp("shop_0")]}, {"name": "dead", "sprites": [sp("shop_1")]}])
    unlock = t.child(t.root, "unlock", "Default", p=(0, 1.1, 0))
    Tpl.comp(t.child(unlock, "text", "Default"), "TextMesh", text="", fontSize=28, characterSize=0.02,
             anchor=4, alignment=1, color=[1, 1, 1, 1])
    return t


# Buildings: id -> (class, gid, look, English name, Chinese name, English description, Chinese description,
# maps, costExp, preSkillId).
WALL_LAND, WALL_WATER = "4101", "4102"
BUILDINGS = OrderedDict([
    (WALL_LAND, (0, 0, "wall", "Stronghold", "要塞", "The base you defend.", "你要守护的基地。", ["3"], 0, "")),
    (WALL_WATER, (14, 0, "wall2", "Deep Dome", "深海穹顶", "The underwater base; its dome gives air.",
                  "水下基地，穹顶里可以呼吸。", ["4"], 0, "")),
    ("921", (1, 0, "slot", "Building Site", "建造位", "Tap to build a tower here.", "点击在此建造防御塔。", [], 0, "")),
    ("931", (9, 0, "shop", "Trading Post", "交易站", "Collects gems near it and stocks the shop.",
             "收集附近的宝石，并为商店进货。", ["3"], 0, "")),
    ("937", (9, 0, "shop", "Reef Market", "珊瑚集市", "Collects gems near it and stocks the shop.",
             "收集附近的宝石，并为商店进货。", ["4"], 0, "")),
    ("4001", (0, 1, "plain", "Arrow Tower", "箭塔", "Shoots the nearest monster.", "射击最近的怪物。", [], 1, "")),
    ("4002", (2, 1, "power", "War Drum", "战鼓塔", "Raises your power while you stand near.", "靠近时提升你的力量。", [], 2, "")),
    ("4003", (3, 1, "reveal", "Watch Tower", "瞭望塔", "Reveals invisible monsters around it.", "显形周围的隐身怪物。", [], 2, "")),
    ("4004", (4, 1, "aoe", "Mortar", "迫击炮", "Shells groups of monsters.", "炮击成群的怪物。", [], 3, "19901")),
    ("4005", (5, 1, "normal", "Bolt Tower", "弩塔", "A steady crossbow.", "稳定的弩箭。", [], 1, "")),
    ("4006", (6, 1, "heal", "Shrine", "神龛", "Heals you while you stand near.", "靠近时为你治疗。", [], 2, "")),
    ("4007", (7, 1, "cold", "Frost Tower", "冰霜塔", "Slows monsters around it.", "减缓周围怪物的速度。", [], 2, "")),
    ("4008", (8, 1, "frozen", "Ice Spire", "冰尖塔", "Freezes what it hits.", "冻结被击中的目标。", [], 3, "19902")),
    ("4009", (9, 0, "shop", "Market Stall", "集市摊", "A shop of your own.", "你自己的商店。", ["3"], 3, "")),
    ("4010", (10, 1, "planebase", "Airfield", "机场", "Build a plane here.", "在此建造飞机。", ["3"], 2, "")),
    ("4011", (11, 2, "plane", "Biplane", "双翼机", "Flies to monsters near the base.", "飞向基地附近的怪物。", ["3"], 3, "")),
    ("4012", (12, 3, "boat", "Skiff", "小艇", "Carries you through the water.", "载你穿过水面。", ["4"], 2, "")),
    ("4013", (13, 1, "boatbase", "Dock", "码头", "Build a boat here.", "在此建造小艇。", ["4"], 2, "")),
    ("4015", (15, 1, "custom", "Totem", "图腾", "Strong, but gone when broken.", "强大，但被摧毁后消失。", [], 2, "")),
])

# Tower weapons (plain kind) and their bullets: weapon id -> (bullet id, shot delta, range, atk).
TOWER_WEAPONS = OrderedDict([
    ("1201", ("1201", 1.0, 5.0, 6)), ("1202", ("1202", 1.6, 6.0, 14)), ("1203", ("1203", 0.7, 5.0, 4)),
    ("1204", ("1204", 1.2, 5.5, 8)), ("1205", ("1205", 1.0, 4.0, 5)),
])
# Which weapon each firing tower gets from its first row's skill.
TOWER_WEAPON_OF = {"4001": "1201", "4004": "1202", "4005": "1203", "4008": "1204", "4011": "1205", "4015": "1201"}
BULLET_PREFAB = "Assets/Game/res/prefab/bullet/Bullet_1001.prefab"
WEAPON_PREFAB = "Assets/Game/res/prefab/weapon/Weapon_1004.prefab"


def role_row(rid, entry):
    cls, gid, look, en, zh, den, dzh, maps, cost, pre = entry
    hp = {0: 600, 14: 600, 1: 60, 9: 200}.get(cls, 160)
    row = OrderedDict(id=rid, name=f"role_{rid}_name", desc=f"role_{rid}_desc", icon="ui://icon/role_2001",
                      type=2, gid=gid, classId=cls, order=int(rid) % 100, costExp=cost, hp=hp, speed=0,
                      prefab=KEY + f"Building_{rid}.prefab", atk=0, anti=1.0, includeMap=maps)
    if pre:
        row["preSkillId"] = pre
    return row


def up_rows(rid, entry):
    cls, cost = entry[0], entry[8]
    n = 1 if cls in (1,) else 3
    rows = []
    for lv in range(1, n + 1):
        radius = {2: 2.5, 3: 3.5, 6: 2.5, 7: 3.0, 9: 3.0, 11: 4.0}.get(cls, 0)
        param = {2: 0.1 * lv, 6: 3 * lv, 7: 0.7 - 0.1 * lv, 14: 2.0}.get(cls, 0)
        skill = ""
        if rid in TOWER_WEAPON_OF:
            skill = "19" + ("0" if lv == 1 else str(lv)) + rid[-2:]
        rows.append(OrderedDict(
            id=rid, idx=lv, hp=int(role_row(rid, entry)["hp"] * (1 + 0.5 * (lv - 1))),
            costExp=(0 if lv == 1 and cls in (0, 14) else 5 * lv + cost),
            costItem1=(["1", str(lv)] if lv > 1 else []), costItem2=[], skillId=skill, radius=radius,
            param=round(param, 3), shopPrice=round(1 - 0.1 * (lv - 1), 2) if cls == 9 else 1,
            shopSkillCount=(lv - 1) if cls == 9 else 0, shopExp=(0.2 * lv if cls == 9 else 0),
            fixCost=3 * lv, normalAnim="normal", damagedAnim="damaged", deadAnim="dead"))
    return rows


def grant(sid, wid, name_en, name_zh):
    return OrderedDict([
        ("id", sid), ("name", f"skill_{sid}_name"), ("desc", f"skill_{sid}_desc"), ("weight", 1), ("group", 190),
        ("icon", "ui://icon/skill_w1004"), ("sprite", ""), ("bSuper", False), ("type", 2), ("bRepeat", True),
        ("includeSkill", []), ("isIncludeAllSkill", False), ("excludeSkill", []), ("includeGroup", 0),
        ("includeWeapon", []), ("excludeWeapon", []), ("isInclude", False), ("conditionWeapon", []),
        ("includeMap", []), ("excludeMap", []), ("includeTower", []),
        ("operateList", [OrderedDict([
            ("targetType", 1), ("roleProp", 30), ("weaponProp", 0), ("towerProp", 0),
            ("param", OrderedDict([("type", 2), ("paramFun", 4), ("strValue", wid), ("boolValue", False),
                                   ("floatValue", 0.0)])),
            ("damageType", 0), ("skillList", []), ("weightList", []), ("damageTypeMask", 0),
            ("condition", "")])])])


def tower_map(mid, wall, name, bg, order):
    return OrderedDict(id=mid, icon="ui://icon/map_1", name=f"map_{mid}_name", desc=f"map_{mid}_desc", order=order,
                       music="bgm_outskirts.ogg", mode=1, wallId=wall, bgName=bg,
                       mapRes="Assets/Game/res/prefab/map/Map_1.prefab", fireId="", statistics=[int(mid) * 1000 + 1],
                       gameStatis=1, unlockQuestId="", coinAdd=[0, 0.5], moveSpeedAdd=[0, 0.1], monHpAdd=[0, 1.0],
                       fireRate=0, initExp=10, expKey="value0", priceKey="price0", supMin=8, clearMonMin=0,
                       buildRes=30, initBuildRes=3, maxMonsCount=200, finishAnim="", showItems=["1", "2"])


def waves(prefix, n, monsters, base_count):
    out = OrderedDict()
    for i in range(1, n + 1):
        wid = f"{prefix}_{i}"
        out[wid] = [OrderedDict(id=wid, idx=1, startTime=0.0, monsterIdList=[monsters[(i - 1) % len(monsters)]],
                                count=base_count + 4 * i, deltaTime=1.5, groupIdList=[], type=0),
                    OrderedDict(id=wid, idx=2, startTime=10.0, monsterIdList=[monsters[i % len(monsters)]],
                                count=base_count + 2 * i, deltaTime=2.0, groupIdList=[], type=0)]
    return out


# The monsters of the tower-defence waves; in a tower-defence run their hit points and attack come from
# hpList / atkList by day index (one entry a day), growing from the row's own hp and atk.
TD_MONSTERS = ("2001", "2002", "2003", "2004")
DAY_GROWTH = (1.0, 1.6, 2.4)


def td_monster_rows():
    """The existing rows of the wave monsters with hpList and atkList set; every other field stays as it is."""
    with open(CFG, encoding="utf-8") as f:
        roles = json.load(f, object_pairs_hook=OrderedDict).get("role_db", {})
    out = OrderedDict()
    for rid in TD_MONSTERS:
        row = roles.get(rid)
        if not isinstance(row, dict):
            raise SystemExit(f"role_db row {rid} is missing: the tower-defence waves need it")
        row = OrderedDict(row)
        hp, atk = float(row.get("hp", 1)), float(row.get("atk", 0))
        row["hpList"] = [max(1, int(round(hp * g))) for g in DAY_GROWTH]
        row["atkList"] = [round(atk * (1 + (g - 1) / 2), 2) for g in DAY_GROWTH]
        out[rid] = row
    return out


def main():
    write_json(os.path.join(PREFAB, "map", "Shop.prefab"), shop().doc())
    for rid, entry in BUILDINGS.items():
        cls, look = entry[0], entry[2]
        radius = 1.3 if cls in (0, 14) and rid in (WALL_LAND, WALL_WATER) else 0.45
        layer = "Wall" if rid in (WALL_LAND, WALL_WATER) else "Tower"
        wall = None if layer == "Tower" else ("water" if cls == 14 else "land")
        write_json(os.path.join(PREFAB, "building", f"Building_{rid}.prefab"),
                   building(f"Building_{rid}", look, layer, radius, wall).doc())

    cfg = OrderedDict((t, OrderedDict()) for t in ("role_db", "building_up_db", "weapon_db", "bullet_db", "map_db",
                                                    "level_db", "monster_wave_db", "day_night_db", "language_db"))
    for rid, entry in BUILDINGS.items():
        _, _, _, en, zh, den, dzh, *_ = entry
        cfg["role_db"][rid] = role_row(rid, entry)
        cfg["building_up_db"][rid] = up_rows(rid, entry)
        lang(cfg["language_db"], f"role_{rid}_name", en, zh)
        lang(cfg["language_db"], f"role_{rid}_desc", den, dzh)
    for wid, (bid, delta, rng, atk) in TOWER_WEAPONS.items():
        cfg["weapon_db"][wid] = OrderedDict(id=wid, name=f"weapon_{wid}_name", desc=f"weapon_{wid}_desc",
                                            icon="ui://icon/weapon_1001", gid=9, order=int(wid) % 100, bulletId=bid,
                                            damageType=3 if wid == "1204" else 0, classId=0, active=False,
                                            prefab=WEAPON_PREFAB, skillGroup=0, bulletCount=1, bulletMaxCount=3,
                                            shotDelta=delta, shotDir=0, shotDeltaDeg=0, shotDeltaTime=0.1,
                                            shootRage=rng)
        cfg["bullet_db"][bid] = OrderedDict(id=bid, type=0, classId=0, speed=8.0, lifeTime=1.5, lifeCount=1, atk=atk,
                                            sortingOrder=10, prefab=BULLET_PREFAB)
        lang(cfg["language_db"], f"weapon_{wid}_name", f"Tower shot {wid}", f"塔射击{wid}")
        lang(cfg["language_db"], f"weapon_{wid}_desc", "A tower's weapon.", "防御塔的武器。")

    # The first row's skill gives the weapon; later rows' skills give it again (one more bullet).
    with open(SKILLS, encoding="utf-8") as f:
        skills = json.load(f, object_pairs_hook=OrderedDict)
    mine = OrderedDict()
    for rid, wid in TOWER_WEAPON_OF.items():
        for lv in (1, 2, 3):
            sid = "19" + ("0" if lv == 1 else str(lv)) + rid[-2:]
            mine[sid] = grant(sid, wid, "", "")
            lang(cfg["language_db"], f"skill_{sid}_name", f"Tower level {lv}", f"塔等级{lv}")
            lang(cfg["language_db"], f"skill_{sid}_desc", "A tower's weapon.", "防御塔的武器。")
    for sid, name in (("19901", "Mortar plans"), ("19902", "Ice spire plans")):
        s = grant(sid, "1202" if sid == "19901" else "1204", "", "")
        s["type"] = 0
        s["operateList"] = []
        s["includeMap"] = [3, 4]
        mine[sid] = s
        lang(cfg["language_db"], f"skill_{sid}_name", name, "图纸")
        lang(cfg["language_db"], f"skill_{sid}_desc", "Unlocks a tower.", "解锁一种防御塔。")
    skills = [s for s in skills if s.get("id") not in mine] + list(mine.values())
    write_list(SKILLS, skills)

    maps = (("3", WALL_LAND, "Stronghold", "堡垒", "Assets/Game/res/sprite/map/bg_outskirts.png", 20),
            ("4", WALL_WATER, "Deep Dome", "深海", "Assets/Game/res/sprite/map/bg_belltower.png", 21))
    for mid, wall, en, zh, bg, order in maps:
        cfg["map_db"][mid] = tower_map(mid, wall, en, bg, order)
        # More level waves than the days can use up.
        cfg["level_db"][mid] = [OrderedDict(id=mid, idx=i, finishCount=12 + 4 * i, waveId=f"{mid}_{i}", deltaTime=20,
                                            exp=10) for i in range(1, 9)]
        cfg["monster_wave_db"].update(waves(mid, 8, ["2001", "2002", "2003"], 6))
        cfg["monster_wave_db"].update(waves("n" + mid, 3, ["2002", "2004"], 8))
        cfg["day_night_db"][mid] = [OrderedDict(id=mid, idx=i, waveId=f"n{mid}_{i}", dayTime=60, nightTime=40)
                                    for i in (1, 2, 3)]
        lang(cfg["language_db"], f"map_{mid}_name", en, zh)
        lang(cfg["language_db"], f"map_{mid}_desc", "Defend the base through the nights.", "坚守基地度过黑夜。")
    cfg["role_db"].update(td_monster_rows())
    for key, en, zh in (("23", "Wait until the wave is over", "波次进行中，稍后再试"),
                        ("24", "The shop opens on day {0}", "商店将在第{0}天开放"),
                        ("46", "This building cannot be upgraded", "该建筑无法升级"),
                        ("545", "Opens in {0} days", "{0}天后开放")):
        lang(cfg["language_db"], key, en, zh)
    write_rows(CFG, cfg)


if __name__ == "__main__":
    main()
