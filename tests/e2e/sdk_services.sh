#!/usr/bin/env bash
# Boots the real game headless on a fresh data folder through the SDK stand-in and checks the SDK
# services: the recorder, the channel and the advert manager are made by the start-up (no stand-in
# line), the channel information arrives and the advert points are rebuilt from it, and the save
# record holds the recorder's switch, the review marks' default and today's free-video allowance.
# Each built-in stand-in profile named on the command line boots the same way.
# usage: sdk_services.sh NIGHTWAVE ASSETS_DIR [profile...]
set -u
exe=$1; assets=$2; shift 2
profiles=("default" "$@")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

for profile in "${profiles[@]}"; do
    if [ ! -f "$assets/resources/sdk_standin_$profile.json" ]; then
        echo "profile $profile: not shipped"; exit 1
    fi
    data="$work/$profile"; mkdir -p "$data"
    log="$work/$profile.log"
    "$exe" --headless --seconds 8 --seed 7 --clock 2026-01-05T09:00:00+08:00 --data-dir "$data" \
        --sdk-standin "$profile" >"$log" 2>&1 || { echo "$profile: run failed"; tail -40 "$log"; exit 1; }
    grep -qF "main scene entered" "$log" || { echo "$profile: no main scene"; tail -40 "$log"; exit 1; }
    for m in mgrVideoRecorder mgrChannel mgrAdv; do
        if grep -E "(^|[^A-Za-z])$m(\.[A-Za-z]+)? is not built yet" "$log"; then
            echo "$profile: $m is still a stand-in"; exit 1
        fi
    done
    grep -qF "SdkStandin: profile \"$profile\"" "$log" || { echo "$profile: the stand-in profile was not taken"; exit 1; }
    # The channel information, then the remote configuration it carries.
    awk '/---> hotfixTessel_V6/{found=1} END{exit !found}' "$log" \
        || { echo "$profile: the remote configuration was never applied"; tail -40 "$log"; exit 1; }
    awk '/---> hotfixTessel_V6/{seen=1} seen && /---> hotfixAdvPointCnf/{found=1} END{exit !found}' "$log" \
        || { echo "$profile: the advert points were not rebuilt after the channel information"; exit 1; }
    record="$data/.rd/record_game583"
    [ -f "$record" ] || { echo "$profile: no save record"; exit 1; }
    python3 - "$record" "$profile" <<'PY' || exit 1
import json, sys
rec = json.load(open(sys.argv[1], encoding="utf-8"))
faults = []
if rec.get("RECORD_VIDEO_KEY") != "1":
    faults.append(f'RECORD_VIDEO_KEY is {rec.get("RECORD_VIDEO_KEY")!r}, not "1"')
if "review_data" in rec:
    try:
        review = json.loads(rec["review_data"])
        if review != {"enable": True, "today": True}:
            faults.append(f"review_data is {review}")
    except ValueError as e:
        faults.append(f"review_data is not JSON: {e}")
# The allowance is refilled at the first start: its time (local seconds since 0001-01-01, the
# game's clock) is of the run's day, 2026-01-05.
import datetime
day = datetime.date(2026, 1, 5)
try:
    free = json.loads(rec["free_adv_data"])
    refill = (datetime.datetime(1, 1, 1) + datetime.timedelta(seconds=free["lastTime"])).date()
    if refill != day:
        faults.append(f"free_adv_data.lastTime is of {refill}, not of {day}")
except (KeyError, ValueError, TypeError, OverflowError) as e:
    faults.append(f"no readable free_adv_data: {e!r}")
if "RECORD_INSTALL_SHORTCUT" in rec:
    faults.append("a shortcut was recorded without being asked for")
if faults:
    print(f"{sys.argv[2]}: " + "; ".join(faults))
    sys.exit(1)
PY
    echo "profile $profile: services made, channel information and advert points applied, record written"
done
