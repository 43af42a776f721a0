#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every GIFT file quizconvert exports is read by another GIFT parser, gift-pegjs, which
# must find the bank's own questions and answers. Banks: the demo kit's and one made
# from each format's fixtures.
#   gift-pegjs-agrees.sh QUIZCONVERT QUIZCHECK SOURCE_DIR NODE_DIR
# Exits 77 (skipped) when node is not installed, 1 in CI.
set -euo pipefail
quizconvert=$1 quizcheck=$2 source=$3 node_dir=$4
. "$source/tests/common/skip-or-fail.sh"
for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 || skip_or_fail "$tool"
done
"$source/scripts/lib/gift-pegjs.sh" "$node_dir"
export NODE_PATH="$node_dir/node_modules"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quizkit-gift.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

banks=()
for bank in "$source"/demo/*.dat; do banks+=("$bank"); done
for fixture in "$source"/tests/tools/convert/clean*; do
  name=$(basename "$fixture")
  "$quizconvert" "$fixture" -o "$scratch/$name.dat" >/dev/null
  banks+=("$scratch/$name.dat")
done
# Every character GIFT gives a meaning to, and a text that starts with a weight's '%'.
printf '%s\r\n' '~ = # { } : \ // [html] <b>&amp;</b> %50% \n' 4 '=1' '~2' '#3' '{4}' '' \
  '::T:: $CATEGORY: x' 3 '%100%a:b' 'c\' '%10%d' '' \
  '[plain] ####' 2 'TRUE' 'F' '' '[markdown]**м**' 3 '[plain]a' '[html]<b>b</b>' '[x] c' '' > "$scratch/special.dat"
banks+=("$scratch/special.dat")

for bank in "${banks[@]}"; do
  name=$(basename "$bank")
  "$quizconvert" "$bank" --to gift -o "$scratch/$name.gift" >/dev/null
  "$quizcheck" --dump "$bank" > "$scratch/$name.json"
  node "$source/tests/tools/gift-agrees.js" "$scratch/$name.gift" "$scratch/$name.json"
done
