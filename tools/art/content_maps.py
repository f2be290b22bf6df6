#!/usr/bin/env python3
"""Writes the three levels of the level screen and what they need:
- the map templates Map_11 to Map_13 (a tile set each: an obstacle layer "Layer_Phy" and a loose
  decoration layer, over the "map" atlas frames bramble, heather, shelf, papers, pillar, bones);
- the rows of map_db, level_db, monster_wave_db, day_night_db, map_drop_item_db, the quests and
  goals that open the maps one after another, the evolution recipes, the music rows and the texts;
- in skill_data.json, the partner each evolving skill requires and the fixed level-reward copies
  "lv_<id>" that the exp_db skill lists give;
- the remote default "hide_map" (assets/resources/cConfig.json and the desktop SDK stand-in
  profiles, which must answer the same defaults) that keeps the older trial maps and the
  tower-defence maps off the level screen.
The balance intent is in content_balance.md beside this file. Rows of the same id are replaced,
so running it again is harmless. Run after weapon_content, boss_content, building_art and
building_content: python3 tools/art/content_maps.py
"""
import json
import os
import random
from collections import OrderedDict
from cfg_rows import lang, write_json, write_list, write_rows

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
GAME = os.path.join(ROOT, "assets", "Game")
PREFAB = os.path.join(GAME, "res", "prefab")
CFG = os.path.join(GAME, "cfg", "allCfgDb.json")
RESOURCES = os.path.join(ROOT, "assets", "resources")

# Maps that stay off the level screen: the first trial maps (their ids pick special spawn-point
# rules) and the tower-defence maps, whose building screens are not there yet.
HIDDEN_MAPS = ["1", "2", "3", "4", "5"]


def T(p=(0, 0, 0)):
    return {"p": list(p), "r": [0, 0, 0], "s": [1, 1, 1]}


def cells_scatter(seed, count, sizes, keep_out):
    """Obstacle clusters (short walls and blocks) placed at random away from the keep-out test."""
    rnd = random.Random(seed)
    cells = set()
    tries = 0
    while count > 0 and tries < 2000:
        tries += 1
        x, y = rnd.randint(-34, 34), rnd.randint(-34, 34)
        w, h = rnd.choice(sizes)
        block = [(x + i, y + j) for i in range(w) for j in range(h)]
        if any(keep_out(cx, cy) for cx, cy in block):
            continue
        if any((cx + dx, cy + dy) in cells for cx, cy in block for dx in (-2, 0, 2) for dy in (-2, 0, 2)):
            continue
        cells.update(block)
        count -= 1
    return sorted(cells)


def tpl_map(name, solid, deco, seed, keep_out):
    ids = iter(range(1, 100))
    root = {"name": name, "id": next(ids), "t": T(), "components": [], "children": []}
    grid = {"name": "Grid", "id": next(ids), "t": T(), "components": [{"type": "Grid", "props": {"cellSize": [1, 1, 0]}}],
            "children": []}
    phy = cells_scatter(seed, 26, [(1, 4), (4, 1), (2, 2), (3, 1), (1, 3)], keep_out)
    rnd = random.Random(seed + 1)
    loose = sorted({(rnd.randint(-36, 36), rnd.randint(-36, 36)) for _ in range(140)} - set(phy))
    grid["children"].append({
        "name": "Layer_Deco", "id": next(ids), "t": T(), "layer": "Ground", "children": [],
        "components": [{"type": "Tilemap", "props": {
            "palette": [f"map:{d}" for d in deco],
            "cells": [[x, y, (x * 7 + y * 3) % len(deco)] for x, y in loose],
            "color": [1, 1, 1, 1], "order": -20001}}]})
    grid["children"].append({
        "name": "Layer_Phy", "id": next(ids), "t": T(), "layer": "Ground", "children": [],
        "components": [{"type": "Tilemap", "props": {"palette": [f"map:{solid}"], "cells": [[x, y, 0] for x, y in phy],
                                                     "color": [1, 1, 1, 1], "order": -20000}},
                       {"type": "TilemapCollider", "props": {}}]})
    root["children"].append(grid)
    return {"format": "tpl/1", "root": root}


