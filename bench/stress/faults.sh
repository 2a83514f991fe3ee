#!/usr/bin/env bash
# Fault scenarios for the data layer, with the stress probe's workers
# (bench_stress worker: processes of the program's own data module).
#
#   bench/stress/faults.sh [SCENARIO ...]      (default: all of them)
#
#   kill9       five copies save one incident; two are killed (kill -9) in the
#               middle of their saves, then the rest; five new copies save it
#               200 times each: no hang, nothing but conflicts, gfix clean
#   restart     a copy saves every 100 ms while its server is restarted, and
#               again while the server is down for 3 s: the saves come back
#               without a restart of the copy; gfix clean
#   lockfolder  the lock folder is deleted while three copies save: a copy
#               started afterwards is refused the file; gfix clean; once the
#               three have ended a new copy opens it
#   twohomes    a copy of another user (another home, and, run as root, the
#               OS user nobody) is refused a file that copies of this user
#               have open, and the other way round; gfix clean
#   silent      (root only: network namespaces) the server's network goes
#               silent while a copy saves: the copy notices within about 30 s
#               and saves again once the network is back
#
# Uses build/bin/bench_stress (cmake --build build --target bench_stress) and
# the scripts beside it. Prints PASS or FAIL per scenario; exits 1 on a FAIL.
set -uo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
bench="${BENCH_STRESS:-$repo/build/bin/bench_stress}"
[ -x "$bench" ] || { echo "$bench is missing: cmake --build build --target bench_stress" >&2; exit 2; }
work=$(mktemp -d /tmp/quillory-faults-XXXXXX)
chmod 755 "$work"
started=()  # pids of workers started here
servers=()  # server folders started here
netns=0
failed=0

cleanup() {
  for pid in "${started[@]}"; do kill -9 "$pid" 2>/dev/null; done
  for dir in "${servers[@]}"; do "$repo/scripts/fb-test-server.sh" stop "$dir" >/dev/null 2>&1; done
  if [ $netns -eq 1 ]; then
    ip netns del quillory-faults 2>/dev/null
    ip link del qf-client 2>/dev/null
  fi
}
trap cleanup EXIT

say() { printf '%s\n' "$*"; }
verdict() { # name ok detail
  if [ "$2" -eq 1 ]; then say "$1: PASS ($3)"; else say "$1: FAIL ($3)"; failed=1; fi
}

# A command in a home of its own: the program's folders come from it.
in_home() {
  local home="$1"
  shift
  mkdir -p "$home"
  env -u FIREBIRD -u FIREBIRD_LOCK -u XDG_CACHE_HOME HOME="$home" "$@"
}

# The same in the background, the command itself being the process whose id
# is left in $! (so that kill reaches the worker, not a shell around it).
spawn() { # home output error-output command...
  local home="$1" out="$2" err="$3"
  shift 3
  mkdir -p "$home"
  exec env -u FIREBIRD -u FIREBIRD_LOCK -u XDG_CACHE_HOME HOME="$home" "$@" >"$out" 2>"$err"
}

# Field of the JSON tally a worker printed last.
tally() { # file field
  python3 - "$1" "$2" <<'PY'
import json, sys
lines = [l for l in open(sys.argv[1]).read().splitlines() if l.startswith('{')]
d = json.loads(lines[-1]) if lines else {"errors": {"no tally": 1}}
f = sys.argv[2]
print(sum(d["errors"].values()) if f == "errors" else
      "; ".join("%d x %s" % (v, k) for k, v in d["errors"].items()) if f == "kinds" else d.get(f, 0))
PY
}

validation() { # home target [user password]
  in_home "$1" "$bench" check "${@:2}" | head -1 | awk '{print $1}'
}

scenario_kill9() {
  local home="$work/kill9-home" db="$work/kill9.fdb" pids=() hangs=0 errors=0 kinds=""
  in_home "$home" "$repo/scripts/create-db.sh" "$db" --demo >/dev/null || { verdict kill9 0 "no database"; return; }
  for i in 0 1 2 3 4; do
    (spawn "$home" "$work/kill9-a$i.out" /dev/null "$bench" worker same "$i" 100000 "$db" SYSDBA x) &
    pids+=($!)
    started+=($!)
  done
  sleep 2
  kill -9 "${pids[0]}" "${pids[1]}"
  sleep 1
  kill -9 "${pids[2]}" "${pids[3]}" "${pids[4]}"
  wait "${pids[@]}" 2>/dev/null
  pids=()
  for i in 0 1 2 3 4; do
    (spawn "$home" "$work/kill9-b$i.out" /dev/null timeout 60 "$bench" worker same "$i" 200 "$db" SYSDBA x) &
    pids+=($!)
    started+=($!)
  done
  local saves=0 conflicts=0
  for i in 0 1 2 3 4; do
    wait "${pids[$i]}"
    if [ $? -eq 124 ]; then hangs=$((hangs + 1)); continue; fi
    saves=$((saves + $(tally "$work/kill9-b$i.out" saves)))
    conflicts=$((conflicts + $(tally "$work/kill9-b$i.out" conflicts)))
    errors=$((errors + $(tally "$work/kill9-b$i.out" errors)))
    kinds="$kinds$(tally "$work/kill9-b$i.out" kinds)"
  done
  local invalid
  invalid=$(validation "$home" "$db")
  verdict kill9 $([ $hangs -eq 0 ] && [ $errors -eq 0 ] && [ "$invalid" = "0" ] && echo 1 || echo 0) \
    "after the kills: $saves saves, $conflicts conflicts, $errors other errors${kinds:+ ($kinds)}, $hangs hangs, $invalid validation errors"
}

