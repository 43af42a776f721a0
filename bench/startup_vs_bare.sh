#!/usr/bin/env bash
# Times the runner's start-up to its first painted frame against a bare Qt Widgets
# window of the same size, as whole processes, side by side, and prints the ratio.
#   bench/startup_vs_bare.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?usage: startup_vs_bare.sh BUILD_DIR [RUNS]}
runs=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
runner=$(cd "$build" && pwd)/bench/bench_firstpaint_runner
bare=$(cd "$build" && pwd)/bench/bench_firstpaint_bare

kit=$(mktemp -d)
trap 'rm -rf "$kit"' EXIT
cp "$root"/demo/*.bmp "$kit/"
cp "$root/demo/geograf.dat" "$kit/tests.dat"
cd "$kit"
# A real X server when there is one: what a pupil waits for. Offscreen start-up skips
# the font set-up a real display makes for any window, which the runner then pays for
# alone, so the ratio there overstates what the runner adds.
if [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
fi

# Milliseconds of one run of a program.
time_once() {
  local start end
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runner_times=()
bare_times=()
"$runner" >/dev/null 2>&1; "$bare" >/dev/null 2>&1  # warm the file cache
for _ in $(seq "$runs"); do
  runner_times+=("$(time_once "$runner")")
  bare_times+=("$(time_once "$bare")")
done
r=$(printf '%s\n' "${runner_times[@]}" | median)
b=$(printf '%s\n' "${bare_times[@]}" | median)
echo "platform $QT_QPA_PLATFORM, $runs runs each, medians:"
echo "  runner to first paint: ${r} ms"
echo "  bare window:           ${b} ms"
awk -v r="$r" -v b="$b" 'BEGIN { printf "  ratio: %.2f (target at most 1.30)\n", r / b }'
