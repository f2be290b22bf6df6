#!/usr/bin/env python3
"""The way from the main menu into a battle and back, played by the real executable with taps only.

The taps are placed from the shipped layouts (assets/Game/fgui/main/main_fui.bytes) at the 1024x576
design size, where a screen's design point is its screen point. Each step waits a fixed number of
frames, so a seeded headless run on fixed frames plays the same every time.

usage: menu_path.py NIGHTWAVE ASSETS OUTDIR MODE
  MODE  run      the path, then a second launch on the same data folder
        replay   the path twice on fresh data folders: same screens, same HUD picture
        window   the path in a real window (xvfb-run + xdotool: real clicks and keys)
        shots    the main menu at 1024x576 and 2400x1080, headless (and in a window when possible)
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
W_KEY = 119
FRAME = 1.0 / 60


# ---- layouts ---------------------------------------------------------------------------------

class Layouts:
    def __init__(self, assets):
        with open(os.path.join(assets, "Game", "fgui", "main", "main_fui.bytes"), encoding="utf-8") as f:
            self.comps = json.load(f)["components"]

    def has(self, comp):
        return comp in self.comps

    def child(self, comp, name):
        for ch in self.comps.get(comp, {}).get("children", []):
            if ch.get("name") == name:
                return ch
        return None

    def size(self, ch):
        if "size" in ch:
            return ch["size"]
        src = ch.get("src")
        return self.comps.get(src, {}).get("size", [0, 0])

    def find(self, comp, path):
        """Top-left and size of a node reached by names through nested components."""
        x = y = 0.0
        sx = sy = 1.0
        for i, name in enumerate(path):
            ch = self.child(comp, name)
            if ch is None:
                # A node of a group or deeper: search below the component's children.
                raise KeyError(f"{comp} has no node {name}")
            cx, cy = ch.get("xy", [0, 0])
            x += cx * sx
            y += cy * sy
            s = ch.get("scale", [1, 1])
            sx *= s[0]
            sy *= s[1]
            if i + 1 < len(path):
                comp = ch.get("src", "")
        w, h = self.size(ch)
        return x, y, w * sx, h * sy

    def centre(self, comp, path):
        x, y, w, h = self.find(comp, path)
        return round(x + w / 2, 1), round(y + h / 2, 1)

    def list_cell_rect(self, comp, list_name, item_comp, index):
        """Top-left and size of cell `index` of a list that lays its cells out in a row."""
        lst = self.child(comp, list_name)
        lx, ly = lst["xy"]
        gap = lst.get("list", {}).get("colGap", 0)
        iw, ih = self.comps[item_comp]["size"]
        return lx + index * (iw + gap), ly, iw, ih

    def list_cell_centre(self, comp, list_name, item_comp, index, node):
        """Centre of `node` in cell `index` of a list that lays its cells out in a row."""
        lst = self.child(comp, list_name)
        lx, ly = lst["xy"]
        gap = lst.get("list", {}).get("colGap", 0)
        iw = self.comps[item_comp]["size"][0]
        x, y, w, h = self.find(item_comp, [node])
        return round(lx + index * (iw + gap) + x + w / 2, 1), round(ly + y + h / 2, 1)


# ---- scripts ---------------------------------------------------------------------------------

class Script:
    def __init__(self):
        self.lines = []
        self.frame = 0
        self.marks = {}

    def wait(self, frames):
        self.frame += frames

    def tap(self, xy, label):
        self.marks[label] = self.frame
        x, y = xy
        self.lines.append({"frame": self.frame, "touch": 0, "phase": "began", "x": x, "y": y})
        self.lines.append({"frame": self.frame + 2, "touch": 0, "phase": "ended", "x": x, "y": y})
        self.frame += 2

    def key(self, code, frames, label):
        self.marks[label] = self.frame
        self.lines.append({"frame": self.frame, "key": code, "down": True})
        self.lines.append({"frame": self.frame + frames, "key": code, "down": False})
        self.frame += frames

    def write(self, path):
        with open(path, "w") as f:
            for l in self.lines:
                f.write(json.dumps(l) + "\n")


def menu_to_battle(lay, back=True, walk=True):
    """Taps from boot to the HUD and W held; then pause, leave, yes, game over, result, OK and the
    main menu again, its settings and the music switch turned off."""
    s = Script()
    to_battle(lay, s)
    if walk:
        s.key(W_KEY, 90, "walk")
    else:
        s.wait(90)
    s.marks["hud_shot"] = s.frame - 30
    s.wait(30)
    if not back:
        return s
    s.tap(lay.centre("PanelGame", ["cc_buttonSetting"]), "pause")
    s.wait(120)
    s.tap(lay.centre("Panel_zanting", ["cc_buttonBack"]), "leave")
    s.wait(120)
    s.tap(lay.centre("PanelDialog", ["cc_button_yes"]), "yes")
    s.wait(240)
    s.tap(lay.centre("Panel_gameover", ["cc_buttonClose"]), "gameover")
    s.wait(180)
    s.tap(lay.centre("Panel_jieguo", ["cc_buttonOk"]), "result")
    s.wait(240)
    settings(lay, s)
    s.tap(lay.centre("Panel_shezhi", ["cc_buttonMusic"]), "music")
    s.wait(60)
    return s


def to_battle(lay, s):
    """Boot, the main menu, the first map's card, the first hero, the HUD; the start-of-run advert
    offer refused."""
    s.wait(360)  # boot, loading screens, main scene, the menu's opening
    s.tap(lay.centre("Panel_zhuejiemian", ["cc_buttonStartNormal"]), "normal")
    s.wait(150)
    s.tap(lay.list_cell_centre("Panel_guanqia", "cc_listMap", "CustomMapItem", 0, "cc_buttonStart"), "map")
    s.wait(150)
    s.tap(lay.list_cell_centre("Panel_juesexuanze", "cc_listRole", "CustomRoleItem", 0, "cc_buttonStart"), "hero")
    s.wait(600)  # loading and the battle's start
    s.marks["hud"] = s.frame
    s.tap(lay.centre("PanelAdDialog", ["cc_button_no"]), "offer")
    s.wait(60)


def settings(lay, s):
    s.tap(lay.centre("Panel_zhuejiemian", ["cc_buttonSetting"]), "settings")
    s.wait(120)


# ---- runs ------------------------------------------------------------------------------------

def run(exe, args, log_path, window=False, timeout=600):
    cmd = [exe] + args
    if window:
        cmd = ["bash", os.path.join(HERE, "xvfb.sh"), "-s", "2560x1440x24"] + cmd
    else:
        cmd = [exe, "--headless"] + args
    with open(log_path, "w") as log:
        r = subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT, timeout=timeout)
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return r.returncode, f.read()


def opened(text):
    """The screens in the order the director opened them."""
    return [m.group(1) for m in re.finditer(r"打开:ui://\w+/(\w+) True", text)]


def expect_sequence(got, want, what):
    i = 0
    for g in got:
        if i < len(want) and g == want[i]:
            i += 1
    if i < len(want):
        fail(f"{what}: screens {got} lack {want[i]} in the order {want}")


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def path_args(data, script_path, frames, shot=None, shot_at=None, size="1024x576", seed=7):
    a = ["--window", size, "--seed", str(seed), "--fixed-dt", "0.0166667", "--frames", str(frames),
         "--data-dir", data, "--no-audio", "--input", script_path, "--clock", "2026-03-02T10:00:00+00:00"]
    if shot:
        a += ["--screenshot", shot, "--screenshot-at", str(shot_at)]
    return a


PATH_SCREENS = ["PanelLoading", "Panel_zhuejiemian", "Panel_guanqia", "Panel_juesexuanze", "PanelLoading",
                "PanelGame", "PanelAdDialog", "Panel_zanting", "PanelDialog", "Panel_gameover", "Panel_jieguo", "Panel_zhuejiemian",
                "Panel_shezhi"]
HUD_SCREENS = PATH_SCREENS[:7]


def check_path(text, what, screens=PATH_SCREENS):
    expect_sequence(opened(text), screens, what)
    for closing in ("Panel_guanqia: the run started, closing", "Panel_juesexuanze: the run started, closing"):
        if closing not in text:
            fail(f"{what}: no \"{closing}\"")


def play(exe, lay, out, tag, data, window=False, walk=True):
    script = menu_to_battle(lay, back=walk, walk=walk)
    sp = os.path.join(out, f"menu_path_{tag}.jsonl")
    script.write(sp)
    shot = os.path.join(out, f"menu_path_{tag}_hud.png")
    if os.path.exists(shot):
        os.remove(shot)
    rc, text = run(exe, path_args(data, sp, script.frame + 30, shot, script.marks["hud_shot"]),
                   os.path.join(out, f"menu_path_{tag}.log"), window)
    if rc != 0:
        fail(f"{tag}: exit code {rc}")
    check_path(text, tag, PATH_SCREENS if walk else HUD_SCREENS)
    return text, shot


def shoot(exe, out, name, data, script, what):
    """Runs `script` to its end and shoots the last frame to `<name>.png`; the log and the pixels."""
    sp = os.path.join(out, f"{name}.jsonl")
    script.write(sp)
    shot = os.path.join(out, f"{name}.png")
    if os.path.exists(shot):
        os.remove(shot)
    rc, text = run(exe, path_args(data, sp, script.frame + 5, shot, script.frame), os.path.join(out, f"{name}.log"))
    if rc != 0 or not os.path.exists(shot):
        fail(f"{what}: exit code {rc}")
    return text, read_pixels(shot)


def read_pixels(shot):
    """A PNG's width, bytes per pixel and rows."""
    sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "art"))
    import png2ppm
    w, h, bpp, rows = png2ppm.read_png(shot)
    return (w, bpp, rows)


