#!/usr/bin/env python3
"""A whole battle played by the real executable: from the main menu onto the first map, the hero
steered until the run ends, game over, result and the main menu again.

The script is written before the run, on fixed frames, so a seeded headless run plays the same
every time. The hero walks in loops, in turns with W A S D held and with the floating joystick
dragged by touch. Between the turns the script taps two points: one lies on a skill card of the
level-up choice whichever of its two layouts shows, the other on the chest's open and close button
and on the game-over screen's button; on the battlefield neither point does more than start the
joystick for two frames. The result screen is confirmed once the run has surely ended.

usage: battle_path.py NIGHTWAVE ASSETS OUTDIR MODE
  MODE  run      the winning run, then a second launch on the same data folder
        loss     the hero stands still, dies, declines the revive
        window   the winning run in a real window (xvfb-run + xdotool)
        replay   the winning run twice with one seed, once with another
        shots    the battle, the level-up choice and the result at 1024x576 and 2400x1080
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no caches in the source tree
sys.path.insert(0, HERE)
from menu_path import (Layouts, Script, Windowed, expect_sequence, fail, opened, path_args, region,  # noqa: E402
                       run, shoot, to_battle, window_to_battle)

KEYS = {"w": 119, "a": 97, "s": 115, "d": 100}
# The map the first card of the level screen starts.
FIRST_MAP = "11"


# ---- taps that are safe on every screen of a run --------------------------------------------

def inside(rect, xy):
    x, y, w, h = rect
    return x <= xy[0] < x + w and y <= xy[1] < y + h


class Points:
    """The two points the script taps between its turns, found from the layouts."""

    def __init__(self, lay):
        self.lay = lay
        # The skill list shows three cards in a row, or, with an advert card or a fourth skill,
        # starts further up and to the right; take a point on a card in both.
        lst = lay.child("Panel_shengji", "cc_listSkill")
        iw, ih = lay.comps[lst["list"]["defaultItem"]]["size"]
        gap = lst["list"].get("colGap", 0)
        pages = [g for g in lst.get("gears", []) if g["type"] == "xy"][0]["values"]
        self.cards = []
        for px, py in pages:
            self.cards.append([(px + i * (iw + gap), py, iw, ih) for i in range(3)])
        self.skill = self._common([c[1:] for c in self.cards], [(0, 0, 1024, 576)])
        self.chest = self._centre_of_overlap(lay.find("Panel_baoxiang", ["cc_buttonOpen"]),
                                             lay.find("Panel_gameover", ["cc_buttonClose"]))
        x, y, w, h = lay.find("Panel_fuhuo", ["cc_buttonClose"])
        self.decline = (round(x + w / 2, 1), round(y + h / 2, 1))
        self.check()

    @staticmethod
    def _centre_of_overlap(a, b):
        x0, y0 = max(a[0], b[0]), max(a[1], b[1])
        x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
        if x1 <= x0 or y1 <= y0:
            fail("the chest's button and the game-over button do not overlap")
        return round((x0 + x1) / 2, 1), round((y0 + y1) / 2, 1)

    def _common(self, card_rows, _):
        """A point inside one card of each layout, away from every button of the run's screens."""
        for a in card_rows[0]:
            for b in card_rows[1]:
                x0, y0 = max(a[0], b[0]), max(a[1], b[1])
                x1, y1 = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
                if x1 - x0 < 8 or y1 - y0 < 8:
                    continue
                for fy in (0.5, 0.3, 0.7):
                    for fx in (0.5, 0.3, 0.7):
                        xy = (round(x0 + (x1 - x0) * fx, 1), round(y0 + (y1 - y0) * fy, 1))
                        if not self._hits(xy, ("PanelGame", "Panel_gameover", "Panel_jieguo", "Panel_fuhuo",
                                               "Panel_baoxiang")):
                            return xy
        fail("no point lies on a skill card in both layouts of the level-up choice")

    def _hits(self, xy, panels):
        """Names of the buttons of `panels` under `xy`."""
        hits = []
        for p in panels:
            for ch in self.lay.comps[p].get("children", []):
                name = ch.get("name", "")
                if ch.get("type") != "component" or self.lay.comps.get(ch.get("src"), {}).get("extension") != "button":
                    continue
                if inside(self.lay.find(p, [name]), xy):
                    hits.append(f"{p}.{name}")
        return hits

    def check(self):
        # On the battlefield, the level-up choice and the revive screen both points miss every
        # button; the chest point is the game-over screen's button by design.
        for xy, allowed in ((self.skill, ()), (self.chest, ("Panel_gameover.cc_buttonClose",
                                                             "Panel_baoxiang.cc_buttonOpen"))):
            bad = [h for h in self._hits(xy, ("PanelGame", "Panel_shengji", "Panel_baoxiang", "Panel_fuhuo",
                                              "Panel_gameover", "Panel_jieguo")) if h not in allowed]
            if bad:
                fail(f"the tap at {xy} would press {bad}")
        bad = self._hits(self.decline, ("PanelGame", "Panel_baoxiang", "Panel_gameover", "Panel_jieguo"))
        if bad:
            fail(f"the tap at {self.decline} would press {bad}")


