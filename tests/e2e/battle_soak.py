#!/usr/bin/env python3
"""A long headless battle on the longest level, played by the real executable.

The record planted in a fresh data folder has the level progression done (the later levels open)
and the permanent upgrades bought, as a player who has come that far would have it. From boot on,
one cycle of taps repeats for the whole run; each tap sits where only one screen of the way has a
button (checked against the shipped layouts below), so the same cycle walks the main menu, the
level screen, the longest level's card, the hero selection and the start-of-run offer, picks a
skill at every level-up, opens and closes chests, takes the revives, and after a lost run goes
through game over and the result back into the same level. Meanwhile W, A, S and D are held in
turns, so the hero walks in circles. The level ends after its sixth night (about 940 s of battle),
so the goal is reached over more than one run: with the shipped content the first one outlasts
all six nights, and the ones after it play until the summed battle time is reached.

The battle clock is read from the director's day/night lines ("GameManager: day 2 begins at
140.00 s") and its "run end:" lines; a new run starts at "day 1 begins at 0.00 s". The process's
resident memory (VmRSS) is read as each run starts, a like moment in every run: the level freshly
built, the one before torn down. The second run's reading, after a whole first run has warmed the
process, is compared with the last one. The readings at minute 5 of summed battle and at the end
are logged as well; they fall at unlike moments of different runs, so they are not checked. When
the summed battle time passes the goal the game is stopped with SIGTERM (it quits as on a window
close), or, while fewer than three runs have begun, as soon as the third begins.

usage: battle_soak.py NIGHTWAVE ASSETS OUTDIR [MINUTES]
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from menu_path import Layouts, Script, path_args, opened  # noqa: E402

MAP_ID = "13"          # the longest level: six nights
MAP_CELL = 2           # its card on the level screen (third)
HERO_CELL = 0
DT = 1.0 / 15          # four physics steps of 1/60 s per frame
LEG = 40               # frames each of W, A, S, D is held (2.7 s: a square of about 7 units)
TAP_EVERY = 10         # frames between the taps of the cycle
BOOT = 360             # frames before the first tap
KEYS = [119, 97, 115, 100]  # W A S D
MEMORY_AT = 300.0      # battle seconds of the minute-5 reading (logged only)
MEMORY_RUNS = 3        # run starts read at least: the first is cold, the second the base
GROWTH = 0.10          # the last run start may exceed the second by this much

# Screens the way may open; any other one is a fault of the cycle or of the game.
ALLOWED = {"PanelLoading", "PanelWait", "Panel_zhuejiemian", "Panel_guanqia", "Panel_juesexuanze", "PanelGame",
           "PanelAdDialog", "Panel_shengji", "Panel_baoxiang", "Panel_fuhuo", "Panel_gameover", "Panel_jieguo",
           "Panel_gongxihuode"}

CLOCK = re.compile(r"GameManager: (day|night) (\d+) begins at ([\d.]+) s")
RUN_END = re.compile(r"run end: map=(\S+) hero=\S+ gameTime=([\d.]+)")
RESUME = re.compile(r"\] resume:(-?\d+)")


def fail(msg):
    print("FAIL: " + msg, flush=True)
    sys.exit(1)


# ---- the record ------------------------------------------------------------------------------

def plant_record(data):
    """The save as the game writes it: one JSON object of strings in ".rd/record_game583", each
    module's state a JSON text of its own under its key."""
    def text(obj):
        return json.dumps(obj, separators=(",", ":"))
    record = {
        "__age__": "1",
        "__version__": "1",
        "__files__": "",
        # The quests of the progression have opened the later levels.
        "map_lock_state": text({"12": False, "13": False}),
        # Every permanent upgrade at its top level (five rows each).
        "up_unlock_state": text({str(i): 5 for i in range(1, 6)}),
    }
    os.makedirs(os.path.join(data, ".rd"), exist_ok=True)
    with open(os.path.join(data, ".rd", "record_game583"), "w", encoding="utf-8") as f:
        f.write(text(record))


# ---- where the cycle taps --------------------------------------------------------------------

