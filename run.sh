#!/usr/bin/env bash
# Installs what is missing, builds a release build and runs the game with the given flags.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
BUILD="$here/build/release"
cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNW_TESTS=OFF -DNW_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in *" --headless "*) ;; *) echo "run: no display, running headless"; args=(--headless "${args[@]}");; esac
fi
exec "$BUILD/nightwave" "${args[@]}"