# ---- the scripts -----------------------------------------------------------------------------

class Screen:
    """Design points to pixels: the design surface fits the window by its width or height and the
    screens stand centred on it."""

    def __init__(self, size):
        self.size = size
        w, h = (int(v) for v in size.split("x"))
        self.scale = min(w / 1024, h / 576)
        self.ox = (w / self.scale - 1024) / 2
        self.oy = (h / self.scale - 576) / 2

    def __call__(self, xy, dx=0, dy=0):
        """`dx`, `dy`: a node the screen anchors to its right (1) or left (-1) edge, its bottom or top."""
        ax = dx * self.ox
        ay = dy * (min(self.oy * 2 + 576, 648) - 576) / 2
        return round((xy[0] + self.ox + ax) * self.scale, 1), round((xy[1] + self.oy + ay) * self.scale, 1)


class Play(Script):
    """A script whose taps and drags are given in design points."""

    def __init__(self, screen):
        super().__init__()
        self.screen = screen

    def tap(self, xy, label, dx=0, dy=0):
        super().tap(self.screen(xy, dx, dy), label)

    def drag(self, centre, offsets, frames_each, label):
        """The floating joystick: a touch goes down at `centre`, slides through the offsets, lifts."""
        self.marks[label] = self.frame
        sc = self.screen.scale
        cx, cy = self.screen(centre)
        self.lines.append({"frame": self.frame, "touch": 0, "phase": "began", "x": cx, "y": cy})
        f = self.frame + 1
        for dx, dy in offsets:
            for k in range(1, 5):
                self.lines.append({"frame": f, "touch": 0, "phase": "moved", "x": cx + dx * sc * k / 4,
                                   "y": cy + dy * sc * k / 4})
                f += 1
            f += frames_each - 4
        last = offsets[-1]
        self.lines.append({"frame": f, "touch": 0, "phase": "ended", "x": cx + last[0] * sc, "y": cy + last[1] * sc})
        self.frame = f + 1


# A side of the hero's loop in frames: ten seconds in one direction keep it ahead of the slower
# monsters and sweep up the gems of the faster ones.
TURN = 600
# Frames from the battle's start until the first map has surely ended (about three minutes of
# battle time, the level-up choices and the game-over screen on top).
BATTLE_FRAMES = 13000


def between_turns(s, pts, taps):
    if not taps:
        return
    s.tap(pts.skill, "skill")
    s.wait(2)
    s.tap(pts.chest, "chest")
    s.wait(2)


def steer(s, pts, frames, turn=TURN, taps=True):
    """Loops for `frames` frames: a square on the keys, then a square on the joystick, with the
    two taps between the turns."""
    end = s.frame + frames
    loop = 0
    while s.frame < end:
        for k in ("w", "d", "s", "a"):
            s.key(KEYS[k], turn, f"key{loop}{k}")
            between_turns(s, pts, taps)
        r = 70
        s.drag((300, 420), [(0, -r), (r, 0), (0, r), (-r, 0)], turn, f"stick{loop}")
        between_turns(s, pts, taps)
        loop += 1