def settings_shot(exe, lay, out, tag, data):
    """A launch that opens the settings from the main menu; the picture's pixels."""
    s = Script()
    s.wait(360)
    settings(lay, s)
    s.wait(30)
    text, pixels = shoot(exe, out, f"menu_settings_{tag}", data, s, f"settings launch {tag}")
    expect_sequence(opened(text), ["Panel_zhuejiemian", "Panel_shezhi"], f"settings launch {tag}")
    return pixels


def region(pic, rect):
    w, bpp, rows = pic
    x, y, rw, rh = (int(v) for v in rect)
    return [bytes(rows[yy][x * bpp:(x + rw) * bpp]) for yy in range(y, y + rh)]


# ---- a real window ---------------------------------------------------------------------------

class Windowed:
    """The game in a window on the current X display, steered by xdotool once each screen's
    opening shows in its log."""

    def __init__(self, exe, data, log_path, seconds=240, size="1024x576"):
        import threading
        self.lines = []
        self.log = open(log_path, "w")
        self.proc = subprocess.Popen([exe, "--window", size, "--seed", "7", "--data-dir", data, "--no-audio",
                                      "--seconds", str(seconds)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.wid = None

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line)
            self.log.write(line)
            self.log.flush()

    def text(self):
        return "".join(self.lines)

    def wait_for(self, pattern, timeout=60):
        import time
        end = time.time() + timeout
        while time.time() < end:
            if re.search(pattern, self.text()):
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        fail(f"window: \"{pattern}\" did not show in the log")

    def wait_count(self, pattern, count, timeout=60):
        """Waits until `pattern` shows `count` times in the log."""
        import time
        end = time.time() + timeout
        while time.time() < end:
            if len(re.findall(pattern, self.text())) >= count:
                return True
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        fail(f"window: \"{pattern}\" did not show {count} times in the log")

    def window(self):
        import time
        for _ in range(200):
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Nightwave"], capture_output=True,
                               text=True)
            ids = r.stdout.split()
            if ids:
                self.wid = ids[0]
                return
            time.sleep(0.1)
        fail("window: no game window")

    def click(self, xy):
        import time
        x, y = xy
        subprocess.run(["xdotool", "mousemove", "--window", self.wid, str(int(x)), str(int(y))], check=True)
        time.sleep(0.1)
        subprocess.run(["xdotool", "mousedown", "1"], check=True)
        time.sleep(0.08)
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def hold(self, key, seconds):
        import time
        subprocess.run(["xdotool", "keydown", "--window", self.wid, key], check=True)
        time.sleep(seconds)
        subprocess.run(["xdotool", "keyup", "--window", self.wid, key], check=True)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.reader.join(timeout=5)
        self.log.close()


