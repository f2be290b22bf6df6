#!/usr/bin/env bash
# Two launches of the real game on one fresh data folder, through the SDK stand-in, on a fixed wall
# clock. The first must start the item, refill, goal, quest and sound modules (only mSwitch keeps its
# "not built yet" line) and save the bag from the table, the main quests and achievements with their
# goals. The script then lowers the saved energy; the second launch, one day later, must top it up
# to its cap, store the new date and leave the quests as they were.
# usage: progression_launches.sh NIGHTWAVE ASSETS_DIR
set -u
exe=$1; assets=$2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
data="$work/data"; mkdir -p "$data"
record="$data/.rd/record_game583"
cfg="$assets/Game/cfg/allCfgDb.json"
day1=2026-01-05T09:00:00+08:00
day2=2026-01-06T09:00:00+08:00

# The 3 s flush timer must have written the record after the start-up: run well past it.
run() {
    "$exe" --headless --seconds 8 --seed 7 --clock "$2" --data-dir "$data" >"$work/run$1.log" 2>&1 \
        || { echo "run $1 failed"; tail -40 "$work/run$1.log"; exit 1; }
    grep -qF "main scene entered" "$work/run$1.log" \
        || { echo "run $1 never reached the main scene"; tail -40 "$work/run$1.log"; exit 1; }
    [ -f "$record" ] || { echo "run $1 wrote no save record"; exit 1; }
    cp "$record" "$work/record$1.json"
}

check_modules() {
    local log="$work/run$1.log" bad=0
    for m in mItem mAutoIncreaseItem mGoal mQuest mgrSound; do
        if grep -E "(^|[^A-Za-z])$m is not built yet" "$log"; then
            echo "run $1: $m is still a stand-in"; bad=1
        fi
    done
    grep -qF "start-up: mSwitch is not built yet, skipped" "$log" \
        || { echo "run $1: the mSwitch line is missing"; bad=1; }
    [ $bad = 0 ] || exit 1
}

# check.py STEP: "first" checks the first record, "lower" edits it, "second" compares both.
cat >"$work/check.py" <<'EOF'
import json, sys
from datetime import datetime, timedelta, timezone

step, cfg_path, work = sys.argv[1], sys.argv[2], sys.argv[3]
cfg = json.load(open(cfg_path, encoding="utf-8"))
faults = []

def fail(msg):
    faults.append(msg)

def load(n):
    rec = json.load(open(f"{work}/record{n}.json", encoding="utf-8"))
    if not isinstance(rec, dict) or not all(isinstance(v, str) for v in rec.values()):
        sys.exit(f"record {n} is not an object of strings")
    return rec

def key(rec, name):
    if name not in rec:
        fail(f'no "{name}" in the record')
        return None
    try:
        return json.loads(rec[name])
    except ValueError as e:
        fail(f'"{name}" is not JSON: {e}')
        return None

# Seconds on the game's clock: local time of the flag's offset, counted from 0001-01-01.
def game_seconds(stamp):
    t = datetime.fromisoformat(stamp)
    return int((t.replace(tzinfo=None) - datetime(1, 1, 1)).total_seconds())

def tracked_quests():
    return {q: row for q, row in cfg["quest_db"].items() if row.get("type") in (0, 2)}

def expected_state(row):
    goals = row.get("goals") or []
    # Met at once: no goals, or only "max" goals, which hold at zero commits.
    if all(cfg["goal_db"].get(g, {}).get("type") == "max" for g in goals):
        return 3
    return 1

energy = next(iter(cfg["auto_increase_db"]))
energy_row = cfg["auto_increase_db"][energy]

if step == "first":
    rec = load(1)
    bag = key(rec, "items_data")
    if bag is not None:
        for item, row in cfg["item_db"].items():
            got = bag.get(item, {}).get("amount")
            if got != row["initCount"]:
                fail(f"item {item}: amount {got}, initCount {row['initCount']}")
    quests = key(rec, "quest_data")
    if quests is not None:
        want = tracked_quests()
        if set(quests) != set(want):
            fail(f"quest_data holds {sorted(quests)}, main quests and achievements are {sorted(want)}")
        for q, row in want.items():
            got = quests.get(q, {}).get("state")
            if got != expected_state(row):
                fail(f"quest {q}: state {got}, expected {expected_state(row)}")
    goals = key(rec, "s_goal_data")
    if goals is not None:
        for q, row in tracked_quests().items():
            for g in row.get("goals") or []:
                grow = cfg["goal_db"][g]
                target = grow.get("targetId") or "_default_"
                item = goals.get(grow["actionId"], {}).get(target, {}).get(g)
                if item is None:
                    fail(f"goal {g} of quest {q} missing under {grow['actionId']}/{target}")
                elif item.get("userData") != {"type": 0, "data": q} or item.get("commits") != 0:
                    fail(f"goal {g}: {item}")
elif step == "lower":
    path = f"{work}/data/.rd/record_game583"
    rec = json.load(open(path, encoding="utf-8"))
    bag = json.loads(rec["items_data"])
    bag[energy]["amount"] = 1
    rec["items_data"] = json.dumps(bag, separators=(",", ":"))
    json.dump(rec, open(path, "w", encoding="utf-8"), ensure_ascii=False, separators=(",", ":"))
elif step == "second":
    first, second = load(1), load(2)
    bag = key(second, "items_data")
    cap = energy_row["maxAmount"]
    if bag is not None and bag.get(energy, {}).get("amount") != cap:
        fail(f"energy {bag.get(energy)} after a day, cap {cap}")
    stamp = key(second, "auto_time_data")
    t1, t2 = game_seconds(sys.argv[4]), game_seconds(sys.argv[5])
    if stamp is not None:
        # The clock runs on from the flag with the frame time: a few seconds at most.
        if not (t2 <= stamp <= t2 + 10):
            fail(f"auto_time_data {stamp}, the second launch started at {t2}")
        if stamp // 86400 == t1 // 86400:
            fail("auto_time_data still on the first date")
    for name in ("quest_data", "s_goal_data"):
        if first.get(name) != second.get(name):
            fail(f'"{name}" changed: {first.get(name)} -> {second.get(name)}')

for f in faults:
    print(f)
sys.exit(1 if faults else 0)
EOF

run 1 "$day1"
check_modules 1
python3 "$work/check.py" first "$cfg" "$work" || { echo "first record wrong (above)"; exit 1; }
python3 "$work/check.py" lower "$cfg" "$work" || { echo "cannot edit the record"; exit 1; }
run 2 "$day2"
check_modules 2
python3 "$work/check.py" second "$cfg" "$work" "$day1" "$day2" || { echo "second record wrong (above)"; exit 1; }
echo "progression launches: bag, quests and goals saved; a day later the energy is back at its cap"
