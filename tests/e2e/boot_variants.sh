#!/usr/bin/env bash
# Boot variants of the real game, checked from its log:
#   portrait   - a portrait surface keeps the boot in the landscape poll until it turns
#   nochannel  - without channel information the language is English and i18n_en is loaded
#   nolanguage - a missing language package still starts the splash scene
# usage: boot_variants.sh NIGHTWAVE ASSETS_DIR VARIANT
set -u
exe=$1; assets=$2; variant=$3
data=$(mktemp -d); work=$(mktemp -d); trap 'rm -rf "$data" "$work"' EXIT
fail() { echo "$variant: $1"; echo "$log" | tail -30; exit 1; }
line_of() { grep -nF -- "$1" <<<"$log" | head -1 | cut -d: -f1; }

case "$variant" in
portrait)
    log=$("$exe" --headless --seconds 6 --data-dir "$data" --window 576x1024 --rotate-at-frame 90 2>&1) || fail "run failed"
    r=$(line_of "surface rotated to 1024x576"); s=$(line_of "------------------ startGame")
    [ -n "$r" ] || fail "the surface never turned"
    [ -n "$s" ] || fail "the boot never started the game"
    [ "$r" -lt "$s" ] || fail "the game started before the surface was landscape"
    grep -qF "main scene entered" <<<"$log" || fail "the main scene was not reached"
    ;;
nochannel)
    log=$("$exe" --headless --seconds 4 --data-dir "$data" --sdk-standin nochannel 2>&1) || fail "run failed"
    grep -qF "语言:en" <<<"$log" || fail "the language is not English"
    grep -qF "Loading i18n_en_fui" <<<"$log" || fail "i18n_en was not loaded"
    ;;
nolanguage)
    cp -r "$assets" "$work/assets"
    rm -rf "$work/assets/Game/fgui/i18n_en" "$work/assets/Game/fgui/i18n_zhcn"
    log=$("$exe" --headless --seconds 4 --data-dir "$data" --asset-mode loose --assets "$work/assets" 2>&1) ||
        fail "run failed"
    grep -qF "i18n_en_fui.bytes" <<<"$log" || grep -qF "i18n_zhcn_fui.bytes" <<<"$log" || fail "no language package was asked for"
    grep -qF "打开:ui://load/PanelLoading True" <<<"$log" || fail "the splash scene did not start"
    ;;
*) echo "unknown variant $variant"; exit 2 ;;
esac
echo "boot variant $variant: ok"