def window_to_battle(w, lay, focus=False):
    """From the main menu of a windowed game to its HUD: the first map, the first hero, the
    start-of-run offer refused."""
    import time
    if focus:
        # Keys go to the focused window through the X test extension, as a keyboard's would.
        subprocess.run(["xdotool", "windowfocus", "--sync", w.wid], check=False)
    time.sleep(1.0)
    w.click(lay.centre("Panel_zhuejiemian", ["cc_buttonStartNormal"]))
    w.wait_for(r"打开:ui://main/Panel_guanqia True")
    time.sleep(1.0)
    w.click(lay.list_cell_centre("Panel_guanqia", "cc_listMap", "CustomMapItem", 0, "cc_buttonStart"))
    w.wait_for(r"打开:ui://main/Panel_juesexuanze True")
    time.sleep(1.0)
    w.click(lay.list_cell_centre("Panel_juesexuanze", "cc_listRole", "CustomRoleItem", 0, "cc_buttonStart"))
    w.wait_for(r"打开:ui://main/PanelGame True", timeout=120)
    w.wait_for(r"打开:ui://main/PanelAdDialog True")
    time.sleep(1.0)
    w.click(lay.centre("PanelAdDialog", ["cc_button_no"]))
    time.sleep(1.0)


def play_window(exe, lay, out, data):
    import time
    w = Windowed(exe, data, os.path.join(out, "menu_path_window.log"))
    try:
        w.wait_for(r"打开:ui://main/Panel_zhuejiemian True")
        w.window()
        window_to_battle(w, lay)
        w.hold("w", 1.5)
        time.sleep(0.5)
        # The way back: pause, leave, yes, game over, result, the main menu, its settings.
        w.click(lay.centre("PanelGame", ["cc_buttonSetting"]))
        w.wait_for(r"打开:ui://main/Panel_zanting True")
        time.sleep(1.0)
        w.click(lay.centre("Panel_zanting", ["cc_buttonBack"]))
        w.wait_for(r"打开:ui://main/PanelDialog True")
        time.sleep(1.0)
        w.click(lay.centre("PanelDialog", ["cc_button_yes"]))
        w.wait_for(r"打开:ui://main/Panel_gameover True")
        time.sleep(3.0)
        w.click(lay.centre("Panel_gameover", ["cc_buttonClose"]))
        w.wait_for(r"打开:ui://main/Panel_jieguo True")
        time.sleep(2.0)
        w.click(lay.centre("Panel_jieguo", ["cc_buttonOk"]))
        w.wait_count(r"打开:ui://main/Panel_zhuejiemian True", 2)
        time.sleep(1.5)
        w.click(lay.centre("Panel_zhuejiemian", ["cc_buttonSetting"]))
        w.wait_for(r"打开:ui://main/Panel_shezhi True")
        time.sleep(1.0)
        w.click(lay.centre("Panel_shezhi", ["cc_buttonMusic"]))
        time.sleep(1.0)
        text = w.text()
    finally:
        w.stop()
    check_path(text, "window", PATH_SCREENS)
    return ["normal", "map", "hero", "walk", "pause", "leave", "yes", "gameover", "result", "settings", "music"]


