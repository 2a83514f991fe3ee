#!/usr/bin/env bash
# Checks the formatting, builds Quillory (warnings are errors) and runs every
# test (all labels). On a fresh Debian 12 machine it first installs what it
# needs; it starts the private Firebird server that the server-mode tests use
# and stops it again at the end.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Formatting is part of the gate, checked first since it takes a second.
scripts/check-format.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ -x scripts/fb-test-server.sh ]; then
  server_dir="$PWD/build/fb-test-server"
  scripts/fb-test-server.sh start "$server_dir"
  trap 'scripts/fb-test-server.sh stop "$server_dir"' EXIT
  # shellcheck disable=SC1091
  source "$server_dir/env"
fi

ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
