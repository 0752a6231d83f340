#!/usr/bin/env bash
# scripts/pg-cluster as ctest and a developer use it: the server a start
# leaves running and what it prints, a start over a cluster a killed run left
# behind, stop, and the folders and machines it refuses.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/pg-cluster"
work="$(mktemp -d)"
# The server's user (postgres when run as root) must get in here.
chmod 755 "$work"
cleanup() {
  local d
  for d in "$work"/*/ "$work"/closed/*/; do
    if [ -d "$d" ]; then "$script" stop "$d" >/dev/null 2>&1 || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# check WHAT COMMAND...: passes when COMMAND succeeds.
check() {
  local what="$1"
  shift
  if "$@" >/dev/null; then pass "$what"; else fail "$what"; fi
}
# A command that must fail and say so: refused WHAT MESSAGE COMMAND...
refused() {
  local what="$1" message="$2" out
  shift 2
  if out="$("$@" 2>&1)"; then
    fail "$what: succeeded"
  elif grep -q -- "$message" <<<"$out"; then
    pass "$what: $out"
  else
    fail "$what: unclear message: $out"
  fi
}

# Whether process $1 still runs (a zombie no parent reaps does not).
running() {
  local state
  state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
  [[ "$state" != Z* ]]
}
gone_soon() {
  for _ in $(seq 100); do running "$1" || return 0; sleep 0.1; done
  return 1
}
# query ENVFILE SQL...: each statement's rows, through psql, as a client of
# the cluster whose env file is ENVFILE.
query() {
  local env_file="$1" sql args=()
  shift
  for sql in "$@"; do args+=(-c "$sql"); done
  # shellcheck source=/dev/null
  (set -a; . "$env_file"; set +a; psql -X -At -v ON_ERROR_STOP=1 -d postgres "${args[@]}")
}

# --- refusals: no PostgreSQL, a folder of someone else's ----------------------
refused "no PostgreSQL" "PostgreSQL is not installed" env JXC_POSTGRESQL_DIR="$work/none" "$script" start "$work/a"
check "a start with no PostgreSQL leaves no folder" test ! -e "$work/a"
check "stop of a folder that is not there" "$script" stop "$work/never-made"

mkdir "$work/foreign"
echo keep >"$work/foreign/file"
for command in start stop; do
  refused "$command of a foreign folder" "not made by pg-cluster" "$script" "$command" "$work/foreign"
  check "$command leaves a foreign folder alone" grep -qx keep "$work/foreign/file"
done

# --- a cluster: its settings, its template, who runs it -----------------------
c="$work/c"
if ! printed="$("$script" start "$c")"; then
  fail "start"
  exit 1
fi
check "start prints its env file" test "$printed" = "$(cat "$c/env")"
# shellcheck source=/dev/null
env_problems="$(. "$c/env"
  [[ "$PGHOST" == "$c"/* ]] || echo "PGHOST outside the cluster folder: $PGHOST"
  [ "$(stat -c %a "$PGHOST")" = 700 ] || echo "a socket folder others may enter"
  [ "$PGPORT" != 5432 ] || echo "the system cluster's port"
  [ -n "$PGUSER" ] || echo "no PGUSER")"
check "env: a private socket folder and a port of its own${env_problems:+: $env_problems}" test -z "$env_problems"

settings="$(query "$c/env" "SHOW fsync" "SHOW synchronous_commit" "SHOW full_page_writes" "SHOW listen_addresses" \
                           "SHOW server_encoding" || true)"
check "no durability, no TCP, UTF-8: $(echo "$settings" | paste -sd,)" \
  test "$settings" = $'off\noff\noff\n\nUTF8'
check "jxc_template clones" query "$c/env" "CREATE DATABASE clone TEMPLATE jxc_template"

old_pid="$(head -n 1 "$c/data/postmaster.pid")"
if [ "$(id -u)" -eq 0 ]; then
  check "run as root, the server runs as postgres" test "$(ps -o user= -p "$old_pid")" = postgres
fi

# --- a start over a cluster a killed run left, then stop ----------------------
check "a start over a left cluster" "$script" start "$c"
check "a second start stops the old server" gone_soon "$old_pid"
check "the new server answers" query "$c/env" "SELECT 1"
new_pid="$(head -n 1 "$c/data/postmaster.pid" 2>/dev/null || echo 0)"
check "stop" "$script" stop "$c"
check "stop removes the folder" test ! -e "$c"
check "stop stops the server" gone_soon "$new_pid"
check "a second stop" "$script" stop "$c"

# --- a server whose orderly shutdown hangs on a frozen session ----------------
h="$work/h"
if "$script" start "$h" >/dev/null; then
  # shellcheck source=/dev/null
  (set -a; . "$h/env"; set +a; exec psql -X -q -d postgres -c "SELECT pg_sleep(600)") >/dev/null 2>&1 &
  client=$!
  backend=""
  for _ in $(seq 100); do
    backend="$(query "$h/env" "SELECT pid FROM pg_stat_activity WHERE query LIKE 'SELECT pg_sleep(600)%'" || true)"
    [ -z "$backend" ] || break
    sleep 0.1
  done
  h_pid="$(head -n 1 "$h/data/postmaster.pid")"
  if [ -n "$backend" ] && kill -STOP "$backend"; then
    out="$(JXC_PG_STOP_WAIT=1 "$script" stop "$h" 2>&1)" && stopped=yes || stopped=no
    check "a hung shutdown is ended at once: $stopped" test "$stopped" = yes
    check "and says what held it up" grep -q "did not stop within 1 s" <<<"$out"
    check "the hung server is gone" gone_soon "$h_pid"
    check "its folder is removed" test ! -e "$h"
    kill -CONT "$backend" 2>/dev/null || true
  else
    fail "a session to freeze"
  fi
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
else
  fail "start of a cluster to hang"
fi

# --- run as root: a folder the server's user cannot reach ---------------------
if [ "$(id -u)" -eq 0 ]; then
  mkdir -m 700 "$work/closed"
  refused "a folder postgres cannot reach" "cannot write to" "$script" start "$work/closed/c"
fi

if [ "$failures" -gt 0 ]; then
  echo "pg-cluster test: $failures failures" >&2
  exit 1
fi
echo "pg-cluster test: all passed"
