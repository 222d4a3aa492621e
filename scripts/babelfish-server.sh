#!/usr/bin/env bash
# A throwaway T-SQL server (Babelfish for PostgreSQL, speaking SQL Server's
# TDS) for the database tests.
#
#   scripts/babelfish-server.sh start DIR   build the engine once into the
#                                           cache (scripts/engine-cache.sh),
#                                           start it on free ports of
#                                           127.0.0.1 with a T-SQL login,
#                                           write the coordinates into DIR/env
#   scripts/babelfish-server.sh stop DIR    stop the server and remove DIR
#
# DIR/env holds `export VALTIQ_TEST_MSSQL_HOST=...` lines (HOST, PORT, DB,
# USER, PASSWORD) for the caller to source; DB is the database the tests
# create their own databases from. The login's password is made for each
# server. When run as root the engine runs as its own system user, so DIR
# must be where that user can read (/var/tmp, not /root).
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/engine-cache.sh
source "$HERE/engine-cache.sh"
# shellcheck source=scripts/free-port.sh
source "$HERE/free-port.sh"

HOST=127.0.0.1
LOGIN=valtiq
MAINTENANCE_DB=master
# Written into every server folder; `stop` removes only folders carrying it.
MARKER=.valtiq-babelfish-server

say() { printf 'babelfish-server: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u bfpg -- "$@"
  else
    "$@"
  fi
}

start() {
  local dir=$1 sources prefix
  sources=$(engines_dir) || die "no engines folder (VALTIQ_ENGINES_DIR, ../shared/engines, /work/shared/engines)"
  [[ -x $sources/babelfish/start.sh ]] || die "no babelfish engine in $sources"
  prefix=$(engine_prefix babelfish) || die "the babelfish engine could not be built"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [[ -z $(ls -A "$dir") ]] || die "$dir is not empty; give an empty or new folder"
  touch "$dir/$MARKER"
  chmod 755 "$dir"
  echo "$prefix" >"$dir/prefix"

  local password attempts=0 pg_port tds_port log=$dir/start.log
  # Letters and digits of both cases: what any password policy takes.
  password=V$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')_q1
  while (( attempts++ < 5 )); do
    pg_port=$(pick_port) || die "no free TCP port found on $HOST"
    tds_port=$(pick_port) || die "no free TCP port found on $HOST"
    [[ $pg_port != "$tds_port" ]] || continue
    rm -rf -- "$dir/data" "$dir/data.initdb.log"
    if "$sources/babelfish/start.sh" "$prefix" "$dir/data" "$pg_port" "$tds_port" \
         "$LOGIN" "$password" valtiq >"$log" 2>&1; then
      break
    fi
    # Another process may have taken a port between the check and the start.
    if grep -q -e 'in use' -e 'could not bind' "$log" "$dir/data/server.log" 2>/dev/null; then
      say "a port was taken, trying others"
      stop_server "$dir"
      continue
    fi
    say "the server did not start; end of its log:"
    tail -n 20 "$log" >&2
    [[ -f $dir/data/server.log ]] && tail -n 20 "$dir/data/server.log" >&2
    stop_server "$dir"
    return 1
  done
  [[ -f $dir/data/postmaster.pid ]] || die "the server did not start after $attempts attempts"

  local env=$dir/env
  (
    umask 077
    {
      printf 'export VALTIQ_TEST_MSSQL_HOST=%q\n' "$HOST"
      printf 'export VALTIQ_TEST_MSSQL_PORT=%q\n' "$tds_port"
      printf 'export VALTIQ_TEST_MSSQL_DB=%q\n' "$MAINTENANCE_DB"
      printf 'export VALTIQ_TEST_MSSQL_USER=%q\n' "$LOGIN"
      printf 'export VALTIQ_TEST_MSSQL_PASSWORD=%q\n' "$password"
    } >"$env"
  )
  # Shown without the password; the full set is in the env file.
  grep -v PASSWORD "$env"
  echo "# password in $env"
}

stop_server() {
  local dir=$1 prefix
  [[ -f $dir/data/postmaster.pid && -f $dir/prefix ]] || return 0
  prefix=$(cat "$dir/prefix")
  as_owner "$prefix/bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
    as_owner "$prefix/bin/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 ||
    say "the server in $dir did not stop"
}

stop() {
  local dir=$1
  [[ -d $dir ]] || return 0
  [[ -e $dir/$MARKER ]] || die "$dir is not a babelfish server folder; left alone"
  stop_server "$dir"
  rm -rf -- "$dir"
}

[[ $# -eq 2 ]] || usage
case $1 in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) usage ;;
esac
