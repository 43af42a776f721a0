#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The runner's start-up on the demo kit against a bare Qt Widgets window of the same
# size, timed from outside on an X server: until the program's window is mapped and
# wholly covered by its first drawing, and the processor time it used by then. Also
# "Запуск" in the launcher to the runner's first whole frame, against the runner
# started directly. Runs are interleaved; prints medians and ratios.
#   bench/startup_vs_bare.sh BUILD_DIR [RUNS]
# QUIZKIT_BENCH_QUIZRUN and QUIZKIT_BENCH_QUIZMENU may name other builds to compare (a
# launcher starts the runner beside itself).
set -euo pipefail
build=$(cd "${1:?usage: startup_vs_bare.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-20}
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/bench/bench_firstframe
bare=$build/bench/bench_firstpaint_bare
runner=${QUIZKIT_BENCH_QUIZRUN:-$build/bin/quizrun}
launcher=${QUIZKIT_BENCH_QUIZMENU:-$build/bin/quizmenu}
if [ -z "${DISPLAY:-}" ]; then
  echo "startup_vs_bare.sh: needs an X server (DISPLAY)" >&2
  exit 1
fi

kit=$(mktemp -d)
trap 'rm -rf "$kit"' EXIT
cp "$root"/demo/* "$kit/"
cp "$root/demo/geograf.dat" "$kit/tests.dat"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }

runner_wall=() runner_cpu=() bare_wall=() bare_cpu=() launch_wall=()
"$tool" start "$kit" "$runner" >/dev/null; "$tool" start "$kit" "$bare" >/dev/null  # warm caches
for _ in $(seq "$runs"); do
  read -r w c < <("$tool" start "$kit" "$runner")
  runner_wall+=("$w"); runner_cpu+=("$c")
  read -r w c < <("$tool" start "$kit" "$bare")
  bare_wall+=("$w"); bare_cpu+=("$c")
  read -r w < <("$tool" launch "$kit" "$launcher")
  launch_wall+=("$w")
done
rw=$(printf '%s\n' "${runner_wall[@]}" | median)
rc=$(printf '%s\n' "${runner_cpu[@]}" | median)
bw=$(printf '%s\n' "${bare_wall[@]}" | median)
bc=$(printf '%s\n' "${bare_cpu[@]}" | median)
lw=$(printf '%s\n' "${launch_wall[@]}" | median)
echo "first whole frame on the X server, $runs interleaved runs each, medians (wall / CPU):"
echo "  runner:                  $(ms "$rw") ms / $(ms "$rc") ms"
echo "  bare window:             $(ms "$bw") ms / $(ms "$bc") ms"
awk -v r="$rw" -v b="$bw" 'BEGIN { printf "  wall ratio: %.2f (target at most 1.30)\n", r / b }'
awk -v r="$rc" -v b="$bc" 'BEGIN { printf "  CPU ratio:  %.2f\n", r / b }'
echo "  \"Запуск\" to the runner's: $(ms "$lw") ms"
awk -v l="$lw" -v r="$rw" \
  'BEGIN { printf "  beyond the runner started directly: %.2f ms (target at most 10)\n", (l - r) / 1000 }'