def near_start(x, y):
    return x * x + y * y < 49


def crypt_keep_out(x, y):
    # The warden stands at (0, 12) and swings its hands 3 units to each side, down to y 6.
    return near_start(x, y) or (abs(x) < 9 and 2 < y < 20)


def wave(wid, rows):
    out = []
    for i, r in enumerate(rows):
        st, ids, n, dt = r[:4]
        groups = r[4] if len(r) > 4 else []
        kind = r[5] if len(r) > 5 else 0
        out.append(OrderedDict(id=wid, idx=i + 1, startTime=float(st), monsterIdList=ids, count=n,
                               deltaTime=float(dt), groupIdList=groups, type=kind))
    return out


def levels(mid, rows):
    return [OrderedDict(id=mid, idx=i + 1, finishCount=f, waveId=w, deltaTime=d, exp=x)
            for i, (f, w, d, x) in enumerate(rows)]


def days(mid, rows):
    return [OrderedDict(id=mid, idx=i + 1, waveId=w, dayTime=d, nightTime=n) for i, (w, d, n) in enumerate(rows)]


def map_row(mid, order, music, bg, coin, speed, monhp, exp_key, max_mons, fire, objs):
    row = OrderedDict(id=mid, icon="ui://icon/map_1", name=f"map_{mid}_name", desc=f"map_{mid}_desc", order=order,
                      music=music, mode=0, wallId="", bgName=f"Assets/Game/res/sprite/map/{bg}.png",
                      mapRes=f"Assets/Game/res/prefab/map/Map_{mid}.prefab", fireId="2006" if fire else "",
                      statistics=[1001, 1002], gameStatis=1, unlockQuestId="", coinAdd=coin,
                      moveSpeedAdd=speed, monHpAdd=monhp, fireRate=fire, initExp=0, expKey=exp_key,
                      priceKey="price0", supMin=5, clearMonMin=0, buildRes=0, initBuildRes=0,
                      maxMonsCount=max_mons, finishAnim="", showItems=[])
    for i, o in enumerate(objs):
        row[f"mapObj{i + 1}"] = [str(v) for v in o]
    return row


def drops(mid, scale):
    return [OrderedDict(id=mid, idx=1, itemId="2", eachCount=5 * scale, range1=[3.0, 8.0], range2=[8.0, 16.0],
                        range3=[16.0, 28.0], count1=6, count2=10, count3=14),
            OrderedDict(id=mid, idx=2, itemId="40", eachCount=1, range1=[5.0, 10.0], range2=[10.0, 20.0],
                        range3=[20.0, 30.0], count1=1, count2=2, count3=2),
            OrderedDict(id=mid, idx=3, itemId="41", eachCount=1, range1=[8.0, 12.0], range2=[12.0, 20.0],
                        range3=[20.0, 30.0], count1=0, count2=1, count3=2)]


