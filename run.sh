#!/usr/bin/env bash
# Installs what is missing, builds a release build and runs the game with the given flags.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/deps.sh"
BUILD="$here/build/release"
# Quiet when the build works; its whole output (the compiler's errors) when it does not.
buildlog=$(mktemp)
trap 'rm -f "$buildlog"' EXIT
if ! { cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNW_TESTS=OFF -DNW_BENCH=OFF &&
  cmake --build "$BUILD" -j "$(nproc)"; } >"$buildlog" 2>&1; then
  cat "$buildlog" >&2
  rm -f "$buildlog"
  echo "run: the build failed (its output is above)" >&2
  exit 1
fi
rm -f "$buildlog"
args=("$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in *" --headless "*) ;; *) echo "run: no display, running headless"; args=(--headless "${args[@]}");; esac
fi
exec "$BUILD/nightwave" "${args[@]}"
