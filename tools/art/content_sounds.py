#!/usr/bin/env python3
"""Gives the two starter weapons that fired silently a shot sound of their own (the bells' chime
and the brazier's roar; only the field startSound of their bullet rows is set, the rest of the
rows stays as weapon_content.py writes it) and adds the sound rows the screens play on a
level-up and a chest. The .ogg files are synthesised in build_art.sh. Idempotent.
Run after content_maps.py: python3 tools/art/content_sounds.py
"""
import json
import os
from collections import OrderedDict
from cfg_rows import lang, write_rows

HERE = os.path.dirname(os.path.abspath(__file__))
CFG = os.path.normpath(os.path.join(HERE, "..", "..", "assets", "Game", "cfg", "allCfgDb.json"))

SHOT_SOUNDS = {"1003": "shot_bells.ogg", "1008": "shot_brazier.ogg"}
EFFECTS = [("shot_bells", "Bell chime", "铃声", 1), ("shot_brazier", "Brazier roar", "火盆呼啸", 1),
           ("levelup", "Level up", "升级", 1), ("chest_open", "Chest opens", "宝箱打开", 1)]


def content():
    with open(CFG, encoding="utf-8") as f:
        cfg = json.load(f, object_pairs_hook=OrderedDict)
    bullets = OrderedDict()
    for bid, sound in SHOT_SOUNDS.items():
        row = cfg.get("bullet_db", {}).get(bid)
        if row is None:
            continue
        row["startSound"] = sound
        bullets[bid] = row
    sounds, langs = OrderedDict(), OrderedDict()
    for key, en, zh, length in EFFECTS:
        sounds[key] = OrderedDict(id=key, name=f"sound_{key}", type=1, fileName=f"{key}.ogg", bStopAllEffect=False,
                                  length=length)
        lang(langs, f"sound_{key}", en, zh)
    return OrderedDict(bullet_db=bullets, sound_db=sounds, language_db=langs)


if __name__ == "__main__":
    write_rows(CFG, content())
