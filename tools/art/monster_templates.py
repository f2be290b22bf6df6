#!/usr/bin/env python3
"""Writes the monster view templates (assets/Game/res/prefab/monster/Monster_<id>.prefab) over the
frames of the "monster" atlas, and gives the breakable map objects the body and the animations a
monster needs. Run from anywhere: python3 tools/art/monster_templates.py
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game", "res", "prefab"))

# id: collider radius (units). The frames are drawn at 100 px per unit.
MONSTERS = {
    "2001": 0.24, "2002": 0.26, "2003": 0.22, "2004": 0.4, "2005": 0.52, "2006": 0.24,
    "2007": 0.25, "2008": 0.26, "2009": 0.32, "2010": 0.28, "2011": 0.24, "2012": 0.26,
}
# Path walkers carry the grid seeker their path agent asks.
PATH_WALKERS = {"2011"}

T0 = {"p": [0, 0, 0], "r": [0, 0, 0], "s": [1, 1, 1]}


def sprite(name):
    return {"atlas": "monster", "sprite": name}


def frames(prefix, n):
    return [sprite(f"{prefix}_{i}") for i in range(n)]


def monster(mid, radius):
    comps = [
        {"type": "Body2D", "props": {"bodyType": "Dynamic", "gravityScale": 0, "fixedRotation": True}},
        {"type": "CircleCollider", "props": {"radius": radius}},
    ]
    if mid in PATH_WALKERS:
        comps.append({"type": "Seeker", "props": {}})
    view = {
        "name": "View", "id": 2, "layer": "Body", "t": T0,
        "components": [
            {"type": "SpriteRenderer", "props": {"sprite": sprite(f"m{mid}_idle_0")}},
            {"type": "SpriteSheetPlayer", "props": {
                "fps": 8, "loop": True, "playOnAwakeAnim": "idle", "render": {"ref": 2},
                "anims": [
                    {"name": "idle", "sprites": frames(f"m{mid}_idle", 2)},
                    {"name": "run", "sprites": frames(f"m{mid}_run", 2)},
                    {"name": "dead", "sprites": frames(f"m{mid}_dead", 2)},
                ]}},
        ],
        "children": [],
    }
    burn = {
        "name": "BurnEffect", "id": 3, "layer": "Body", "active": False, "t": T0,
        "components": [
            {"type": "SpriteRenderer", "props": {"sprite": sprite("burn_0"), "sortingOrder": 2}},
            {"type": "SpriteSheetPlayer", "props": {
                "fps": 10, "loop": False, "render": {"ref": 3},
                "anims": [{"name": "normal", "sprites": frames("burn", 3)}]}},
        ],
        "children": [],
    }
    effects = [{"instance": f"Assets/Game/res/prefab/effect/{e}.prefab"} for e in ("Fire", "Ele", "Cold")]
    return {"format": "tpl/1", "root": {
        "name": f"Monster_{mid}", "id": 1, "layer": "Body", "t": T0,
        "components": comps, "children": [view, burn] + effects}}


def give_object_body(path):
    with open(path) as f:
        tpl = json.load(f)
    root = tpl["root"]
    root["layer"] = "Body"
    root["components"] = [
        {"type": "Body2D", "props": {"bodyType": "Dynamic", "gravityScale": 0, "fixedRotation": True,
                                     "mass": 50}},
        {"type": "CircleCollider", "props": {"radius": 0.28}},
    ]
    for child in root["children"]:
        for comp in child["components"]:
            if comp["type"] != "SpriteSheetPlayer":
                continue
            anims = comp["props"]["anims"]
            idle = next(a for a in anims if a["name"] == "idle")["sprites"]
            keep = [a for a in anims if a["name"] not in ("run", "dead")]
            comp["props"]["anims"] = keep + [{"name": "run", "sprites": idle},
                                             {"name": "dead", "sprites": list(reversed(idle))}]
    with open(path, "w") as f:
        json.dump(tpl, f, indent=2)
        f.write("\n")


def main():
    os.makedirs(os.path.join(ASSETS, "monster"), exist_ok=True)
    for mid, radius in MONSTERS.items():
        with open(os.path.join(ASSETS, "monster", f"Monster_{mid}.prefab"), "w") as f:
            json.dump(monster(mid, radius), f, indent=2)
            f.write("\n")
    for oid in ("3001", "3002", "3003"):
        give_object_body(os.path.join(ASSETS, "object", f"Object_{oid}.prefab"))


if __name__ == "__main__":
    main()
