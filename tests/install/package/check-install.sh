#!/usr/bin/env bash
# The installed program and its package: `cmake --install` into a temporary
# prefix puts every file where a Linux desktop looks for it, the desktop entry
# and the AppStream file pass their validators, and `cpack -G DEB` makes a
# package with those files and the dependencies the program needs at run time.
#
#   check-install.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

app=com.varnetic.Quillory
expected=(
  bin/quillory
  share/quillory/Languages/English.lang
  share/quillory/Languages/Romana.lang
  share/quillory/Help/quillory.qhc
  share/quillory/Help/quillory.qch
  share/quillory/db/create.sql
  share/quillory/db/demo.sql
  share/quillory/scripts/create-db.sh
  share/quillory/scripts/upgrade-db.sh
  share/quillory/scripts/fb-isql.sh
  share/quillory/scripts/fb-local-env.sh
  share/applications/$app.desktop
  share/metainfo/$app.metainfo.xml
  share/icons/hicolor/scalable/apps/$app.svg
  share/man/man1/quillory.1
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$app.png")
done

# The installed tree.
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in "${expected[@]}"; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
[ ! -e "$prefix/bin/Languages" ] || fail "languages installed beside the program in bin/"
[ ! -e "$prefix/bin/Help" ] || fail "help installed beside the program in bin/"
[ -x "$prefix/share/quillory/scripts/create-db.sh" ] || fail "create-db.sh is not executable"
desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" >/dev/null ||
  fail "metainfo invalid"
man -l "$prefix/share/man/man1/quillory.1" >/dev/null 2>&1 || fail "man page unreadable"

# The package.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
deb="$(ls "$work"/pkg/quillory_*.deb 2>/dev/null | head -n 1)"
if [ -z "$deb" ]; then
  fail "cpack made no package"
else
  contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
  for file in "${expected[@]}"; do
    grep -qx "./usr/$file" <<<"$contents" || fail "not in the package: /usr/$file"
  done
  depends="$(dpkg-deb -f "$deb" Depends)"
  for needed in firebird3.0-server-core firebird3.0-utils libfbclient2 libqt6widgets6 \
    libqt6help6 libqt6sql6-sqlite libcurl4; do
    grep -q "\b$needed\b" <<<"$depends" || fail "the package does not depend on $needed: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = quillory ] || fail "package name"
fi

if [ $failures -gt 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "installed tree and package as expected"