# Monsters by toughness: 2001 rat, 2003 bat (fast), 2007 imp, 2002 walker, 2008 husk, 2009 brute
# (drops a magnet), 2004 hulk (drops broth); bosses 5001 slime, 5002 crawler, 5003 warden, 2005
# the old warden (ends the run when killed).
def content():
    maps, lv, waves, dn, md = OrderedDict(), OrderedDict(), OrderedDict(), OrderedDict(), OrderedDict()

    # ---- 11 Bramble Moor: about three minutes, the crawler in the last night ----
    maps["11"] = map_row("11", 1, "bgm_moor.ogg", "bg_moor", [0, 0.5], [0, 0.1], [0, 1.0], "value0", 150, 0.02,
                         [("3001", 5, 3), ("3001", -6, -2), ("3003", 9, -7)])
    lv["11"] = levels("11", [(15, "m11_1", 8, 20), (30, "m11_2", 8, 30), (40, "m11_3", 8, 40),
                             (99999, "m11_4", 0, 60)])
    waves["m11_1"] = wave("m11_1", [(0, ["2001"], 20, 1.2)])
    waves["m11_2"] = wave("m11_2", [(0, ["2001", "2003"], 36, 0.8), (6, ["2007"], 6, 2.0)])
    waves["m11_3"] = wave("m11_3", [(0, ["2001", "2003", "2007"], 50, 0.6), (10, ["2002"], 6, 2.5)])
    waves["m11_4"] = wave("m11_4", [(0, ["2001", "2003", "2007", "2002"], 400, 0.6)])
    dn["11"] = days("11", [("n11_1", 20, 35), ("n11_2", 20, 40), ("n11_3", 15, 50)])
    waves["n11_1"] = wave("n11_1", [(0, ["2001"], 25, 1.0)])
    waves["n11_2"] = wave("n11_2", [(0, ["2003", "2007"], 40, 0.8), (15, [], 0, 0, ["ring_rats"])])
    waves["n11_3"] = wave("n11_3", [(0, ["5002"], 1, 0), (2, ["2001", "2003"], 60, 0.6)])
    md["11"] = drops("11", 1)

    # ---- 12 Drowned Archive: about eight minutes, the slime in the second wave ----
    maps["12"] = map_row("12", 2, "bgm_archive.ogg", "bg_archive", [0.2, 0.8], [0, 0.1], [0.3, 1.5], "value0", 400,
                         0.0, [("3003", 7, 4), ("3001", -8, 5), ("3003", 0, -10), ("3001", 14, -3)])
    # The slime's wave needs more kills than its 897 slimes and the 30 bats beside them.
    lv["12"] = levels("12", [(40, "m12_1", 10, 40), (940, "m12_2", 10, 60), (99999, "m12_3", 0, 80)])
    waves["m12_1"] = wave("m12_1", [(0, ["2001", "2007"], 60, 0.8)])
    waves["m12_2"] = wave("m12_2", [(1, ["5001"], 1, 0), (4, ["2003"], 30, 1.0)])
    waves["m12_3"] = wave("m12_3", [(0, ["2002", "2008", "2007"], 800, 0.4), (20, ["2009"], 30, 4.0)])
    dn["12"] = days("12", [("n12_1", 45, 60), ("n12_2", 45, 70), ("n12_3", 40, 80), ("n12_4", 40, 90)])
    waves["n12_1"] = wave("n12_1", [(0, ["2007", "2003"], 60, 0.7)])
    waves["n12_2"] = wave("n12_2", [(0, ["2002", "2008"], 80, 0.6), (10, [], 0, 0, ["walker_line"])])
    # Ember ticks run at the hero and burst beside it: from the archive's third night on.
    waves["n12_3"] = wave("n12_3", [(0, ["2008", "2009"], 100, 0.5), (20, [], 0, 0, ["fixed_guard"]),
                                    (30, ["2012"], 12, 1.5)])
    waves["n12_4"] = wave("n12_4", [(0, ["2005"], 1, 0), (0, ["2002", "2008", "2009", "2004"], 160, 0.4)])
    md["12"] = drops("12", 2)

    # ---- 13 Warden's Crypt: about sixteen minutes, hundreds at once in the last night ----
    maps["13"] = map_row("13", 3, "bgm_crypt.ogg", "bg_crypt", [0.5, 1.0], [0.05, 0.15], [0.6, 2.0], "value1", 1200,
                         0.03, [("3003", 10, -4), ("3001", -12, -6), ("3001", 16, 8), ("3003", -15, 10)])
    lv["13"] = levels("13", [(60, "m13_1", 12, 40), (90, "m13_2", 12, 50), (120, "m13_3", 12, 60),
                             (160, "m13_4", 12, 70), (220, "m13_5", 12, 80), (99999, "m13_6", 0, 100)])
    waves["m13_1"] = wave("m13_1", [(0, ["2001", "2003"], 80, 0.5)])
    waves["m13_2"] = wave("m13_2", [(0, ["2007", "2002"], 110, 0.45), (10, ["2003"], 20, 0.1, [], 1)])
    waves["m13_3"] = wave("m13_3", [(0, ["2002", "2008"], 140, 0.4), (20, [], 0, 0, ["nest_brood"])])
    waves["m13_4"] = wave("m13_4", [(0, ["2008", "2009"], 180, 0.35), (10, ["2012"], 24, 1.0),
                                    (30, ["2004"], 4, 10.0)])
    waves["m13_5"] = wave("m13_5", [(0, ["2009", "2004", "2008"], 240, 0.3), (15, ["2001"], 40, 0.05, [], 1)])
    waves["m13_6"] = wave("m13_6", [(0, ["2002", "2008", "2009", "2004"], 3000, 0.25)])
    dn["13"] = days("13", [("n13_1", 60, 80), ("n13_2", 60, 90), ("n13_3", 50, 100), ("n13_4", 50, 110),
                           ("n13_5", 40, 120), ("n13_6", 30, 150)])
    waves["n13_1"] = wave("n13_1", [(0, ["2001", "2003"], 80, 0.6)])
    waves["n13_2"] = wave("n13_2", [(0, ["2007", "2002"], 120, 0.5), (20, [], 0, 0, ["ring_rats"])])
    waves["n13_3"] = wave("n13_3", [(0, ["2002", "2008"], 160, 0.4), (30, ["2004"], 3, 10.0)])
    waves["n13_4"] = wave("n13_4", [(0, ["2008", "2009"], 200, 0.35), (10, [], 0, 0, ["walker_line"])])
    waves["n13_5"] = wave("n13_5", [(0, ["2009", "2004", "2002"], 260, 0.3), (40, [], 0, 0, ["nest_brood"])])
    # The last night: streams of 20 and more a second, so hundreds stand on screen at once.
    waves["n13_6"] = wave("n13_6", [(0, ["2001", "2003"], 600, 0.05), (0, ["2007", "2002"], 500, 0.08),
                                    (5, ["2008", "2009"], 300, 0.15), (10, ["5003"], 1, 0),
                                    (20, ["2004"], 12, 4.0), (30, [], 0, 0, ["ring_rats"])])
    md["13"] = drops("13", 3)

    # ---- the maps open one after another: surviving a map's last night opens the next ----
    goals, quests = OrderedDict(), OrderedDict()
    for done, opens, nights in (("11", "12", 3), ("12", "13", 4)):
        gid = f"g_days_{done}"
        goals[gid] = OrderedDict(id=gid, name=f"goal_{gid}", actionId="DAY_MAP", targetId=done, type="min",
                                 value=nights + 1, bReset=False)
        qid = f"qm_{opens}"
        quests[qid] = OrderedDict(id=qid, type=0, gid=1, order=10 + int(opens), icon="ui://icon/quest_1",
                                  name=f"quest_{qid}_name", desc=f"quest_{qid}_desc", goals=[gid], mapId=opens,
                                  quest_reward=["2", str(300 * (int(opens) - 10))], statistics=0)

    # ---- evolution recipes: a weapon at its top level with its partner passive ----
    supers = OrderedDict()
    on_maps = ["1", "100", "11", "12", "13"]
    supers["1"] = OrderedDict(id="1", group1=101, group2=204, finalGroup=301, includeMap=on_maps)
    # group1 is the group of the weapon the evolution replaces (the skill's own required skill).
    for rid, (weapon, passive, final) in enumerate([(501, 405, 502), (506, 401, 507), (509, 408, 510),
                                                    (514, 421, 512), (524, 404, 525), (108, 420, 528),
                                                    (529, 409, 530), (534, 415, 535)], start=2):
        supers[str(rid)] = OrderedDict(id=str(rid), group1=weapon, group2=passive, finalGroup=final,
                                       includeMap=on_maps)

    sounds = OrderedDict()
    for key, length in (("bgm_moor", 8), ("bgm_archive", 8), ("bgm_crypt", 8)):
        sounds[key] = OrderedDict(id=key, name=f"sound_{key}", type=2, fileName=f"{key}.ogg", bStopAllEffect=False,
                                  length=length)

    langs = OrderedDict()
    lang(langs, "map_11_name", "Bramble Moor", "荆棘荒原")
    lang(langs, "map_11_desc", "Three short nights on the heath. Keep moving.", "荒原上的三个短夜。不要停下脚步。")
    lang(langs, "map_12_name", "Drowned Archive", "水淹档案馆")
    lang(langs, "map_12_desc", "A splitting slime lurks between the wet shelves.", "会分裂的史莱姆潜伏在潮湿的书架间。")
    lang(langs, "map_13_name", "Warden's Crypt", "守卫墓穴")
    lang(langs, "map_13_desc", "Six nights, and the last one never ends quietly.", "六个夜晚，最后一夜绝不平静。")
    lang(langs, "goal_g_days_11", "Survive every night of Bramble Moor", "熬过荆棘荒原的每一个夜晚")
    lang(langs, "goal_g_days_12", "Survive every night of the Drowned Archive", "熬过水淹档案馆的每一个夜晚")
    lang(langs, "quest_qm_12_name", "Beyond the Moor", "荒原之外")
    lang(langs, "quest_qm_12_desc", "Survive the last night of Bramble Moor", "熬过荆棘荒原的最后一夜")
    lang(langs, "quest_qm_13_name", "Below the Archive", "档案馆之下")
    lang(langs, "quest_qm_13_desc", "Survive the last night of the Drowned Archive", "熬过水淹档案馆的最后一夜")
    lang(langs, "sound_bgm_moor", "Moor wind", "荒原之风")
    lang(langs, "sound_bgm_archive", "Dripping shelves", "滴水书架")
    lang(langs, "sound_bgm_crypt", "Crypt pulse", "墓穴脉动")
    return OrderedDict(map_db=maps, level_db=lv, monster_wave_db=waves, day_night_db=dn, map_drop_item_db=md,
                       goal_db=goals, quest_db=quests, super_group_db=supers, sound_db=sounds, language_db=langs)


