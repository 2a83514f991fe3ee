#!/bin/sh
# with-secret-service.sh [--locked] PROGRAM [ARGS...]: runs PROGRAM on a
# session bus of its own with GNOME's keyring daemon as the Secret Service,
# its keyring kept under the caller's XDG_DATA_HOME and made anew: unlocked,
# or with --locked none at all, so that storing needs a prompt that no one can
# answer (there is no display). No display needed.
set -eu
: "${XDG_DATA_HOME:?the keyring goes under XDG_DATA_HOME}"
unlock=1
if [ "${1:-}" = --locked ]; then
  unlock=0
  shift
fi
rm -rf "$XDG_DATA_HOME/keyrings"
mkdir -p "$XDG_DATA_HOME"
exec dbus-run-session -- sh -c '
  unlock=$1
  shift
  if [ "$unlock" = 1 ]; then
    printf quillory | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  else
    gnome-keyring-daemon --start --components=secrets >/dev/null
  fi
  exec "$@"' sh "$unlock" "$@"
