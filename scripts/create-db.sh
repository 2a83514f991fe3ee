#!/usr/bin/env bash
# Creates a new Quillory database from db/create.sql (and db/demo.sql with
# --demo).
#
#   scripts/create-db.sh TARGET [--demo] [--user NAME] [--password TEXT] [--no-forced-writes]
#
# TARGET is a local path, created by the embedded engine (no server needed;
# user and password default to SYSDBA / tessaract and are not checked), or
# host:path / host/port:path, created by that Firebird server with the given
# credentials. The target must not exist yet.
#
# For a local path the embedded engine runs from the same per-user private
# root and lock folder as the program (scripts/fb-local-env.sh).
set -euo pipefail

usage() {
  echo "usage: $0 TARGET [--demo] [--user NAME] [--password TEXT] [--no-forced-writes]" >&2
  exit 2
}

here="$(cd "$(dirname "$0")" && pwd)"
sql_dir="$here/../db"
target=""
demo=0
forced_writes=1
user="SYSDBA"
password="tessaract"
while [ $# -gt 0 ]; do
  case "$1" in
    --demo) demo=1 ;;
    --no-forced-writes) forced_writes=0 ;;
    --user) [ $# -ge 2 ] || usage; user="$2"; shift ;;
    --password) [ $# -ge 2 ] || usage; password="$2"; shift ;;
    -h|--help) usage ;;
    -*) echo "unknown option: $1" >&2; usage ;;
    *) [ -z "$target" ] || usage; target="$1" ;;
  esac
  shift
done
[ -n "$target" ] || usage

# shellcheck source=fb-isql.sh
. "$here/fb-isql.sh"
fb_find_isql
fb_resolve_target
if [ $remote -eq 0 ]; then
  if [ -e "$target" ]; then
    echo "$target already exists; not overwriting it" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$target")"
fi

# Single quotes doubled for the SQL string literals below.
q() { printf "%s" "$1" | sed "s/'/''/g"; }

run_isql() { fb_run_isql "$@" >/dev/null; }

created=0
# A half-made database is removed, so that running again can succeed.
cleanup() {
  [ $created -eq 1 ] || return 0
  if [ $remote -eq 0 ]; then
    rm -f "$target"
  else
    echo "DROP DATABASE;" | "$isql" -q -user "$user" -password "$password" "$target" >/dev/null 2>&1 || true
  fi
}
trap 'status=$?; [ $status -eq 0 ] || cleanup' EXIT

printf "SET SQL DIALECT 3;\nCREATE DATABASE '%s' USER '%s' PASSWORD '%s' PAGE_SIZE 8192 DEFAULT CHARACTER SET ISO8859_1;\nQUIT;\n" \
  "$(q "$target")" "$(q "$user")" "$(q "$password")" | run_isql
created=1
# Filling the database commits many times; without a disk flush at each
# commit that takes a fraction of the time. The finished database flushes
# every commit again (unless --no-forced-writes, for throw-away test copies).
gfix=$(command -v gfix || command -v gfix-fb || true)
if [ -n "$gfix" ]; then
  "$gfix" -write async -user "$user" -password "$password" "$target"
fi
run_isql -user "$user" -password "$password" -i "$sql_dir/create.sql" "$target"
if [ $demo -eq 1 ]; then
  run_isql -user "$user" -password "$password" -i "$sql_dir/demo.sql" "$target"
fi
if [ -n "$gfix" ] && [ $forced_writes -eq 1 ]; then
  "$gfix" -write sync -user "$user" -password "$password" "$target"
fi
echo "created $target"
