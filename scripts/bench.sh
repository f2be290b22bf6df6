#!/usr/bin/env bash
# Builds an optimised build with the benchmarks and runs them; flags go to the benchmark
# (for example --benchmark_filter=Physics). Ends with one line per ratio benchmark: its ratio,
# its target and whether the target was met. Without a display the run goes under Xvfb, which the
# boot benchmark needs for its window.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/deps.sh"
BUILD="$here/build/bench"
JOBS="${NW_BENCH_JOBS:-$(nproc)}"
cmake -S "$here" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNW_TESTS=OFF -DNW_BENCH=ON >/dev/null
if ! log="$(cmake --build "$BUILD" -j "$JOBS" 2>&1)"; then
  echo "$log"
  exit 1
fi

results="$(mktemp "${TMPDIR:-/tmp}/nightwave-bench-XXXXXX.json")"
trap 'rm -f "$results"' EXIT
cmd=("$BUILD/bench/nightwave_bench" "--benchmark_out=$results" "--benchmark_out_format=json" "$@")
if [ -z "${DISPLAY:-}" ]; then
  cmd=(xvfb-run -a -s "-screen 0 2560x1440x24" "${cmd[@]}")
fi
status=0
"${cmd[@]}" || status=$?

echo
echo "Ratio benchmarks (ratio <= target is met):"
python3 - "$results" <<'EOF'
import json, sys
try:
    with open(sys.argv[1]) as f:
        runs = json.load(f).get("benchmarks", [])
except (OSError, ValueError) as e:
    print(f"  no results: {e}")
    sys.exit(0)
rows = []
for r in runs:
    name = r.get("run_name") or r.get("name", "?")
    if "target" in r:
        met = "met" if r.get("ratio", float("inf")) <= r["target"] else "missed"
        rows.append((name, f"{r.get('ratio', float('nan')):.3f}", f"{r['target']:.2f}", met))
    elif r.get("error_occurred"):
        rows.append((name, "-", "-", "skipped: " + r.get("error_message", "")))
if not rows:
    print("  none ran")
width = max((len(n) for n, *_ in rows), default=0)
for name, ratio, target, verdict in rows:
    print(f"  {name:<{width}}  ratio {ratio:>6}  target {target:>5}  {verdict}")
EOF
exit "$status"
