#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the database tests.
#
#   scripts/pg-cluster.sh start DIR [--tls]
#                                     initdb in DIR, start on a free port of
#                                     127.0.0.1, create the role and database,
#                                     write the coordinates into DIR/env;
#                                     with --tls, the server takes TLS
#                                     connections only, with a certificate
#                                     for 127.0.0.1 signed by an authority
#                                     made here (DIR/tls/ca.crt)
#   scripts/pg-cluster.sh stop DIR    stop the server and remove DIR
#
# DIR/env holds `export VALTIQ_TEST_PG_HOST=...` lines (HOST, PORT, DB, USER,
# PASSWORD, and CA with --tls) for the caller to source. The role's password is taken from
# VALTIQ_TEST_PG_PASSWORD (default "valtiq").
#
# The server listens on loopback only and has no Unix socket, so it can never
# clash with a system cluster. The bootstrap superuser is trusted on loopback
# (it only sets the cluster up); the test role signs in with its password, so
# tests see the same authentication as on a real server. Durability is off:
# the cluster lives for one test run.
set -euo pipefail

PG_BIN=${VALTIQ_PG_BIN:-/usr/lib/postgresql/15/bin}
TEST_DB=valtiq_test
TEST_USER=valtiq
TEST_PASSWORD=${VALTIQ_TEST_PG_PASSWORD:-valtiq}
SUPERUSER=valtiq_admin
HOST=127.0.0.1
# Written into every cluster folder; `stop` removes only folders carrying it.
MARKER=.valtiq-pg-cluster

say() { printf 'pg-cluster: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

# Runs a command as the owner of the cluster: postgres refuses to run as
# root, so root hands the cluster to the postgres user.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# shellcheck source=scripts/free-port.sh
source "$(dirname "${BASH_SOURCE[0]}")/free-port.sh"

psql_admin() {
  as_owner "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$HOST" -p "$PORT" -U "$SUPERUSER" "$@"
}

start_server() {
  local data=$1 log=$2 attempts=0
  while (( attempts++ < 5 )); do
    PORT=$(pick_port) || die "no free TCP port found on $HOST"
    # The port goes on the command line so a retry needs no config edit.
    if as_owner "$PG_BIN/pg_ctl" -D "$data" -l "$log" -w -t 60 \
         -o "-p $PORT" start >/dev/null; then
      return 0
    fi
    # Another process may have taken the port between the check and the start.
    if grep -q 'could not bind' "$log" 2>/dev/null; then
      say "port $PORT was taken, trying another"
      continue
    fi
    break
  done
  say "PostgreSQL did not start; end of its log ($log):"
  tail -n 20 "$log" >&2 || true
  return 1
}

# shellcheck source=scripts/test-certificates.sh
source "$(dirname "${BASH_SOURCE[0]}")/test-certificates.sh"

start() {
  local dir=$1 tls=${2:-}
  [[ -x $PG_BIN/initdb ]] || die "PostgreSQL 15 is not installed ($PG_BIN/initdb not found)"
  if [[ $(id -u) -eq 0 ]] && ! getent passwd postgres >/dev/null; then
    die "running as root, but there is no postgres user to own the cluster"
  fi

  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [[ -n $(ls -A "$dir") ]]; then
    die "$dir is not empty; give an empty or new folder"
  fi
  touch "$dir/$MARKER"
  chmod 700 "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    chown postgres: "$dir"
    as_owner test -w "$dir" ||
      die "the postgres user cannot write to $dir (is a parent folder closed to other users?)"
  fi

  local data=$dir/data log=$dir/postgres.log
  if ! as_owner "$PG_BIN/initdb" -D "$data" -U "$SUPERUSER" -E UTF8 --locale=C \
         --auth=trust --no-sync >"$dir/initdb.log" 2>&1; then
    say "initdb failed:"
    cat "$dir/initdb.log" >&2
    return 1
  fi

  as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF

# Throwaway test cluster: loopback only, no Unix socket, no durability.
listen_addresses = '$HOST'
unix_socket_directories = ''
fsync = off
synchronous_commit = off
full_page_writes = off
max_connections = 40
shared_buffers = 32MB
password_encryption = scram-sha-256
log_min_messages = warning
EOF
  # With --tls every role but the superuser must come over TLS.
  local others=host
  if [[ -n $tls ]]; then
    command -v openssl >/dev/null || die "--tls needs openssl"
    make_certificates "$dir/tls" "$HOST"
    [[ $(id -u) -ne 0 ]] || chown -R postgres: "$dir/tls"
    as_owner tee -a "$data/postgresql.conf" >/dev/null <<EOF
ssl = on
ssl_cert_file = '$dir/tls/server.crt'
ssl_key_file = '$dir/tls/server.key'
EOF
    others=hostssl
  fi
  as_owner tee "$data/pg_hba.conf" >/dev/null <<EOF
# TYPE  DATABASE  USER           ADDRESS        METHOD
host    all       $SUPERUSER     $HOST/32       trust
$others    all       all            $HOST/32       scram-sha-256
EOF

  start_server "$data" "$log" || return 1

  # The password travels as a psql variable, quoted by psql itself.
  psql_admin -d postgres -v pw="$TEST_PASSWORD" <<EOF
CREATE ROLE $TEST_USER LOGIN CREATEDB PASSWORD :'pw';
CREATE DATABASE $TEST_DB OWNER $TEST_USER;
EOF

  local env=$dir/env
  (
    umask 077
    {
      printf 'export VALTIQ_TEST_PG_HOST=%q\n' "$HOST"
      printf 'export VALTIQ_TEST_PG_PORT=%q\n' "$PORT"
      printf 'export VALTIQ_TEST_PG_DB=%q\n' "$TEST_DB"
      printf 'export VALTIQ_TEST_PG_USER=%q\n' "$TEST_USER"
      printf 'export VALTIQ_TEST_PG_PASSWORD=%q\n' "$TEST_PASSWORD"
      [[ -z $tls ]] || printf 'export VALTIQ_TEST_PG_CA=%q\n' "$dir/tls/ca.crt"
    } >"$env"
  )
  # Shown without the password; the full set is in the env file.
  grep -v PASSWORD "$env"
  echo "# password in $env"
}

stop() {
  local dir=$1
  [[ -d $dir ]] || return 0
  [[ -e $dir/$MARKER ]] || die "$dir is not a test cluster folder; left alone"
  local data=$dir/data
  if [[ -f $data/postmaster.pid ]]; then
    as_owner "$PG_BIN/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      as_owner "$PG_BIN/pg_ctl" -D "$data" -m immediate -w -t 30 stop >/dev/null 2>&1 ||
      say "the server in $dir did not stop"
  fi
  rm -rf -- "$dir"
}

case $#:${1:-}:${3:-} in
  2:start:) start "$2" ;;
  3:start:--tls) start "$2" tls ;;
  2:stop:) stop "$2" ;;
  *) usage ;;
esac
