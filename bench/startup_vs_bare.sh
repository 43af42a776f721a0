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

# Milliseconds of one run of a program: wall time, then CPU time (user and system).
time_once() {
  local start end cpu
  start=$(date +%s%N)
  local TIMEFORMAT='%3U %3S'
  cpu=$( { time "$1" >/dev/null 2>&1; } 2>&1 | tail -1)
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(echo "$cpu" | awk '{printf "%d", ($1 + $2) * 1000}')"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runner_wall=()
runner_cpu=()
bare_wall=()
bare_cpu=()
"$runner" >/dev/null 2>&1; "$bare" >/dev/null 2>&1  # warm the file cache
for _ in $(seq "$runs"); do
  read -r w c < <(time_once "$runner")
  runner_wall+=("$w"); runner_cpu+=("$c")
  read -r w c < <(time_once "$bare")
  bare_wall+=("$w"); bare_cpu+=("$c")
done
rw=$(printf '%s\n' "${runner_wall[@]}" | median)
bw=$(printf '%s\n' "${bare_wall[@]}" | median)
rc=$(printf '%s\n' "${runner_cpu[@]}" | median)
bc=$(printf '%s\n' "${bare_cpu[@]}" | median)
echo "platform $QT_QPA_PLATFORM, $runs runs each, medians (wall / CPU):"
echo "  runner to first paint: ${rw} ms / ${rc} ms"
echo "  bare window:           ${bw} ms / ${bc} ms"
awk -v r="$rw" -v b="$bw" 'BEGIN { printf "  wall ratio: %.2f (target at most 1.10)\n", r / b }'
awk -v r="$rc" -v b="$bc" 'BEGIN { if (b > 0) printf "  CPU ratio:  %.2f (target at most 1.10)\n", r / b }'