def stand(s, pts, frames):
    """The hero stands; the script taps a skill, the chest and the revive screen's close button
    now and then."""
    end = s.frame + frames
    while s.frame < end:
        s.wait(40)
        s.tap(pts.skill, "skill")
        s.wait(2)
        s.tap(pts.chest, "chest")
        s.wait(2)
        s.tap(pts.decline, "decline")


def back_to_menu(s, lay):
    s.tap(lay.centre("Panel_jieguo", ["cc_buttonOk"]), "result")
    s.wait(240)
    s.marks["menu"] = s.frame


def win_script(lay, pts, size="1024x576", taps=True):
    s = Play(Screen(size))
    to_battle(lay, s)
    s.marks["battle"] = s.frame
    steer(s, pts, BATTLE_FRAMES, taps=taps)
    s.marks["end"] = s.frame
    # The game-over screen's button, in case the loop's last tap came before it opened; the
    # result screen then opens and settles.
    s.wait(60)
    s.tap(pts.chest, "gameover")
    s.wait(360)
    back_to_menu(s, lay)
    return s


# The standing hero falls within the first minute; the revive screen is declined at once.
LOSS_FRAMES = 4800


def leave_script(lay, size):
    """Into the battle, a short fight, then pause, leave, yes and past the game-over screen."""
    s = Play(Screen(size))
    to_battle(lay, s)
    s.marks["battle"] = s.frame
    s.key(KEYS["w"], 300, "walk")
    s.tap(lay.centre("PanelGame", ["cc_buttonSetting"]), "pause", 1, -1)
    s.wait(120)
    s.tap(lay.centre("Panel_zanting", ["cc_buttonBack"]), "leave")
    s.wait(120)
    s.tap(lay.centre("PanelDialog", ["cc_button_yes"]), "yes")
    s.wait(240)
    s.tap(lay.centre("Panel_gameover", ["cc_buttonClose"]), "gameover")
    s.wait(240)
    s.marks["end"] = s.frame
    return s


def loss_script(lay, pts, size="1024x576"):
    s = Play(Screen(size))
    to_battle(lay, s)
    s.marks["battle"] = s.frame
    stand(s, pts, LOSS_FRAMES)
    s.marks["end"] = s.frame
    s.wait(120)
    back_to_menu(s, lay)
    return s


# ---- checks ----------------------------------------------------------------------------------

WIN_SCREENS = ["PanelLoading", "Panel_zhuejiemian", "Panel_guanqia", "Panel_juesexuanze", "PanelLoading",
               "PanelGame", "PanelAdDialog", "Panel_shengji", "Panel_gameover", "Panel_jieguo", "Panel_zhuejiemian"]
LOSS_SCREENS = ["PanelLoading", "Panel_zhuejiemian", "Panel_guanqia", "Panel_juesexuanze", "PanelLoading",
                "PanelGame", "PanelAdDialog", "Panel_fuhuo", "Panel_gameover", "Panel_jieguo", "Panel_zhuejiemian"]


def run_ends(text):
    return re.findall(r"run end: (.*)", text)


def clean_log(text, what):
    bad = [l for l in text.splitlines() if l.startswith("[error]") or "can't find data in language_db" in l]
    if bad:
        fail(f"{what}: {len(bad)} error lines, the first: {bad[0]}")
    for needle in ("AddressSanitizer", "runtime error:", "LeakSanitizer"):
        if needle in text:
            fail(f"{what}: the sanitizer reported \"{needle}\"")


def check_win(text, what):
    clean_log(text, what)
    expect_sequence(opened(text), WIN_SCREENS, what)
    if "Panel_fuhuo" in opened(text):
        fail(f"{what}: the hero died on the first map")
    ends = run_ends(text)
    if not ends:
        fail(f"{what}: no \"run end:\" line")
    m = re.search(r"map=(\S+) .*gameTime=([\d.]+)", ends[-1])
    if not m or m.group(1) != FIRST_MAP or float(m.group(2)) < 150:
        fail(f"{what}: the run did not last the first map: {ends[-1]}")
    if "curHp=0.0000" in ends[-1]:
        fail(f"{what}: the run ended with the hero dead: {ends[-1]}")
    if opened(text).count("Panel_shengji") < 2:
        fail(f"{what}: fewer than two level-up choices in a whole run")
    return ends[-1]


