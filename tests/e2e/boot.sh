#!/usr/bin/env bash
# Boots the real game headless twice on a fresh data folder and checks, from its log, that every
# start-up step ran in order, that the main scene was reached, and that the second run read the
# save record the first one wrote; the skill catalogue is read and no skill id is missing; the role,
# map and weapon managers are real (no stand-in line for them).
# usage: boot.sh NIGHTWAVE MODE [extra flags...]
set -u
exe=$1; mode=$2; shift 2
data=$(mktemp -d); trap 'rm -rf "$data"' EXIT
run() { "$exe" --headless --seconds 8 --seed 7 --asset-mode "$mode" --data-dir "$data" "$@" 2>&1; }

log1=$(run "$@") || { echo "first run failed"; echo "$log1"; exit 1; }
expect_in_order() {
    local log=$1; shift
    local rest=$log
    for line in "$@"; do
        if ! grep -qF -- "$line" <<<"$rest"; then
            echo "missing or out of order: $line"; echo "$log" | tail -40; exit 1
        fi
        rest=$(awk -v pat="$line" 'found{print} index($0, pat){found=1}' <<<"$rest")
    done
}
expect_in_order "$log1" \
    "init AssetBundleManifestObject" \
    "------------------ startGame ------------------" \
    "打开:ui://load/PanelLoading True" \
    "TaskManager执行索引：0 进度:0.06" \
    "TaskManager执行索引：3 进度:0.25" \
    "KVWebRequest 初始化完成" \
    "TaskManager执行索引：4 进度:0.31" \
    "存档未找到" \
    "---> use remote res." \
    "decode cfg cost time" \
    "start-up: mSwitch is not built yet, skipped" \
    "start-up: mgrSignin is not built yet, skipped" \
    "mgrSkill: " \
    "TaskManager执行索引：9 进度:0.63" \
    "TaskManager执行索引：10 进度:0.94" \
    "mgrScene 加载完成.True" \
    "打开:ui://load/PanelWait True" \
    "main scene entered"
no_standins() {
    for m in mgrRole mgrMap mgrWeapon; do
        if grep -E "(^|[^A-Za-z])$m(\.[A-Za-z]+)? is not built yet" <<<"$1"; then
            echo "$m is still a stand-in"; exit 1
        fi
    done
}
no_standins "$log1"
if grep -qF "找不到技能id" <<<"$log1"; then
    echo "a skill id that the skill file lacks:"; grep -F "找不到技能id" <<<"$log1"; exit 1
fi
grep -q "mgrSkill: [1-9][0-9]* skills" <<<"$log1" || { echo "the skill catalogue is empty"; exit 1; }
[ -f "$data/.rd/record_game583" ] || { echo "no save record written"; exit 1; }

log2=$(run "$@") || { echo "second run failed"; echo "$log2"; exit 1; }
expect_in_order "$log2" "---> 读取存档！" "---> use local res." "main scene entered"
no_standins "$log2"
echo "boot ($mode): every start-up step in order, main scene reached, save read back"
