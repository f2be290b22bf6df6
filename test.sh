#!/usr/bin/env bash
# Installs what is missing, builds a debug build with ASan and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD=${NW_TEST_BUILD_DIR:-build/test}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNW_SANITIZE=ON -DNW_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The tests set these themselves (tests/CMakeLists.txt); these cover anything run by hand.
export LSAN_OPTIONS=suppressions=$PWD/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" --timeout 600