def check_loss(text, what):
    clean_log(text, what)
    expect_sequence(opened(text), LOSS_SCREENS, what)
    ends = run_ends(text)
    if not ends or "curHp=0.0000" not in ends[0]:
        fail(f"{what}: the run did not end with the hero dead: {ends}")


# ---- runs ------------------------------------------------------------------------------------

def play(exe, out, tag, data, script, seed=7, size="1024x576", shot_at=None, window=False):
    sp = os.path.join(out, f"battle_{tag}.jsonl")
    script.write(sp)
    shot = os.path.join(out, f"battle_{tag}.png")
    if os.path.exists(shot):
        os.remove(shot)
    at = script.frame if shot_at is None else shot_at
    rc, text = run(exe, path_args(data, sp, max(script.frame, at) + 10, shot, at, size=size, seed=seed),
                   os.path.join(out, f"battle_{tag}.log"), window, timeout=1500)
    if rc != 0:
        fail(f"{tag}: exit code {rc}")
    if not os.path.exists(shot):
        fail(f"{tag}: no screenshot")
    return text, shot


def in_parallel(*jobs, width=3):
    """Runs the given functions side by side, `width` at a time (a sanitized game takes over a
    gigabyte); the first failure fails the test."""
    import concurrent.futures
    with concurrent.futures.ThreadPoolExecutor(min(len(jobs), width)) as pool:
        futures = [pool.submit(j) for j in jobs]
        return [f.result() for f in futures]


def launch_shot(exe, lay, out, tag, data, taps):
    """A launch on `data` that taps its way through the menus and shoots the last screen."""
    s = Play(Screen("1024x576"))
    s.wait(360)
    for xy, label in taps:
        s.tap(xy, label)
        s.wait(150)
    text, pixels = shoot(exe, out, f"battle_{tag}", data, s, f"launch {tag}")
    clean_log(text, f"launch {tag}")
    return pixels


def read_record(data):
    """The save record of a data folder: its one dictionary, module state as JSON texts."""
    import json
    folder = os.path.join(data, ".rd")
    files = sorted(f for f in os.listdir(folder) if f.startswith("record_")) if os.path.isdir(folder) else []
    if not files:
        fail(f"no save record in {data}")
    with open(os.path.join(folder, files[0]), encoding="utf-8") as f:
        return json.load(f)


def record_json(record, key):
    import json
    try:
        return json.loads(record.get(key, "{}"))
    except ValueError:
        fail(f"the save record's {key} is not JSON")


def goal_commits(record, action, target, goal):
    return record_json(record, "s_goal_data").get(action, {}).get(target, {}).get(goal, {}).get("commits", 0)


def coins(record):
    return record_json(record, "items_data").get("2", {}).get("amount", 0)


def end_value(end, name):
    return float(re.search(name + r"=([\d.]+)", end).group(1))


