#!/usr/bin/env bash
# Dumps the demo banks, the bank fuzz corpus and the inputs beside this script, and
# compares every dump byte for byte with the expected one kept here: a faster dump must
# print exactly what the plain one printed.
set -u
quizcheck=$1
root=$2
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for f in "$root"/demo/*.dat "$root"/fuzz/corpus/fuzz_loadbank/* "$here"/inputs/*.dat; do
  name=$(basename "$f")
  [ "$name" = TESTINFO.DAT ] && continue
  expected="$here/$name.json"
  if [ ! -f "$expected" ]; then
    echo "no expected dump for $f"
    failed=1
    continue
  fi
  if ! "$quizcheck" --dump "$f" | cmp -s - "$expected"; then
    echo "dump of $f differs from $expected"
    failed=1
  fi
done
exit $failed
