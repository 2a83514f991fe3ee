#!/usr/bin/env bash
# Builds Quillory and starts it on the embedded demo database. On a fresh
# Debian 12 machine it first installs what it needs. The demo database is
# created once in the user's data folder; when the user's settings name no
# database yet, they are pointed at it (login: admin / vexil, project Demo).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quillory quillory-demo-settings quillory_languages

data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Varnetic/Quillory"
demo="$data_dir/demo.fdb"
if [ ! -f "$demo" ]; then
  mkdir -p "$data_dir"
  scripts/create-db.sh "$demo" --demo
fi
build/bin/quillory-demo-settings "$demo"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting Quillory on a virtual X display (xvfb-run)."
  exec xvfb-run -a build/bin/quillory
fi
exec build/bin/quillory
