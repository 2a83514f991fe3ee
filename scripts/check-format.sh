#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says. Checks the
# files git tracks (every source under src/, tests/ and bench/ outside a git
# checkout). Uses clang-format 14, the version Debian 12 ships, since other
# versions lay out some constructs differently. Fix with:
#     scripts/check-format.sh --fix
set -euo pipefail
cd "$(dirname "$0")/.."
tool=clang-format-14
command -v "$tool" >/dev/null || tool=clang-format
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find src tests bench -name '*.cpp' -print0 -o -name '*.h' -print0)
fi
if [ "${1:-}" = "--fix" ]; then
  "$tool" -i "${files[@]}"
else
  "$tool" --dry-run --Werror "${files[@]}"
fi
