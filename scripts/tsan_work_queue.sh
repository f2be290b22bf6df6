#!/usr/bin/env bash
# Builds the SDK work-queue stress program with clang and ThreadSanitizer and runs it. Exit 0 when
# it ran clean (no race report, every item handled); 77 when clang cannot build it here.
#   TSAN_BUILD_DIR (build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${TSAN_BUILD_DIR:-$ROOT/build/tsan}
CXX=${TSAN_CXX:-clang++}

if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "tsan: $CXX not found; skipped"
  exit 77
fi

SOURCES=(
  tests/tsan/sdk_work_queue_stress.cpp
  src/sdk/KVAsyncQueue.cpp
  src/sdk/KVLog.cpp
  src/platform/sys/WorkerPool.cpp
  src/platform/sys/MainThreadQueue.cpp
  src/platform/sys/Log.cpp
)
FLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fwrapv -ffp-contract=off -fsanitize=thread -I"$ROOT/src")
BIN=$OUT/sdk_work_queue_stress
mkdir -p "$OUT/obj"

# A probe: some installs have clang without the sanitizer runtime.
if ! echo 'int main(){}' | "$CXX" -x c++ -fsanitize=thread - -o "$OUT/probe" >/dev/null 2>&1; then
  echo "tsan: $CXX cannot build with -fsanitize=thread; skipped"
  exit 77
fi

if [ ! -x "$BIN" ] || [ -n "$(find src/sdk src/platform/sys tests/tsan -newer "$BIN" -name '*.[ch]*' -print -quit)" ]; then
  echo "tsan: building $BIN"
  objs=()
  pids=()
  for s in "${SOURCES[@]}"; do
    o=$OUT/obj/$(echo "$s" | tr '/' '_').o
    objs+=("$o")
    "$CXX" "${FLAGS[@]}" -c "$s" -o "$o" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  "$CXX" "${FLAGS[@]}" "${objs[@]}" -lfmt -o "$BIN.tmp"
  mv "$BIN.tmp" "$BIN"
fi

export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
# Bounded: the stress ends on its own well within this.
timeout 300 "$BIN"