def mode_run(exe, lay, pts, out, data):
    text, _ = play(exe, out, "run", data, win_script(lay, pts))
    end = check_win(text, "run")
    print("won:", end)
    fresh = tempfile.mkdtemp()
    copies = []
    try:
        level = [(lay.centre("Panel_zhuejiemian", ["cc_buttonStartNormal"]), "normal")]
        hero = level + [(lay.list_cell_centre("Panel_guanqia", "cc_listMap", "CustomMapItem", 0, "cc_buttonStart"),
                         "map")]
        # The record as the run left it, before the next launch touches it.
        after = read_record(data)
        shutil.copytree(data, os.path.join(out, "data_after_run"), dirs_exist_ok=True)
        # Each launch on a copy of its folder, so that the launches side by side share no files.
        copies = [tempfile.mkdtemp() for _ in range(4)]
        for i, c in enumerate(copies):
            shutil.copytree(data if i % 2 == 0 else fresh, c, dirs_exist_ok=True)
        again_level, fresh_level, again_hero, fresh_hero = in_parallel(
            lambda: launch_shot(exe, lay, out, "again_level", copies[0], level),
            lambda: launch_shot(exe, lay, out, "fresh_level", copies[1], level),
            lambda: launch_shot(exe, lay, out, "again_hero", copies[2], hero),
            lambda: launch_shot(exe, lay, out, "fresh_hero", copies[3], hero), width=4)
        before = read_record(copies[1])
    finally:
        shutil.rmtree(fresh, ignore_errors=True)
        for c in copies:
            shutil.rmtree(c, ignore_errors=True)
    # The record: the run's kills and nights on the goals, its coins on the coin count.
    kills = int(end_value(end, "killCount"))
    if goal_commits(after, "KILL_COUNT", "_default_", "g_kill_100") != kills:
        fail(f"the kill goal holds {goal_commits(after, 'KILL_COUNT', '_default_', 'g_kill_100')}, the run killed {kills}")
    if goal_commits(after, "DAY_MAP", FIRST_MAP, f"g_days_{FIRST_MAP}") < 3:
        fail("the nights survived on the first map are not on its goal")
    if goal_commits(after, "GAME_TIME", "_default_", "g_time_600") < 150:
        fail("the run's time is not on the time goal")
    # The coins picked up in the run, and the rewards of the goals it reached, are on the count.
    earned = int(end_value(end, "totalCoin"))
    if coins(after) < coins(before) + earned:
        fail(f"coins {coins(after)} after the run, {coins(before)} on a fresh folder, the run earned {earned}")
    # What the next launch shows on the way from the main menu: the second map open on the level
    # screen (the first map's goal), the coins on the hero screen's bar. The main menu itself
    # shows neither.
    second = lay.list_cell_rect("Panel_guanqia", "cc_listMap", "CustomMapItem", 1)
    if region(again_level, second) == region(fresh_level, second):
        fail("the second map's card looks the same after the first map was won")
    coin = lay.find("Panel_juesexuanze", ["cc_barCoin"])
    if coins(after) != coins(before) and region(again_hero, coin) == region(fresh_hero, coin):
        fail("the coin bar shows the same although the coins changed")
    print(f"the next launch shows the goals reached, the second map open and {coins(after)} coins "
          f"(a fresh folder {coins(before)})")


def mode_loss(exe, lay, pts, out, data):
    text, _ = play(exe, out, "loss", data, loss_script(lay, pts))
    check_loss(text, "loss")
    print("lost:", run_ends(text)[0])


def mode_replay(exe, lay, pts, out, data):
    dirs = [tempfile.mkdtemp() for _ in range(2)]
    try:
        (a, a_shot), (b, b_shot), (c, _) = in_parallel(
            lambda: play(exe, out, "replay_a", data, win_script(lay, pts)),
            lambda: play(exe, out, "replay_b", dirs[0], win_script(lay, pts)),
            lambda: play(exe, out, "replay_c", dirs[1], win_script(lay, pts), seed=8))
    finally:
        for d in dirs:
            shutil.rmtree(d, ignore_errors=True)
    end_a = check_win(a, "replay a")
    end_b = check_win(b, "replay b")
    clean_log(c, "replay with another seed")
    if end_a != end_b:
        fail(f"the same seed ended differently:\n  {end_a}\n  {end_b}")
    with open(a_shot, "rb") as fa, open(b_shot, "rb") as fb:
        if fa.read() != fb.read():
            fail("the final pictures of the two runs differ")
    ends_c = run_ends(c)
    if not ends_c or ends_c[0] == run_ends(a)[0]:
        fail(f"another seed gave the same run: {ends_c}")
    print("replayed:", end_a)


# Battle frames at which the shots are taken: a fight under way, a level-up choice left open.
FIGHT_AT = 3000
LVUP_AT = 4200


def shot_job(exe, assets, lay, pts, out, kind, size, what):
    tag = f"{what}_{kind}_{size}"
    data = tempfile.mkdtemp()
    try:
        if what == "fight":
            s = win_script(lay, pts, size)
            at = s.marks["battle"] + FIGHT_AT
        elif what == "lvup":
            s = win_script(lay, pts, size, taps=False)
            at = s.marks["battle"] + LVUP_AT
        else:
            s = leave_script(lay, size)
            at = s.marks["end"]
        s.lines = [l for l in s.lines if l["frame"] <= at]
        s.frame = at
        text, shot = play(exe, out, tag, data, s, size=size, shot_at=at, window=kind == "window")
    finally:
        shutil.rmtree(data, ignore_errors=True)
    clean_log(text, tag)
    screens = opened(text)
    want = {"fight": "PanelGame", "lvup": "Panel_shengji", "result": "Panel_jieguo"}[what]
    if want not in screens or (what == "fight" and "Panel_fuhuo" in screens):
        fail(f"{tag}: the shot is not of {want}: screens {screens}")
    if what == "lvup" and screens[-1] != "Panel_shengji":
        fail(f"{tag}: the level-up choice is not the last screen: {screens}")
    r = subprocess.run([sys.executable, os.path.join(HERE, "shot_layout.py"), shot, "--battle", what, assets])
    if r.returncode != 0:
        fail(f"{tag}: the picture is off")
    return tag


