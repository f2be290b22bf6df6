#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it for a bounded, seeded time. Exit 0 when no
# input crashed it; 77 when clang cannot build fuzz targets here.
#   FUZZ_TARGET (sdk_message: the SDK message parser; tessel_answer: the remote configuration's
#   answer and typed merge)  FUZZ_BUILD_DIR (build/fuzz)  FUZZ_SECONDS (30)  FUZZ_SEED (407)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=${FUZZ_BUILD_DIR:-$ROOT/build/fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-30}
SEED=${FUZZ_SEED:-407}
CXX=${FUZZ_CXX:-clang++}
TARGET=${FUZZ_TARGET:-sdk_message}

if ! command -v "$CXX" >/dev/null 2>&1; then
  echo "fuzz: $CXX not found; skipped"
  exit 77
fi

case "$TARGET" in
  sdk_message)
    SOURCES=(
      fuzz/sdk_message_fuzz.cpp
      src/services/SdkMessage.cpp
      src/platform/data/Json.cpp
      src/platform/data/FieldTable.cpp
      src/platform/sys/Log.cpp
    )
    LIBS=(-lfmt)
    ;;
  tessel_answer)
    SOURCES=(
      fuzz/tessel_answer_fuzz.cpp
      src/sdk/KVTesselMerge.cpp
      src/platform/data/Json.cpp
      src/platform/data/Fmt.cpp
      src/platform/data/Codec.cpp
      src/platform/net/Url.cpp
      src/platform/sys/Log.cpp
    )
    LIBS=(-lfmt -lz)
    ;;
  *)
    echo "fuzz: unknown target $TARGET"
    exit 1
    ;;
esac
FLAGS=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fwrapv -ffp-contract=off
       -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$ROOT/src")
BIN=$OUT/${TARGET}_fuzz
OBJ=$OUT/obj/$TARGET
mkdir -p "$OBJ"

# Rebuild when any source or header of the tree is newer than the binary.
if [ ! -x "$BIN" ] || [ -n "$(find src fuzz -newer "$BIN" -name '*.[ch]*' -print -quit)" ]; then
  echo "fuzz: building $BIN"
  pids=()
  for s in "${SOURCES[@]}"; do
    o=$OBJ/$(echo "$s" | tr '/' '_').o
    "$CXX" "${FLAGS[@]}" -c "$s" -o "$o" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  objs=()
  for s in "${SOURCES[@]}"; do objs+=("$OBJ/$(echo "$s" | tr '/' '_').o"); done
  if ! "$CXX" "${FLAGS[@]}" "${objs[@]}" "${LIBS[@]}" -o "$BIN.tmp"; then
    echo "fuzz: link failed"
    exit 1
  fi
  mv "$BIN.tmp" "$BIN"
fi

# New inputs go to a scratch corpus; the seeds in the tree stay as they are.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/corpus"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}:abort_on_error=1
# The fuzzer's own failure code is 77 too: read it here, not through set -e, so a crash fails.
set +e
"$BIN" "$WORK/corpus" "fuzz/corpus/$TARGET" \
  -dict="fuzz/$TARGET.dict" -seed="$SEED" -max_total_time="$SECONDS_TO_RUN" \
  -max_len=65536 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$OUT/crash-$TARGET-" 2>&1 | tail -n 20
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo "fuzz: the target failed (status $status); artifacts in $OUT"
  exit 1
fi
echo "fuzz: no crash in ${SECONDS_TO_RUN} s (seed $SEED)"
