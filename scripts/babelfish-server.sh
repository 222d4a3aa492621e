#!/usr/bin/env bash
# A throwaway T-SQL server (Babelfish for PostgreSQL, speaking SQL Server's
# TDS) for the database tests.
#
#   scripts/babelfish-server.sh start DIR [--tls]
#                                           build the engine once into the
#                                           cache (scripts/engine-cache.sh),
#                                           start it on free ports of
#                                           127.0.0.1 with a T-SQL login,
#                                           write the coordinates into DIR/env;
#                                           with --tls it takes TLS too, its
#                                           authority in DIR/tls/ca.crt
#   scripts/babelfish-server.sh stop DIR    stop the server and remove DIR
#
# DIR/env holds `export VALTIQ_TEST_MSSQL_HOST=...` lines (HOST, PORT, DB,
# USER, PASSWORD, and CA with --tls) for the caller to source; DB is the
# database the tests create their own databases from. The login's password is made for each
# server. When run as root the engine runs as its own system user, so DIR
# must be where that user can read (/var/tmp, not /root).
set -euo pipefail

ENGINE=babelfish
ENV_PREFIX=MSSQL
RUN_AS=bfpg
MAINTENANCE_DB=master
START_DB=valtiq
after_start() { :; }

# shellcheck source=scripts/engine-server.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/engine-server.sh"
engine_server_main "$@"