def cell_rect(lay, comp, list_name, item_comp, index, node=None):
    lst = lay.child(comp, list_name)
    lx, ly = lst["xy"]
    gap = lst.get("list", {}).get("colGap", 0)
    iw, ih = lay.comps[item_comp]["size"]
    if node is None:
        return lx + index * (iw + gap), ly, iw, ih
    x, y, w, h = lay.find(item_comp, [node])
    return lx + index * (iw + gap) + x, ly + y, w, h


def buttons(lay):
    """Every tappable rectangle of the screens the way shows, by screen."""
    out = {}
    for panel in sorted(ALLOWED):
        if not lay.has(panel):
            continue
        rects = []
        for ch in lay.comps[panel].get("children", []):
            if ch.get("type") == "component" and ch.get("visible", True) is not False:
                name = ch.get("name", "")
                if name.startswith(("cc_button", "cc_btn", "cc_com")) and name != "cc_joystick":
                    rects.append((name, lay.find(panel, [name])))
        out[panel] = rects
    for i in range(3):
        out["Panel_guanqia"].append((f"map{i}.cc_buttonStart",
                                     cell_rect(lay, "Panel_guanqia", "cc_listMap", "CustomMapItem", i, "cc_buttonStart")))
        out["Panel_guanqia"].append((f"map{i}.cc_buttonSuperMode",
                                     cell_rect(lay, "Panel_guanqia", "cc_listMap", "CustomMapItem", i,
                                               "cc_buttonSuperMode")))
        out["Panel_juesexuanze"].append((f"role{i}.cc_buttonStart",
                                         cell_rect(lay, "Panel_juesexuanze", "cc_listRole", "CustomRoleItem", i,
                                                   "cc_buttonStart")))
    lst = lay.child("Panel_shengji", "cc_listSkill")
    iw, ih = lay.comps["CustomSkillItem"]["size"]
    gap = lst["list"].get("colGap", 0)
    for i in range(lst["list"].get("items", 3)):
        out["Panel_shengji"].append((f"card{i}", (lst["xy"][0] + i * (iw + gap), lst["xy"][1], iw, ih)))
    return out


def inside(p, rect):
    x, y, w, h = rect
    return x <= p[0] < x + w and y <= p[1] < y + h


# The cycle: a point, the buttons it is meant for, and the ones it may also hit harmlessly.
def cycle_points(lay):
    card = cell_rect(lay, "Panel_shengji", "cc_listSkill", "CustomSkillItem", 0)
    map_start = cell_rect(lay, "Panel_guanqia", "cc_listMap", "CustomMapItem", MAP_CELL, "cc_buttonStart")
    hero_start = cell_rect(lay, "Panel_juesexuanze", "cc_listRole", "CustomRoleItem", HERO_CELL, "cc_buttonStart")
    quest = lay.find("Panel_zhuejiemian", ["cc_buttonQuest"])
    revive = lay.find("Panel_fuhuo", ["cc_buttonRevieve"])
    tafang = lay.find("Panel_zhuejiemian", ["cc_buttonStartTaFang"])
    normal = lay.find("Panel_zhuejiemian", ["cc_buttonStartNormal"])
    role_next = cell_rect(lay, "Panel_juesexuanze", "cc_listRole", "CustomRoleItem", HERO_CELL + 1, "cc_buttonStart")
    offer_no = lay.find("PanelAdDialog", ["cc_button_no"])
    pata = lay.find("Panel_zhuejiemian", ["cc_buttonStartPaTa"])
    return [
        # The first skill card, right of the HUD's weapon rows.
        ((card[0] + card[2] - 24, card[1] + card[3] - 26), {"Panel_shengji.card0"}, set()),
        # Game over's next, the result's OK, the chest's open and close: one spot of all three.
        ((512.0, 480.0), {"Panel_gameover.cc_buttonClose", "Panel_jieguo.cc_buttonOk", "Panel_baoxiang.cc_buttonOpen"},
         set()),
        # The revive, between the menu's mode buttons and right of the next hero's start. It may
        # take the start-of-run offer; game over's coin advert and the reward screen's advert
        # cell lie there too, shown only with their adverts.
        (((role_next[0] + role_next[2] + revive[0] + revive[2]) / 2, (tafang[1] + tafang[3] + pata[1]) / 2),
         {"Panel_fuhuo.cc_buttonRevieve", "Panel_fuhuo.cc_buttonRevieveAd"},
         {"PanelAdDialog.cc_button_yes", "Panel_gameover.cc_buttonAdCoin", "Panel_gongxihuode.cc_comNativeAd"}),
        # The main menu's normal mode, left of the HUD's centre widgets.
        ((normal[0] + 28, normal[1] + normal[3] - 14), {"Panel_zhuejiemian.cc_buttonStartNormal"}, set()),
        # The longest level's start, in the gap between the main menu's quest and shop buttons.
        ((quest[0] + quest[2] + 2, map_start[1] + map_start[3] / 2), {f"Panel_guanqia.map{MAP_CELL}.cc_buttonStart"},
         set()),
        # The hero's start, where the start-of-run offer's "no" overlaps it (a chest's first
        # slot, a picture, lies there too).
        (((max(hero_start[0], offer_no[0]) + min(hero_start[0] + hero_start[2], offer_no[0] + offer_no[2])) / 2,
          hero_start[1] + hero_start[3] / 2),
         {f"Panel_juesexuanze.role{HERO_CELL}.cc_buttonStart", "PanelAdDialog.cc_button_no"}, {"Panel_baoxiang.cc_com1"}),
    ]