def mode_shots(exe, lay, pts, out, data, assets):
    kinds = ["headless"] + (["window"] if shutil.which("Xvfb") else [])
    done = []
    for kind in kinds:
        done += in_parallel(*[lambda k=kind, s=size, w=what: shot_job(exe, assets, lay, pts, out, k, s, w)
                              for size in ("1024x576", "2400x1080") for what in ("fight", "lvup", "result")],
                            width=4)
    print("battle screenshots checked:", ", ".join(done))


def hold_key(key, seconds):
    import time
    subprocess.run(["xdotool", "keydown", key], check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", key], check=True)


def drag_window(w, centre, offsets, seconds):
    """The floating joystick under a real mouse: down at `centre`, through the offsets, up."""
    import time
    cx, cy = centre
    subprocess.run(["xdotool", "mousemove", "--window", w.wid, str(cx), str(cy)], check=True)
    subprocess.run(["xdotool", "mousedown", "1"], check=True)
    for dx, dy in offsets:
        subprocess.run(["xdotool", "mousemove", "--window", w.wid, str(cx + dx), str(cy + dy)], check=True)
        time.sleep(seconds)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)


def mode_window(exe, lay, pts, out, data):
    """The winning run in a real window: xdotool clicks and keys, each screen awaited in the log.
    Not frame-exact; a fall is declined so the run still reaches the result."""
    import time
    w = Windowed(exe, data, os.path.join(out, "battle_window.log"), seconds=600)
    menu = r"打开:ui://main/Panel_zhuejiemian True"
    try:
        w.wait_for(menu)
        w.window()
        window_to_battle(w, lay, focus=True)
        end = time.time() + 420
        turn = TURN / 60
        gameover = "打开:ui://main/Panel_gameover True"
        while "打开:ui://main/Panel_jieguo True" not in w.text():
            if time.time() > end or w.proc.poll() is not None:
                fail("window: the run did not reach the result")
            if gameover in w.text():
                time.sleep(2.0)
                w.click(lay.centre("Panel_gameover", ["cc_buttonClose"]))
                time.sleep(2.0)
                continue
            for k in ("w", "d", "s", "a", "stick"):
                if k == "stick":
                    drag_window(w, (300, 420), [(0, -70), (70, 0), (0, 70), (-70, 0)], turn)
                else:
                    hold_key(k, turn)
                for xy in (pts.skill, pts.chest) + ((pts.decline,) if "Panel_fuhuo" in opened(w.text()) else ()):
                    w.click(xy)
                    time.sleep(0.2)
                if gameover in w.text():
                    break
        time.sleep(2.0)
        w.click(lay.centre("Panel_jieguo", ["cc_buttonOk"]))
        w.wait_count(menu, 2)
        time.sleep(1.0)
        text = w.text()
    finally:
        w.stop()
    clean_log(text, "window")
    want = LOSS_SCREENS if "Panel_fuhuo" in opened(text) else WIN_SCREENS
    expect_sequence(opened(text), [s for s in want if s != "Panel_shengji"], "window")
    print("played in a window:", run_ends(text)[-1] if run_ends(text) else "no run end line")


def main():
    exe, assets, out, mode = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    lay = Layouts(assets)
    pts = Points(lay)
    data = tempfile.mkdtemp()
    try:
        modes = {"run": mode_run, "loss": mode_loss, "replay": mode_replay, "window": mode_window}
        if mode == "shots":
            mode_shots(exe, lay, pts, out, data, assets)
        elif mode in modes:
            modes[mode](exe, lay, pts, out, data)
        else:
            fail("unknown mode " + mode)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
