#!/usr/bin/env bash
# The executable headless on the in-engine SDK runtime: the shipped and the demo configuration
# start the runtime before the main scene with no stand-in, the record lives under "game/" and a
# second run reads it; the demo configuration pointed at the loopback service gets its remote
# answer to the game; --sdk-standin with it, and a FILE that cannot be read, exit 2.
# usage: sdk_runtime.sh NIGHTWAVE SDK_TEST_SERVICE DEMO_CONFIG
set -u
exe=$1; service=$2; demo=$3
work=$(mktemp -d); svc_pid=""
cleanup() { [ -n "$svc_pid" ] && kill "$svc_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/log" ] && tail -40 "$work/log"; exit 1; }

run() { # data-dir, extra args...
    local data=$1; shift
    "$exe" --headless --seconds 6 --seed 7 --data-dir "$data" "$@" >"$work/log" 2>&1 || fail "run failed: $*"
}
check_boot() { # name
    local line_init line_main
    line_init=$(grep -nF "KVSDK/Base/KVSdkManager: KVSDK 初始化成功" "$work/log" | head -1 | cut -d: -f1)
    line_main=$(grep -nF "main scene entered" "$work/log" | head -1 | cut -d: -f1)
    [ -n "$line_init" ] || fail "$1: the runtime never started"
    [ -n "$line_main" ] || fail "$1: no main scene"
    [ "$line_init" -lt "$line_main" ] || fail "$1: the runtime started after the main scene"
    if grep -qF "SdkStandin" "$work/log"; then fail "$1: a stand-in line"; fi
}

# Shipped configuration, twice on one folder.
mkdir -p "$work/shipped"
run "$work/shipped" --sdk-runtime
check_boot shipped
[ -f "$work/shipped/game/record_game583" ] || fail "shipped: no record under game/"
[ ! -e "$work/shipped/.rd" ] || fail "shipped: a record folder .rd/"
run "$work/shipped" --sdk-runtime
check_boot "shipped, second run"
grep -qF -- "---> 读取存档！" "$work/log" || fail "shipped: the second run did not read the record"

# Demo configuration against the loopback service's remote configuration.
cat >"$work/answers.json" <<'JSON'
{"/h5/getdata/": [{"status": 200, "body": {"code": 1, "free_adv_count": "9"}, "contentType": "application/json"}]}
JSON
"$service" --answers "$work/answers.json" --lifetime 60 >"$work/svc.out" 2>"$work/svc.err" &
svc_pid=$!
for _ in $(seq 1 100); do [ -s "$work/svc.out" ] && break; sleep 0.05; done
port=$(head -1 "$work/svc.out")
[ -n "$port" ] || fail "the loopback service gave no port"
python3 - "$demo" "$port" "$work/demo.json" <<'PY' || fail "cannot write the demo configuration"
import json, sys
c = json.load(open(sys.argv[1], encoding="utf-8"))
c["s_sdk_tessel_addr"] = f"http://127.0.0.1:{sys.argv[2]}/h5/getdata/"
json.dump(c, open(sys.argv[3], "w", encoding="utf-8"), ensure_ascii=False)
PY
mkdir -p "$work/demo"
run "$work/demo" --sdk-runtime "$work/demo.json"
check_boot demo
awk '/KVSDK\/Base\/KVTessel: tessel_did_change/{seen=1} seen && /---> hotfixTessel_V6/{found=1} END{exit !found}' "$work/log" \
    || fail "demo: the remote answer never reached the game"

# Refusals.
set +e
"$exe" --headless --seconds 1 --data-dir "$work/x" --sdk-runtime --sdk-standin default >"$work/log" 2>&1
[ $? -eq 2 ] || fail "--sdk-standin with --sdk-runtime did not exit 2"
grep -qF -- "--sdk-runtime and --sdk-standin cannot be used together" "$work/log" || fail "no message for the pair"
"$exe" --headless --seconds 1 --data-dir "$work/x" --sdk-runtime "$work/missing.json" >"$work/log" 2>&1
[ $? -eq 2 ] || fail "a missing FILE did not exit 2"
grep -qF -- "--sdk-runtime: cannot read" "$work/log" || fail "no message for the missing FILE"
echo "sdk runtime: shipped and demo configurations boot, the record is read back, refusals exit 2"