TEMPLATES = {
    "map/Map_11.prefab": lambda: tpl_map("Map_11", "bramble", ["heather", "grass", "flower"], 11, near_start),
    "map/Map_12.prefab": lambda: tpl_map("Map_12", "shelf", ["papers"], 12, near_start),
    "map/Map_13.prefab": lambda: tpl_map("Map_13", "pillar", ["bones", "rock"], 13, crypt_keep_out),
}


def set_hidden_maps():
    """The remote default "hide_map" in the local configuration and in every stand-in profile
    that answers remote defaults; both must stay equal."""
    value = ";".join(HIDDEN_MAPS)
    path = os.path.join(RESOURCES, "cConfig.json")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f, object_pairs_hook=OrderedDict)
    doc["t_sdk_tessel_default_tessel"]["hide_map"] = value
    write_json(path, doc)
    for name in sorted(os.listdir(RESOURCES)):
        if not (name.startswith("sdk_standin_") and name.endswith(".json")):
            continue
        p = os.path.join(RESOURCES, name)
        with open(p, encoding="utf-8") as f:
            text = f.read()
        prof = json.loads(text, object_pairs_hook=OrderedDict)
        changed = False

        def walk(node):
            nonlocal changed
            if isinstance(node, dict):
                for k, v in node.items():
                    if k == "tesselInfo" and isinstance(v, str):
                        info = json.loads(v, object_pairs_hook=OrderedDict)
                        if info.get("hide_map") != value:
                            info["hide_map"] = value
                            node[k] = json.dumps(info, ensure_ascii=False, separators=(",", ":"))
                            changed = True
                    else:
                        walk(v)
            elif isinstance(node, list):
                for v in node:
                    walk(v)
        walk(prof)
        if changed:
            write_json(p, prof)