start_server() { # dir -> sets server, password, databases
  "$repo/scripts/fb-test-server.sh" start "$1" >/dev/null || return 1
  servers+=("$1")
  # shellcheck disable=SC1091
  server=$(. "$1/env"; echo "$QUILLORY_TEST_FB_SERVER")
  password=$(. "$1/env"; echo "$QUILLORY_TEST_FB_PASSWORD")
  databases=$(. "$1/env"; echo "$QUILLORY_TEST_FB_DIR")
}

scenario_restart() {
  local dir="$work/restart-server" home="$work/restart-home"
  start_server "$dir" || { verdict restart 0 "no server"; return; }
  local target="$server:$databases/restart.fdb"
  in_home "$home" "$repo/scripts/create-db.sh" "$target" --demo --user SYSDBA --password "$password" >/dev/null ||
    { verdict restart 0 "no database"; return; }
  (spawn "$home" "$work/restart.out" "$work/restart.err" "$bench" worker steady 0 30 "$target" SYSDBA "$password") &
  local pid=$!
  started+=($pid)
  sleep 3
  "$repo/scripts/fb-test-server.sh" restart "$dir" >/dev/null
  sleep 4
  "$repo/scripts/fb-test-server.sh" stop "$dir" >/dev/null
  sleep 3
  "$repo/scripts/fb-test-server.sh" restart "$dir" >/dev/null
  wait $pid
  local saves streak errors invalid
  saves=$(tally "$work/restart.out" saves)
  streak=$(tally "$work/restart.out" lastStreak)
  errors=$(tally "$work/restart.out" errors)
  invalid=$(validation "$home" "$target" SYSDBA "$password")
  # Saves fail only while the server is down (3 s and its stop, a save every 100 ms).
  verdict restart $([ "$streak" -ge 20 ] && [ "$errors" -le 100 ] && [ "$invalid" = "0" ] && echo 1 || echo 0) \
    "$saves saves, $errors failed while the server was down, the last $streak in a row saved, $invalid validation errors"
}

scenario_lockfolder() {
  local home="$work/lockfolder-home" db="$work/lockfolder.fdb" pids=()
  in_home "$home" "$repo/scripts/create-db.sh" "$db" --demo >/dev/null || { verdict lockfolder 0 "no database"; return; }
  for i in 0 1 2; do
    (spawn "$home" "$work/lockfolder-a$i.out" /dev/null timeout 120 "$bench" worker same "$i" 1500 "$db" SYSDBA x) &
    pids+=($!)
    started+=($!)
  done
  sleep 1
  rm -rf "$home/.cache/quillory/firebird-lock"
  in_home "$home" "$bench" worker same 3 10 "$db" SYSDBA x >"$work/lockfolder-late.out" 2>&1
  local refused
  refused=$(tally "$work/lockfolder-late.out" kinds)
  local errors=0
  for i in 0 1 2; do
    wait "${pids[$i]}"
    errors=$((errors + $(tally "$work/lockfolder-a$i.out" errors)))
  done
  local invalid
  invalid=$(validation "$home" "$db")
  in_home "$home" "$bench" worker same 4 10 "$db" SYSDBA x >"$work/lockfolder-after.out" 2>&1
  local after
  after=$(tally "$work/lockfolder-after.out" saves)
  verdict lockfolder $(echo "$refused" | grep -q "another copy of Quillory" && [ $errors -eq 0 ] &&
    [ "$invalid" = "0" ] && [ "$after" -gt 0 ] && echo 1 || echo 0) \
    "the copy started after the deletion: $refused; errors of the running copies: $errors; $invalid validation errors; a copy after they ended saved $after times"
}

