#!/usr/bin/env bash
# A private Firebird server on loopback for the server-mode tests.
#
#   scripts/fb-test-server.sh start DIR   # starts it, writes DIR/env
#   scripts/fb-test-server.sh stop DIR    # stops it (TERM, then KILL)
#   scripts/fb-test-server.sh restart DIR # stops it and starts it again on the
#                                         # same port, with the same databases
#
# DIR holds everything of this server: its root folder (firebird.conf on a
# free port bound to 127.0.0.1, events on another fixed free port, its own
# security database with a SYSDBA password chosen here), its lock folder,
# its log and a folder in which tests create their databases.
# QUILLORY_TEST_FB_BIND names another address to listen on (the fault
# script's network namespace). DIR/env holds shell
# export lines:
#   QUILLORY_TEST_FB_SERVER    host/port to put before ":" and a path
#   QUILLORY_TEST_FB_USER      QUILLORY_TEST_FB_PASSWORD
#   QUILLORY_TEST_FB_DIR       folder where the server may create databases
set -euo pipefail

server_bin=/usr/sbin/firebird
bind="${QUILLORY_TEST_FB_BIND:-127.0.0.1}"
fb_system=/usr/lib/x86_64-linux-gnu/firebird/3.0

usage() {
  echo "usage: $0 start|stop|restart DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
action="$1"
mkdir -p "$2"
dir="$(cd "$2" && pwd)"

stop_server() {
  local pid
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  rm -f "$dir/pid"
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 25); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.2
  done
  echo "Firebird test server $pid did not stop on TERM; killing it" >&2
  kill -KILL "$pid" 2>/dev/null || true
}

free_port() {
  python3 -c 'import socket, sys; s = socket.socket(); s.bind((sys.argv[1], 0)); print(s.getsockname()[1]); s.close()' "$bind"
}

port_open() {
  (exec 3<>"/dev/tcp/$bind/$1") 2>/dev/null
}

# Starts the server binary on the root folder and waits until it listens.
launch() {
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
  "$server_bin" >>"$dir/server.log" 2>&1 &
  local pid=$!
  echo "$pid" > "$dir/pid"
  # Up to 30 s: on a loaded machine (a parallel build, tests running beside)
  # a first start that creates its lock files can take several seconds.
  for _ in $(seq 1 300); do
    if port_open "$port"; then
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the Firebird test server stopped at start:" >&2
      cat "$dir/server.log" >&2
      rm -f "$dir/pid"
      exit 1
    fi
    sleep 0.1
  done
  port_open "$port" || {
    echo "the Firebird test server does not listen on $port:" >&2
    cat "$dir/server.log" >&2
    stop_server
    exit 1
  }
  echo "Firebird test server $pid on $bind:$port"
}

case "$action" in
  stop)
    stop_server
    exit 0
    ;;
  restart)
    [ -f "$dir/root/firebird.conf" ] || { echo "no server was started in $dir" >&2; exit 1; }
    stop_server
    port=$(sed -n 's/^RemoteServicePort = //p' "$dir/root/firebird.conf")
    bind=$(sed -n 's/^RemoteBindAddress = //p' "$dir/root/firebird.conf")
    launch
    exit 0
    ;;
  start) ;;
  *) usage ;;
esac

[ -x "$server_bin" ] || { echo "$server_bin is missing (Debian package firebird3.0-server)" >&2; exit 1; }
stop_server # a server left over from an earlier run of the same DIR

root="$dir/root"
rm -rf "$root" "$dir/lock"
mkdir -p "$root/intl" "$dir/lock" "$dir/databases"
chmod 777 "$dir/databases" # the server process may run as another user
for f in intl/libfbintl.so intl/fbintl.conf firebird.msg; do
  cp -L "$fb_system/$f" "$root/$f"
done
port=$(free_port)
# Events reach clients over a second connection, to the port RemoteAuxPort
# names; a fixed one is what a firewall needs (README), so the tests use one.
aux_port=$(free_port)
while [ "$aux_port" = "$port" ]; do aux_port=$(free_port); done
password="qt$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')"
cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteAuxPort = $aux_port
RemoteBindAddress = $bind
ServerMode = Super
SecurityDatabase = $root/security3.fdb
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
CONF

export FIREBIRD="$root" FIREBIRD_LOCK="$dir/lock"
log="$dir/setup.log"
{
  echo "CREATE DATABASE '$root/security3.fdb'; QUIT;" | isql-fb -q -b
  printf "CREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\nQUIT;\n" "$password" |
    isql-fb -q -b -user SYSDBA "$root/security3.fdb"
} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

launch

cat > "$dir/env" <<ENV
export QUILLORY_TEST_FB_SERVER=localhost/$port
export QUILLORY_TEST_FB_USER=SYSDBA
export QUILLORY_TEST_FB_PASSWORD=$password
export QUILLORY_TEST_FB_DIR=$dir/databases
ENV