def main():
    exe, assets, out, mode = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    lay = Layouts(assets)
    for comp in ("Panel_zhuejiemian", "Panel_guanqia", "Panel_juesexuanze", "PanelGame"):
        if not lay.has(comp):
            fail(f"the package has no layout {comp}")
    data = tempfile.mkdtemp()
    try:
        if mode == "run":
            _, walked = play(exe, lay, out, "run", data)
            # The same run without W: the HUD picture differs only because the hero walked.
            still_data = tempfile.mkdtemp()
            try:
                _, still = play(exe, lay, out, "still", still_data, walk=False)
            finally:
                shutil.rmtree(still_data, ignore_errors=True)
            with open(walked, "rb") as fa, open(still, "rb") as fb:
                if fa.read() == fb.read():
                    fail("holding W changed nothing in the battle")
            # A second launch on the same data folder shows music off; a fresh one shows it on.
            again = settings_shot(exe, lay, out, "again", data)
            fresh_data = tempfile.mkdtemp()
            try:
                fresh = settings_shot(exe, lay, out, "fresh", fresh_data)
            finally:
                shutil.rmtree(fresh_data, ignore_errors=True)
            music = lay.find("Panel_shezhi", ["cc_buttonMusic"])
            sound = lay.find("Panel_shezhi", ["cc_buttonSound"])
            if region(again, music) == region(fresh, music):
                fail("the music switch looks the same after it was turned off")
            if region(again, sound) != region(fresh, sound):
                fail("the sound switch changed although nobody touched it")
            print("path played to the battle and back; music off read by the next launch")
        elif mode == "replay":
            a_text, a_shot = play(exe, lay, out, "replay_a", data)
            shutil.rmtree(data)
            data = tempfile.mkdtemp()
            b_text, b_shot = play(exe, lay, out, "replay_b", data)
            if opened(a_text) != opened(b_text):
                fail(f"the screens differ: {opened(a_text)} / {opened(b_text)}")
            with open(a_shot, "rb") as fa, open(b_shot, "rb") as fb:
                if fa.read() != fb.read():
                    fail("the HUD pictures of the two runs differ")
            print("replayed: same screens, same HUD picture")
        elif mode == "window":
            done = play_window(exe, lay, out, data)
            print("path played in a window:", ", ".join(done))
        elif mode == "shots":
            kinds = ["headless"] + (["window"] if shutil.which("Xvfb") else [])
            for kind in kinds:
                for size in ("1024x576", "2400x1080"):
                    shutil.rmtree(data)
                    data = tempfile.mkdtemp()
                    shot = os.path.join(out, f"menu_{kind}_{size}.png")
                    if os.path.exists(shot):
                        os.remove(shot)
                    args = ["--window", size, "--seed", "7", "--fixed-dt", "0.0166667", "--frames", "420",
                            "--screenshot-at", "400", "--screenshot", shot, "--data-dir", data, "--no-audio"]
                    rc, text = run(exe, args, os.path.join(out, f"menu_{kind}_{size}.log"), kind == "window")
                    if rc != 0 or not os.path.exists(shot):
                        fail(f"{kind} {size}: exit code {rc}, screenshot {os.path.exists(shot)}")
                    if "Panel_zhuejiemian" not in opened(text):
                        fail(f"{kind} {size}: the main menu did not open")
                    r = subprocess.run([sys.executable, os.path.join(HERE, "shot_layout.py"), shot, "--menu", assets])
                    if r.returncode != 0:
                        fail(f"{kind} {size}: the menu picture is off")
            print("menu screenshots checked:", ", ".join(kinds))
        else:
            fail("unknown mode " + mode)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
