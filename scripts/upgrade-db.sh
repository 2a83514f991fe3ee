#!/usr/bin/env bash
# Brings an existing Quillory database of version 2.4 up to date with
# db/create.sql, which new databases get whole.
#
#   scripts/upgrade-db.sh TARGET [--user NAME] [--password TEXT]
#
# TARGET is a local path (opened by the embedded engine with the program's own
# lock folder, scripts/fb-local-env.sh through fb-isql.sh: run it as the user whose copies of
# Quillory use the file) or host:path / host/port:path on a Firebird server.
# User and password default to SYSDBA / tessaract.
#
# What it changes, each step only when the database does not have it yet, so
# that running it twice changes nothing the second time:
#   1. saved queries of one user with the same name: every one but the oldest
#      is renamed "NAME (2)", "NAME (3)" ... (nothing is deleted);
#   2. the unique key QUERY (ID_USER, NAME) that keeps names unique when several
#      copies save one name at once (it replaces the plain index on the same
#      columns);
#   3. the procedures ADD_EDIT_FOLDER (a folder move locks its project's row)
#      and ADD_EDIT_QUERY (a name taken meanwhile answers "name exists"), as
#      db/create.sql defines them;
#   4. the SYSTEM_TABLE row 'Upgrade' = '1' that records steps 2 and 3;
#   5. the triggers TR_INCIDENTS_EVENT, TR_FOLDERS_EVENT, TR_USERS_EVENT,
#      TR_PROJECTS_EVENT and TR_QUERY_EVENT, as db/create.sql defines them,
#      which post the events that let every copy of the program see the others'
#      changes (QUILLORY_INCIDENTS_<project>, QUILLORY_FOLDERS_<project>,
#      QUILLORY_ACCOUNTS, QUILLORY_PROJECTS, QUILLORY_QUERIES), and 'Upgrade'
#      = '2' that records them. Copies without them refresh on activation.
#   6. the table INCIDENT_FILES (the files attached to incidents, their contents
#      as blobs, deleted with their incident), its sequence and trigger, as the
#      INCIDENT_FILES block of db/create.sql defines them, and 'Upgrade' = '3'
#      that records them. Copies that predate it never read the table; deleting
#      an incident in any copy deletes its files.
# The 'Version' row stays 2.4: copies of the program that predate the upgrade
# open the database as before, and the program works on a database that has
# not been upgraded.
#
# Definitions cannot change while other connections use them: when the
# database answers "object ... is in use", close every copy of Quillory that
# has it open and run the script again (the steps done stay done).
set -euo pipefail

usage() {
  echo "usage: $0 TARGET [--user NAME] [--password TEXT]" >&2
  exit 2
}

