#!/usr/bin/env bash
# Installs, on Debian 12, every package that building, running and testing
# Quillory needs. Packages already present are left alone.
set -euo pipefail
packages=(
  build-essential cmake clang-format clang-format-14
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6help6 libqt6sql6-sqlite libqt6sql6-sqlite
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libcurl4-openssl-dev openssl
  xvfb xauth x11-apps imagemagick xdotool
  python3 python3-xlrd python3-openpyxl
  libxlsxwriter-dev zlib1g-dev
  desktop-file-utils appstream man-db dpkg-dev
  qtkeychain-qt6-dev libqt6keychain1 gnome-keyring dbus dbus-x11
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq "${missing[@]}"
fi