SKILLS = os.path.join(GAME, "cfg", "skill_data.json")


def offer_skill():
    """"item_9_1", the strong start the HUD's start-of-run video offers: never drawn (weight 0),
    only given. Replaces the row of its id in the skill file."""
    row = OrderedDict([
        ("id", "item_9_1"), ("name", "skill_item_9_1_name"), ("desc", "skill_item_9_1_desc"), ("weight", 0),
        ("group", 0), ("icon", "ui://icon/skill_prop_4"), ("sprite", ""), ("bSuper", False), ("type", 1),
        ("bRepeat", False), ("includeSkill", []), ("isIncludeAllSkill", False), ("excludeSkill", []),
        ("includeGroup", 0), ("includeWeapon", []), ("excludeWeapon", []), ("isInclude", False),
        ("conditionWeapon", []), ("includeMap", []), ("excludeMap", []), ("includeTower", []),
        ("operateList", [OrderedDict([
            ("targetType", 1), ("roleProp", 46), ("weaponProp", 0), ("towerProp", 0),
            ("param", OrderedDict([("type", 0), ("paramFun", 0), ("strValue", ""), ("boolValue", False),
                                   ("floatValue", 0.3)])),
            ("damageType", 0), ("skillList", []), ("weightList", []), ("damageTypeMask", 0), ("condition", "")])]),
    ])
    with open(SKILLS, encoding="utf-8") as f:
        skills = json.load(f, object_pairs_hook=OrderedDict)
    skills = [s for s in skills if s.get("id") != row["id"]] + [row]
    write_list(SKILLS, skills)
    langs = OrderedDict()
    lang(langs, "skill_item_9_1_name", "Warden's Blessing", "守卫的祝福")
    lang(langs, "skill_item_9_1_desc", "Power +30% for the whole run", "本局攻击力 +30%")
    return langs


