# Sourced by the scripts that run isql-fb on a database named as TARGET (a
# local path or host:path / host/port:path): finding isql, telling a local file
# from a server's, and running a script so that any failure is seen.

# Sets isql, or ends the script with the package to install.
fb_find_isql() {
  isql=$(command -v isql-fb || command -v isql || true)
  if [ -z "$isql" ]; then
    echo "isql-fb is not installed (Debian package firebird3.0-utils)" >&2
    exit 1
  fi
}

# Sets remote to 1 for a server's database, else to 0; a local target becomes
# an absolute path, and the embedded engine gets the program's own root and
# lock folder (fb-local-env.sh). A target is remote when it has a host part
# before ':' and does not start with '/' or '.'.
fb_resolve_target() {
  remote=0
  case "$target" in
    /*|./*|../*) remote=0 ;;
    ?*:*) remote=1 ;;
  esac
  if [ $remote -eq 0 ]; then
    case "$target" in /*) ;; *) target="$PWD/$target" ;; esac
    # shellcheck source=fb-local-env.sh
    . "$(dirname "${BASH_SOURCE[0]}")/fb-local-env.sh"
  fi
}

# Runs isql with the given arguments, stopping at the first error (-b), with
# no banner (-q) and the program's connection character set. What isql says is
# printed on success; on failure it goes to stderr and the call fails: isql
# does not always end with an error status when a statement fails.
fb_run_isql() {
  local log
  log=$(mktemp)
  if ! "$isql" -b -q -ch ISO8859_1 "$@" >"$log" 2>&1 ||
    grep -q -E '^(Statement failed|SQLSTATE|Dynamic SQL Error)' "$log"; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  cat "$log"
  rm -f "$log"
}
