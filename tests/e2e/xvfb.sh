#!/usr/bin/env bash
# Runs a command against an X server of its own. The server picks a free display itself
# (-displayfd), so tests run side by side, or by other test runs on the machine, never race for
# one display number the way parallel `xvfb-run -a` calls do.
# usage: xvfb.sh [-s WxHxDEPTH] COMMAND [ARGS...]
set -u
screen=1280x720x24
if [ "${1:-}" = "-s" ]; then screen=$2; shift 2; fi
dir=$(mktemp -d)
xpid=
cleanup() {
    if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
    rm -rf "$dir"
}
trap cleanup EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xpid=$!
num=
read -r -t 30 num <"$dir/display" || true
if ! [[ "$num" =~ ^[0-9]+$ ]]; then
    echo "xvfb.sh: the X server did not start"; cat "$dir/xvfb.log"; exit 1
fi
DISPLAY=":$num" "$@"
exit $?
