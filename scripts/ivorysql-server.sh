#!/usr/bin/env bash
# A throwaway Oracle-mode server (IvorySQL: PostgreSQL whose second port
# speaks Oracle's SQL) for the database tests' Oracle rows.
#
#   scripts/ivorysql-server.sh start DIR   build the engine once into the
#                                          cache (scripts/engine-cache.sh),
#                                          start it on free ports of
#                                          127.0.0.1 with a login that may
#                                          create databases, write the
#                                          coordinates into DIR/env
#   scripts/ivorysql-server.sh stop DIR    stop the server and remove DIR
#
# DIR/env holds `export VALTIQ_TEST_ORA_HOST=...` lines (HOST, PORT, DB,
# USER, PASSWORD); PORT is the Oracle port, DB the database the tests create
# their own databases from. The login's password is made for each server.
# When run as root the engine runs as its own system user, so DIR must be
# where that user can read (/var/tmp, not /root).
set -euo pipefail

ENGINE=ivorysql
ENV_PREFIX=ORA
RUN_AS=ivypg
MAINTENANCE_DB=valtiq
START_DB=$MAINTENANCE_DB

# Each test program makes a database of its own.
after_start() {
  local dir=$1 prefix=$2 pg_port=$3
  as_owner "$prefix/bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/data" -p "$pg_port" -U postgres -d postgres \
      -c "ALTER ROLE $LOGIN CREATEDB" || { stop_server "$dir"; die "the login could not be allowed to create databases"; }
}

# shellcheck source=scripts/engine-server.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/engine-server.sh"
engine_server_main "$@"