def check_points(lay, points):
    rects = buttons(lay)
    for p, want, may in points:
        got = {f"{panel}.{name}" for panel, rs in rects.items() for name, r in rs if inside(p, r)}
        missing = {w for w in want if w.split(".")[0] in rects and w not in got}
        if missing:
            fail(f"tap {p} misses {sorted(missing)}")
        extra = got - want - may
        if extra:
            fail(f"tap {p} for {sorted(want)} also hits {sorted(extra)}")


def soak_script(points, frames):
    """The taps of the cycle and the keys of the circles, frame by frame."""
    s = Script()
    key_at = lambda f: KEYS[(f // LEG) % len(KEYS)]  # noqa: E731
    held = None
    tap = 0
    for f in range(BOOT, frames):
        k = key_at(f)
        if k != held:
            if held is not None:
                s.lines.append({"frame": f, "key": held, "down": False})
            s.lines.append({"frame": f, "key": k, "down": True})
            held = k
        phase = (f - BOOT) % TAP_EVERY
        if phase == 0:
            x, y = points[tap % len(points)][0]
            tap += 1
            s.lines.append({"frame": f, "touch": 0, "phase": "began", "x": x, "y": y})
        elif phase == 2:
            s.lines.append({"frame": f, "touch": 0, "phase": "ended", "x": x, "y": y})
        elif phase == 3 and key_at(f + 1) == k:
            # A lifted touch stops the stick: the held key is pressed again.
            s.lines.append({"frame": f, "key": k, "down": False})
        elif phase == 4 and key_at(f - 1) == k and (f - BOOT) % LEG != 0:
            s.lines.append({"frame": f, "key": k, "down": True})
    s.frame = frames
    return s


# ---- the run ---------------------------------------------------------------------------------

def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def main():
    exe, assets, out = sys.argv[1:4]
    minutes = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
    goal = minutes * 60.0
    os.makedirs(out, exist_ok=True)
    lay = Layouts(assets)
    points = cycle_points(lay)
    check_points(lay, points)

    # Room for the pauses at the level-ups and the way between runs.
    frames = BOOT + int(goal / DT * 1.6) + 6000
    script = soak_script(points, frames)
    sp = os.path.join(out, "battle_soak.jsonl")
    script.write(sp)
    data = tempfile.mkdtemp()
    plant_record(data)
    args = path_args(data, sp, frames)
    args[args.index("--fixed-dt") + 1] = f"{DT:.7f}"
    log_path = os.path.join(out, "battle_soak.log")
    start = time.time()
    proc = subprocess.Popen([exe, "--headless"] + args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors="replace")
    lines = []
    runs = []          # battle seconds of each finished run
    cur = 0.0          # battle seconds of the run under way
    starts = []        # (run, VmRSS kB) as each run starts
    at_minute5 = None  # VmRSS kB when the summed battle time passes 5 minutes
    end = None
    resume = 0
    errors = []
    run_start = start
    try:
        with open(log_path, "w", encoding="utf-8") as log:
            for line in proc.stdout:
                log.write(line)
                lines.append(line)
                if line.startswith("[error]") or "ERROR: AddressSanitizer" in line or "runtime error:" in line:
                    errors.append(line.strip())
                m = RESUME.search(line)
                if m:
                    resume = int(m.group(1))
                t = None
                m = CLOCK.search(line)
                if m:
                    t = float(m.group(3))
                    if m.group(1) == "day" and m.group(2) == "1" and t == 0.0:
                        if cur > 0:
                            runs.append(cur)
                            print(f"run {len(runs)}: {cur:.0f} s of battle, {time.time() - run_start:.0f} s wall",
                                  flush=True)
                        cur = 0.0
                        run_start = time.time()
                        starts.append((len(runs) + 1, rss_kb(proc.pid)))
                        print(f"memory at the start of run {starts[-1][0]}: VmRSS {starts[-1][1]} kB", flush=True)
                m = RUN_END.search(line)
                if m:
                    if m.group(1) != MAP_ID:
                        fail(f"a run on map {m.group(1)}, not {MAP_ID}: {line.strip()}")
                    t = float(m.group(2))
                if t is None:
                    continue
                cur = max(cur, t)
                total = sum(runs) + cur
                if at_minute5 is None and total >= MEMORY_AT:
                    at_minute5 = rss_kb(proc.pid)
                    print(f"memory at minute 5 of battle: VmRSS {at_minute5} kB", flush=True)
                if total >= goal and len(starts) >= MEMORY_RUNS:
                    end = (total, line.strip(), resume, rss_kb(proc.pid))
                    print(f"memory at the end ({total / 60:.1f} minutes of battle): VmRSS {end[3]} kB", flush=True)
                    proc.send_signal(signal.SIGTERM)
                    break
            for line in proc.stdout:
                log.write(line)
                lines.append(line)
                if line.startswith("[error]") or "ERROR: AddressSanitizer" in line or "runtime error:" in line:
                    errors.append(line.strip())
        rc = proc.wait(timeout=120)
    finally:
        if proc.poll() is None:
            proc.kill()
        shutil.rmtree(data, ignore_errors=True)
    wall = time.time() - start
    text = "".join(lines)
    finished = runs + ([cur] if cur > 0 else [])
    print(f"runs on map {MAP_ID}: {len(finished)} ({', '.join(f'{r:.0f} s' for r in finished)}); "
          f"wall {wall:.0f} s", flush=True)
    if errors:
        fail(f"{len(errors)} error lines, the first: {errors[0]}")
    if rc != 0:
        fail(f"exit code {rc}")
    if end is None:
        fail(f"the battle clock stopped at {sum(finished):.0f} s of {goal:.0f} s (a stuck pause or a stuck screen)")
    odd = sorted(set(opened(text)) - ALLOWED)
    if odd:
        fail(f"screens off the way opened: {odd}")
    # The last clock line came from a running battle (a day or night began) or from a run's end,
    # whose screens are open; a left-over pause bit shows in the last resume.
    if "run end:" not in end[1] and end[2] != 0:
        fail(f"the battle runs with pause mask {end[2]} left over")
    (base_run, base), (last_run, last) = starts[1], starts[-1]
    growth = (last - base) / base
    if at_minute5:
        print(f"resident memory: {at_minute5 / 1024:.1f} MB at minute 5, {end[3] / 1024:.1f} MB at the end "
              f"({(end[3] - at_minute5) / at_minute5 * 100:+.1f} %; reported, not checked: the two moments "
              f"fall in different battles)", flush=True)
    print(f"resident memory: {base / 1024:.1f} MB at the start of run {base_run}, "
          f"{last / 1024:.1f} MB at the start of run {last_run} ({growth * 100:+.1f} %)", flush=True)
    if growth > GROWTH:
        fail(f"resident memory grew by {growth * 100:.1f} % (more than {GROWTH * 100:.0f} %)")
    print(f"soak passed: {end[0] / 60:.1f} minutes of battle in {wall:.0f} s wall")


if __name__ == "__main__":
    main()
