#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every GIFT fixture of the tests is read by quizconvert and by another GIFT parser,
# gift-pegjs; question by question they must agree, or quizconvert must name the loss.
#   gift-import-agrees.sh QUIZCONVERT QUIZCHECK SOURCE_DIR NODE_DIR
# Exits 77 (skipped) when node is not installed, 1 in CI.
set -euo pipefail
quizconvert=$1 quizcheck=$2 source=$3 node_dir=$4
. "$source/tests/common/skip-or-fail.sh"
for tool in node npm; do
  command -v "$tool" >/dev/null 2>&1 || skip_or_fail "$tool"
done
"$source/scripts/lib/gift-pegjs.sh" "$node_dir"
export NODE_PATH="$node_dir/node_modules"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quizkit-gift-import.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

status=0
for fixture in "$source"/tests/tools/convert/*.gift "$source"/tests/tools/convert/*/*.gift; do
  name=$(basename "$fixture")
  # Status 1 (something lost) is what the comparison is about; 2 leaves no bank.
  "$quizconvert" "$fixture" -o "$scratch/$name.dat" > "$scratch/$name.out" || [ $? -eq 1 ]
  "$quizcheck" --dump "$scratch/$name.dat" > "$scratch/$name.json"
  node "$source/tests/tools/gift-import-agrees.js" "$fixture" "$scratch/$name.json" \
    "$scratch/$name.out" || status=1
done
exit $status