def evolution_partners(supers):
    """An evolution is drawn only once the hero holds both halves of its recipe: each evolving skill
    (the super skill of a recipe's final group) requires its weapon's skill and the first skill of the
    partner group. Rewrites includeSkill of those rows in the skill file."""
    with open(SKILLS, encoding="utf-8") as f:
        skills = json.load(f, object_pairs_hook=OrderedDict)
    first = {}
    for sk in skills:
        first.setdefault(sk.get("group"), sk["id"])
    group_of = {sk["id"]: sk.get("group") for sk in skills}
    for r in supers.values():
        partner = first.get(r["group2"])
        for sk in skills:
            if sk.get("group") != r["finalGroup"] or not sk.get("bSuper") or not partner:
                continue
            need = [i for i in sk.get("includeSkill", []) if group_of.get(i) != r["group2"]][:1]
            if any(group_of.get(i) == r["group2"] for i in sk.get("includeSkill", [])):
                continue
            sk["includeSkill"] = need + [partner]
            sk["isIncludeAllSkill"] = True
    write_list(SKILLS, skills)


def level_rewards():
    """The skills a hero gains on reaching a level (exp_db skillList1...) are fixed copies "lv_<id>"
    of the drawn skills: not drawn (non-random, group 0), so a hero who drew the skill already
    does not hold it twice, which would keep its group from ever counting as complete and the
    repeatable cards out of the draft. Rewrites the lists and adds the copies; idempotent."""
    with open(CFG, encoding="utf-8") as f:
        cfg = json.load(f, object_pairs_hook=OrderedDict)
    with open(SKILLS, encoding="utf-8") as f:
        skills = json.load(f, object_pairs_hook=OrderedDict)
    by_id = OrderedDict((sk["id"], sk) for sk in skills)
    rows, copies = OrderedDict(), OrderedDict()
    for level, row in cfg.get("exp_db", {}).items():
        changed = False
        for field, ids in row.items():
            if not field.startswith("skillList") or not isinstance(ids, list):
                continue
            out = []
            for sid in ids:
                base = sid[3:] if sid.startswith("lv_") else sid
                src = by_id.get(base)
                if src is None or src.get("type") == 2:
                    out.append(sid)
                    continue
                copy = OrderedDict(src)
                copy["id"], copy["type"], copy["group"], copy["weight"] = "lv_" + base, 2, 0, 0
                copy["bSuper"], copy["bRepeat"] = False, False
                copies[copy["id"]] = copy
                out.append(copy["id"])
            if out != ids:
                row[field] = out
                changed = True
        if changed:
            rows[level] = row
    if rows:
        write_rows(CFG, OrderedDict(exp_db=rows))
    keep = [sk for sk in skills if sk["id"] not in copies]
    write_list(SKILLS, keep + list(copies.values()))


def main():
    for rel, fn in TEMPLATES.items():
        write_json(os.path.join(PREFAB, rel), fn(), indent=1)
    rows = content()
    write_rows(CFG, rows)
    write_rows(CFG, OrderedDict(language_db=offer_skill()))
    evolution_partners(rows["super_group_db"])
    level_rewards()
    set_hidden_maps()


if __name__ == "__main__":
    main()
