# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the test scripts: skip_or_fail WHAT ends a script whose program or module is
# missing, with status 77 (counted as skipped) on a developer's machine and status 1 in
# CI (CI=true), where scripts/setup installs everything and a skip would hide a gap.
skip_or_fail() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: missing in CI: $* (scripts/setup installs it)" >&2
    exit 1
  fi
  echo "SKIP: $* is missing (scripts/setup installs it)"
  exit 77
}
