# shellcheck shell=bash
# Sourced by the scripts that start a throwaway server of one of the
# project's engines for the database tests (babelfish-server.sh,
# ivorysql-server.sh). Each sets, before sourcing this file:
#
#   ENGINE          the engine's folder in the engines folder (babelfish, ...)
#   ENV_PREFIX      the test settings it writes: VALTIQ_TEST_<ENV_PREFIX>_*
#   RUN_AS          the system user the engine's start.sh runs it as when root
#   MAINTENANCE_DB  the database the tests create their own databases from
#   START_DB        the database start.sh is asked to create
#   after_start     a function run with DIR, PREFIX and the PostgreSQL port
#                   once the server is up (may do nothing)
#
# and then calls engine_server_main "$@": `start DIR [--tls]` builds the
# engine once into the cache (engine-cache.sh), starts it on free ports of
# 127.0.0.1 with a login whose password is made for each server, and writes
# the coordinates into DIR/env; with --tls the server also takes TLS, with a
# certificate for 127.0.0.1 signed by an authority made here (its file in
# VALTIQ_TEST_<ENV_PREFIX>_CA); `stop DIR` stops the server and removes DIR.
# When run as root the engine runs as its own system user, so DIR must be
# where that user can read (/var/tmp, not /root).

ENGINE_SERVER_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/engine-cache.sh
source "$ENGINE_SERVER_HERE/engine-cache.sh"
# shellcheck source=scripts/free-port.sh
source "$ENGINE_SERVER_HERE/free-port.sh"
# shellcheck source=scripts/test-certificates.sh
source "$ENGINE_SERVER_HERE/test-certificates.sh"

HOST=127.0.0.1
LOGIN=valtiq
# Written into every server folder; `stop` removes only folders carrying it.
MARKER=.valtiq-$ENGINE-server

say() { printf '%s-server: %s\n' "$ENGINE" "$*" >&2; }
die() { say "$*"; exit 1; }

usage() {
  echo "usage: $0 start DIR [--tls] | stop DIR" >&2
  exit 2
}

as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    runuser -u "$RUN_AS" -- "$@"
  else
    "$@"
  fi
}

# take_tls DIR PREFIX: the server of DIR takes TLS with a certificate made
# here; the engines keep PostgreSQL's TLS settings for their own ports too.
take_tls() {
  local dir=$1 prefix=$2 data=$1/data
  command -v openssl >/dev/null || die "--tls needs openssl"
  make_certificates "$dir/tls" "$HOST"
  [[ $(id -u) -ne 0 ]] || chown -R "$RUN_AS:" "$dir/tls"
  cat >>"$data/postgresql.conf" <<EOF
ssl = on
ssl_cert_file = '$dir/tls/server.crt'
ssl_key_file = '$dir/tls/server.key'
EOF
  as_owner "$prefix/bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 60 restart >/dev/null ||
    { stop_server "$dir"; die "the server did not restart with TLS"; }
}

start() {
  local dir=$1 tls=${2:-} sources prefix
  sources=$(engines_dir) || die "no engines folder (VALTIQ_ENGINES_DIR, ../shared/engines, /work/shared/engines)"
  [[ -x $sources/$ENGINE/start.sh ]] || die "no $ENGINE engine in $sources"
  prefix=$(engine_prefix "$ENGINE") || die "the $ENGINE engine could not be built"
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [[ -z $(ls -A "$dir") ]] || die "$dir is not empty; give an empty or new folder"
  touch "$dir/$MARKER"
  chmod 755 "$dir"
  echo "$prefix" >"$dir/prefix"

  local password attempts=0 pg_port engine_port log=$dir/start.log
  # Letters and digits of both cases: what any password policy takes.
  password=V$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')_q1
  while (( attempts++ < 5 )); do
    pg_port=$(pick_port) || die "no free TCP port found on $HOST"
    engine_port=$(pick_port) || die "no free TCP port found on $HOST"
    [[ $pg_port != "$engine_port" ]] || continue
    rm -rf -- "$dir/data" "$dir/data.initdb.log"
    if "$sources/$ENGINE/start.sh" "$prefix" "$dir/data" "$pg_port" "$engine_port" \
         "$LOGIN" "$password" "$START_DB" >"$log" 2>&1; then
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
  after_start "$dir" "$prefix" "$pg_port"
  [[ -z $tls ]] || take_tls "$dir" "$prefix"

  local env=$dir/env
  (
    umask 077
    {
      printf 'export VALTIQ_TEST_%s_HOST=%q\n' "$ENV_PREFIX" "$HOST"
      printf 'export VALTIQ_TEST_%s_PORT=%q\n' "$ENV_PREFIX" "$engine_port"
      printf 'export VALTIQ_TEST_%s_DB=%q\n' "$ENV_PREFIX" "$MAINTENANCE_DB"
      printf 'export VALTIQ_TEST_%s_USER=%q\n' "$ENV_PREFIX" "$LOGIN"
      printf 'export VALTIQ_TEST_%s_PASSWORD=%q\n' "$ENV_PREFIX" "$password"
      [[ -z $tls ]] || printf 'export VALTIQ_TEST_%s_CA=%q\n' "$ENV_PREFIX" "$dir/tls/ca.crt"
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
  [[ -e $dir/$MARKER ]] || die "$dir is not a $ENGINE server folder; left alone"
  stop_server "$dir"
  rm -rf -- "$dir"
}

engine_server_main() {
  case $#:${1:-}:${3:-} in
    2:start:) start "$2" ;;
    3:start:--tls) start "$2" tls ;;
    2:stop:) stop "$2" ;;
    *) usage ;;
  esac
}