here="$(cd "$(dirname "$0")" && pwd)"
create_sql="$here/../db/create.sql"
target=""
user="SYSDBA"
password="tessaract"
while [ $# -gt 0 ]; do
  case "$1" in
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
if [ $remote -eq 0 ] && [ ! -f "$target" ]; then
  echo "$target does not exist" >&2
  exit 1
fi

run_isql() {
  local errors
  errors=$(mktemp)
  if ! fb_run_isql -user "$user" -password "$password" "$target" 2>"$errors"; then
    cat "$errors" >&2
    if grep -q "in use" "$errors"; then
      echo "Close every copy of Quillory that uses $target and run $0 again." >&2
    fi
    rm -f "$errors"
    return 1
  fi
  rm -f "$errors"
}

# The single value a query returns, blanks trimmed.
value() {
  printf 'SET HEADING OFF;\n%s\n' "$1" | run_isql | sed -e '/^[[:space:]]*$/d' -e 's/^[[:space:]]*//' \
    -e 's/[[:space:]]*$//' | tail -n 1
}

# A procedure's or trigger's definition as db/create.sql gives it.
definition() {
  printf 'SET TERM ^ ;\n'
  awk -v kind="$1" -v name="$2" '
    $0 ~ "^CREATE OR ALTER " kind " " name " " { copying = 1 }
    copying { print }
    copying && /^END\^$/ { exit }' "$create_sql"
  printf 'SET TERM ; ^\nCOMMIT;\n'
}
procedure() { definition PROCEDURE "$1"; }
trigger() { definition TRIGGER "$1"; }

version=$(value "SELECT COALESCE((SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Version'), '(none)') FROM RDB\$DATABASE;")
if [ "$version" != "2.4" ]; then
  echo "$target is of version $version; this script upgrades Quillory databases of version 2.4" >&2
  exit 1
fi

# 1. Duplicate saved-query names, oldest kept, the others renamed.
duplicates=$(value "SELECT COUNT(*) FROM QUERY Q WHERE EXISTS (SELECT 1 FROM QUERY P WHERE P.ID_USER = Q.ID_USER AND P.NAME = Q.NAME AND P.ID_QUERY < Q.ID_QUERY);")
if [ "$duplicates" != "0" ]; then
  run_isql >/dev/null <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE VARIABLE QUERY_ID INTEGER;
DECLARE VARIABLE OWNER INTEGER;
DECLARE VARIABLE OLD_NAME VARCHAR(50);
DECLARE VARIABLE NEW_NAME VARCHAR(50);
DECLARE VARIABLE SUFFIX VARCHAR(14);
DECLARE VARIABLE N INTEGER;
BEGIN
  FOR SELECT Q.ID_QUERY, Q.ID_USER, TRIM(TRAILING FROM Q.NAME) FROM QUERY Q
      WHERE EXISTS (SELECT 1 FROM QUERY P WHERE P.ID_USER = Q.ID_USER AND P.NAME = Q.NAME
                    AND P.ID_QUERY < Q.ID_QUERY)
      ORDER BY Q.ID_QUERY
      INTO :QUERY_ID, :OWNER, :OLD_NAME DO
  BEGIN
    N = 1;
    NEW_NAME = OLD_NAME;
    WHILE (EXISTS (SELECT 1 FROM QUERY P WHERE P.ID_USER = :OWNER AND P.NAME = :NEW_NAME)) DO
    BEGIN
      N = N + 1;
      SUFFIX = ' (' || N || ')';
      NEW_NAME = LEFT(OLD_NAME, 50 - CHAR_LENGTH(SUFFIX)) || SUFFIX;
    END
    UPDATE QUERY SET NAME = :NEW_NAME WHERE ID_QUERY = :QUERY_ID;
  END
END^
SET TERM ; ^
COMMIT;
SQL
  echo "renamed $duplicates saved queries whose user already had a query of the same name"
fi

# 2. The unique key, in place of the plain index.
has_index() {
  value "SELECT COUNT(*) FROM RDB\$INDICES WHERE RDB\$INDEX_NAME = '$1';"
}
if [ "$(has_index UX_QUERY_USER_NAME)" = "0" ]; then
  printf 'CREATE UNIQUE INDEX UX_QUERY_USER_NAME ON QUERY (ID_USER, NAME);\nCOMMIT;\n' | run_isql >/dev/null
  echo "added the unique key of saved-query names"
fi
if [ "$(has_index IX_QUERY_USER_NAME)" != "0" ]; then
  printf 'DROP INDEX IX_QUERY_USER_NAME;\nCOMMIT;\n' | run_isql >/dev/null
fi

# 3. and 4. The procedures, then the row that says they are there.
upgrade=$(value "SELECT COALESCE((SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Upgrade'), '0') FROM RDB\$DATABASE;")
if [ "$upgrade" -lt 1 ] 2>/dev/null || [ "$upgrade" = "0" ]; then
  { procedure ADD_EDIT_FOLDER; procedure ADD_EDIT_QUERY; } | run_isql >/dev/null
  printf "UPDATE OR INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) VALUES ('Upgrade', '1') MATCHING (PROPERTY_NAME);\nCOMMIT;\n" |
    run_isql >/dev/null
  echo "updated the procedures ADD_EDIT_FOLDER and ADD_EDIT_QUERY"
fi

# 5. The event triggers (each one only when missing), then 'Upgrade' = '2'.
event_triggers="TR_INCIDENTS_EVENT TR_FOLDERS_EVENT TR_USERS_EVENT TR_PROJECTS_EVENT TR_QUERY_EVENT"
missing=""
for name in $event_triggers; do
  if [ "$(value "SELECT COUNT(*) FROM RDB\$TRIGGERS WHERE RDB\$TRIGGER_NAME = '$name';")" = "0" ]; then
    missing="$missing $name"
  fi
done
if [ -n "$missing" ]; then
  for name in $missing; do trigger "$name"; done | run_isql >/dev/null
  echo "added the event triggers$missing"
fi
upgrade=$(value "SELECT COALESCE((SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Upgrade'), '0') FROM RDB\$DATABASE;")
if [ "$upgrade" -lt 2 ] 2>/dev/null; then
  printf "UPDATE OR INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) VALUES ('Upgrade', '2') MATCHING (PROPERTY_NAME);\nCOMMIT;\n" |
    run_isql >/dev/null
fi

# 6. The table of attached files, then 'Upgrade' = '3'.
if [ "$(value "SELECT COUNT(*) FROM RDB\$RELATIONS WHERE RDB\$RELATION_NAME = 'INCIDENT_FILES';")" = "0" ]; then
  awk '/^\/\* INCIDENT_FILES begin/ { copying = 1 }
       copying { print }
       /^\/\* INCIDENT_FILES end/ { exit }' "$create_sql" | run_isql >/dev/null
  echo "added the table INCIDENT_FILES for the files attached to incidents"
fi
upgrade=$(value "SELECT COALESCE((SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Upgrade'), '0') FROM RDB\$DATABASE;")
if [ "$upgrade" -lt 3 ] 2>/dev/null; then
  printf "UPDATE OR INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) VALUES ('Upgrade', '3') MATCHING (PROPERTY_NAME);\nCOMMIT;\n" |
    run_isql >/dev/null
fi
echo "$target is up to date"
