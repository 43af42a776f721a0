#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the GIFT parser gift-pegjs from the npm registry into DIR (DIR/node_modules),
# for the tests only, unless it is there already. Needs node and npm.
#   scripts/lib/gift-pegjs.sh DIR
set -euo pipefail
dir=${1:?usage: scripts/lib/gift-pegjs.sh DIR}
version=1.0.2
if [ -f "$dir/node_modules/gift-pegjs/package.json" ] &&
   grep -q "\"version\": \"$version\"" "$dir/node_modules/gift-pegjs/package.json"; then
  exit 0
fi
mkdir -p "$dir"
# A lock of its own: two test runs may install into one build directory at once.
exec 9>"$dir/.install.lock"
flock 9
if [ ! -f "$dir/node_modules/gift-pegjs/package.json" ]; then
  npm install --prefix "$dir" --no-audit --no-fund --no-save --loglevel=error "gift-pegjs@$version" >&2
fi