scenario_twohomes() {
  local home="$work/twohomes-a" other="$work/twohomes-b" dir="$work/twohomes-db" pids=()
  mkdir -p "$dir" && chmod 777 "$dir"
  local db="$dir/shared.fdb"
  in_home "$home" "$repo/scripts/create-db.sh" "$db" --demo >/dev/null || { verdict twohomes 0 "no database"; return; }
  chmod 666 "$db"
  for i in 0 1; do
    (spawn "$home" "$work/twohomes-a$i.out" /dev/null timeout 120 "$bench" worker same "$i" 1500 "$db" SYSDBA x) &
    pids+=($!)
    started+=($!)
  done
  sleep 1
  in_home "$other" "$bench" worker same 2 10 "$db" SYSDBA x >"$work/twohomes-b.out" 2>&1
  local refused nobody="not run (needs root and runuser)"
  refused=$(tally "$work/twohomes-b.out" kinds)
  if [ "$(id -u)" = "0" ] && command -v runuser >/dev/null && id nobody >/dev/null 2>&1; then
    mkdir -p "$work/twohomes-nobody" && chmod 777 "$work/twohomes-nobody"
    runuser -u nobody -- env -u FIREBIRD -u FIREBIRD_LOCK -u XDG_CACHE_HOME HOME="$work/twohomes-nobody" \
      "$bench" worker same 3 10 "$db" SYSDBA x >"$work/twohomes-nobody.out" 2>&1
    nobody=$(tally "$work/twohomes-nobody.out" kinds)
  fi
  local errors=0
  for i in 0 1; do
    wait "${pids[$i]}"
    errors=$((errors + $(tally "$work/twohomes-a$i.out" errors)))
  done
  # And the other way round: the other user's copy holds it, this user's is refused.
  (spawn "$other" "$work/twohomes-c.out" /dev/null timeout 120 "$bench" worker same 4 1000 "$db" SYSDBA x) &
  local holder=$!
  started+=($holder)
  sleep 1
  in_home "$home" "$bench" worker same 5 10 "$db" SYSDBA x >"$work/twohomes-d.out" 2>&1
  local reverse
  reverse=$(tally "$work/twohomes-d.out" kinds)
  wait $holder
  local invalid
  invalid=$(validation "$home" "$db")
  verdict twohomes $(echo "$refused" | grep -q "another copy of Quillory" &&
    echo "$reverse" | grep -q "another copy of Quillory" &&
    { [ "${nobody#not run}" != "$nobody" ] || echo "$nobody" | grep -q "another copy of Quillory"; } &&
    [ $errors -eq 0 ] && [ "$invalid" = "0" ] && echo 1 || echo 0) \
    "other home: $refused; OS user nobody: $nobody; the other way round: $reverse; errors of the first user's copies: $errors; $invalid validation errors"
}

scenario_silent() {
  if [ "$(id -u)" != "0" ] || ! command -v ip >/dev/null; then
    say "silent: SKIPPED (needs root and ip for a network namespace)"
    return
  fi
  ip netns add quillory-faults && netns=1 || { say "silent: SKIPPED (no network namespaces)"; return; }
  ip link add qf-client type veth peer name qf-server &&
    ip link set qf-server netns quillory-faults &&
    ip addr add 10.77.0.1/24 dev qf-client && ip link set qf-client up &&
    ip -n quillory-faults addr add 10.77.0.2/24 dev qf-server &&
    ip -n quillory-faults link set qf-server up && ip -n quillory-faults link set lo up ||
    { verdict silent 0 "no network between the namespaces"; return; }
  local dir="$work/silent-server" home="$work/silent-home"
  QUILLORY_TEST_FB_BIND=10.77.0.2 ip netns exec quillory-faults "$repo/scripts/fb-test-server.sh" start "$dir" >/dev/null ||
    { verdict silent 0 "no server"; return; }
  servers+=("$dir")
  local port password databases
  port=$(. "$dir/env"; echo "${QUILLORY_TEST_FB_SERVER#*/}")
  password=$(. "$dir/env"; echo "$QUILLORY_TEST_FB_PASSWORD")
  databases=$(. "$dir/env"; echo "$QUILLORY_TEST_FB_DIR")
  local target="10.77.0.2/$port:$databases/silent.fdb"
  in_home "$home" "$repo/scripts/create-db.sh" "$target" --demo --user SYSDBA --password "$password" >/dev/null ||
    { verdict silent 0 "no database"; return; }
  (spawn "$home" "$work/silent.out" "$work/silent.err" "$bench" worker steady 0 75 "$target" SYSDBA "$password") &
  local pid=$!
  started+=($pid)
  sleep 3
  ip -n quillory-faults link set qf-server down
  sleep 45
  ip -n quillory-faults link set qf-server up
  wait $pid
  local noticed streak
  noticed=$(sed -n 's/^steady: a save failed \([0-9]*\) ms after.*/\1/p' "$work/silent.err" | head -1)
  streak=$(tally "$work/silent.out" lastStreak)
  verdict silent $([ -n "$noticed" ] && [ "$noticed" -le 35000 ] && [ "$streak" -ge 20 ] && echo 1 || echo 0) \
    "the first save after the network went silent failed ${noticed:-never} ms after the last good one; the last $streak saves in a row succeeded"
}

scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(kill9 restart lockfolder twohomes silent)
for s in "${scenarios[@]}"; do
  case "$s" in
    kill9|restart|lockfolder|twohomes|silent) "scenario_$s" ;;
    *) echo "unknown scenario: $s" >&2; exit 2 ;;
  esac
done
say "work files: $work"
exit $failed
