#!/usr/bin/env bash
# The administrator's guide, docs/administration.md, followed as written and
# in its order: its PostgreSQL section on a fresh PostgreSQL 15 cluster that
# takes TLS connections only, its SQL Server section on a fresh T-SQL engine
# (scripts/babelfish-server.sh, built once into the engine cache) that takes
# TLS. The fenced blocks run as
#
#   sql   (PostgreSQL) in psql as the cluster's superuser, without a
#         terminal, so that each `\password ROLE` reads the role's password
#         twice from standard input;
#   tsql  (SQL Server) in FreeTDS's tsql as the engine's administrator, each
#         `$(NAME)` first replaced by the environment variable NAME, as
#         sqlcmd does;
#   sh    in bash (-e, pipefail) in a work folder of the section, with the
#         programs of BIN-DIR first on PATH and the roles' passwords in
#         ROLE_PASSWORD (upper case);
#   conf  (PostgreSQL) the pg_hba.conf lines, put first in the cluster's file
#         with the example network replaced by the test's address, then
#         reloaded;
#   ini   the alias, written to the section's suite root's Conexiones.ini
#         with the test server's address, port and authority in place of the
#         example's.
#
# What SQL Server does and the engine or this machine cannot (SQL Server's
# own settings program, Microsoft's ODBC driver, installing packages) is
# named in one line and left out. Without PostgreSQL 15 or the engine's
# sources the section is left out, saying so; under CI that fails.
#
#   scripts/admin-guide-test.sh BIN-DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "${1:?usage: scripts/admin-guide-test.sh BIN-DIR}" && pwd)
guide=$here/../docs/administration.md
# shellcheck source=scripts/suite-root.sh
source "$here/suite-root.sh"
# shellcheck source=scripts/engine-cache.sh
source "$here/engine-cache.sh"
PG_BIN=${VALTIQ_PG_BIN:-/usr/lib/postgresql/15/bin}

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-guide.XXXXXX")
chmod 755 "$work"
# As root the engine runs as its own user, who must reach its folder.
engine_dir=$(mktemp -d "${VALTIQ_ENGINE_TMP:-/var/tmp}/valtiq-guide-engine.XXXXXX")
chmod 755 "$engine_dir"
cluster=$work/cluster
mssql=$engine_dir/server
cleanup() {
  "$here/pg-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  "$here/babelfish-server.sh" stop "$mssql" >/dev/null 2>&1 || true
  rm -rf -- "$work" "$engine_dir"
}
trap cleanup EXIT

export PATH=$bin:$PATH
unset VALTIQ_PASSWORD TDSDUMP

fail() { echo "$*" >&2; exit 1; }
# missing WHAT: a section that cannot be followed on this machine.
missing() {
  echo "admin guide test: $*" >&2
  [[ ${CI:-} != true ]] || fail "under CI every section of the guide is followed"
}

# The blocks, one file each, in the guide's order, named by their section
# (pg, mssql) and kind: 001.pg.sql, ...
mkdir -p "$work/blocks"
awk -v dir="$work/blocks" '
  /^## / && !open { section = ($0 == "## SQL Server") ? "mssql" : ($0 == "## PostgreSQL") ? "pg" : "" }
  /^```[a-z]+$/ && !open { open = 1; n++; kind = substr($0, 4); file = sprintf("%s/%03d.%s.%s", dir, n, section, kind); printf "" > file; next }
  /^```$/ && open { open = 0; close(file); next }
  open { print > file }
' "$guide"
if compgen -G "$work/blocks/*..*" >/dev/null; then
  fail "the guide has blocks outside its PostgreSQL and SQL Server sections"
fi

# Every role the guide gives a password gets a random one, the same on both
# servers: letters of both cases and digits, which SQL Server's password
# policy takes.
declare -A password=()
# shellcheck disable=SC2016 # $(...) is sqlcmd's, matched by sed
roles=$(sed -n -e 's/^\\password \([a-z_]*\)$/\1/p' -e 's/.*\$(\([A-Z_]*\)_PASSWORD).*/\1/p' "$guide" |
        tr '[:upper:]' '[:lower:]')
while read -r role; do
  [[ -n $role && -z ${password[$role]:-} ]] || continue
  password[$role]=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')Vq7
  export "${role^^}_PASSWORD=${password[$role]}"
done <<<"$roles"
(( ${#password[@]} > 0 )) || fail "the guide gives no role a password"

# run_section SECTION SERVER: runs its blocks with the section's
# run_SECTION_block, in a suite root and a work folder of the section, then
# checks what the guide promises of them: ana's export wrote its flat file
# and its error report.
count=0
run_section() {
  local section=$1 server=$2 file kind
  export VALTIQ_ROOT=$work/$section-suite
  for file in "$work"/blocks/*."$section".*; do
    kind=${file##*.}
    echo "--- guide block ${file##*/}"
    if ! "run_${section}_block" "$kind" "$file"; then
      echo "the guide's ${file##*/} block failed:" >&2
      cat "$file" >&2
      exit 1
    fi
    count=$((count + 1))
  done
  local files=("$VALTIQ_ROOT"/Zazi/nm/wrk/Valtiq*)
  [[ -s ${files[0]} ]] || fail "the guide's export on $server wrote no flat file"
  [[ -s $work/$section-run/nomina-errores.pdf ]] || fail "the guide's export on $server wrote no error report"
}

# run_sh FOLDER FILE: a shell block, run in FOLDER.
run_sh() {
  mkdir -p "$1"
  (cd "$1" && bash -e -o pipefail "$2")
}

# ---------------------------------------------------------------- PostgreSQL

# The superuser of the cluster, trusted on loopback.
superuser() {
  local run=()
  [[ $(id -u) -ne 0 ]] || run=(runuser -u postgres --)
  "${run[@]}" setsid -w "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$VALTIQ_TEST_PG_HOST" \
      -p "$VALTIQ_TEST_PG_PORT" -U valtiq_admin -d postgres "$@"
}

run_pg_block() {
  local kind=$1 file=$2
  case $kind in
    sql)
      local role feed=$work/feed
      : >"$feed"
      while read -r role; do
        printf '%s\n%s\n' "${password[$role]}" "${password[$role]}" >>"$feed"
      done < <(sed -n 's/^\\password \([a-z_]*\)$/\1/p' "$file")
      chmod 644 "$file"
      superuser -f "$file" <"$feed"
      ;;
    sh)
      run_sh "$work/pg-run" "$file"
      ;;
    conf)
      local hba=$cluster/data/pg_hba.conf lines
      lines=$(sed -E 's#[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+/[0-9]+#'"$VALTIQ_TEST_PG_HOST"'/32#' "$file")
      # After the superuser's line, before every other.
      { sed -n '1,2p' "$hba"; echo "$lines"; sed '1,2d' "$hba"; } >"$work/hba"
      cat "$work/hba" >"$hba"
      local run=()
      [[ $(id -u) -ne 0 ]] || run=(runuser -u postgres --)
      "${run[@]}" "$PG_BIN/pg_ctl" -D "$cluster/data" reload >/dev/null
      ;;
    ini)
      local alias
      alias=$(sed -E -e "s#^Server=.*#Server=$VALTIQ_TEST_PG_HOST#" -e "s#^Port=.*#Port=$VALTIQ_TEST_PG_PORT#" \
                     -e "s#^SSLRootCert=.*#SSLRootCert=$VALTIQ_TEST_PG_CA#" "$file")
      write_suite_root "$VALTIQ_ROOT" "$alias"
      ;;
    *)
      return 0
      ;;
  esac
}

follow_pg() {
  if [[ ! -x $PG_BIN/initdb ]]; then
    missing "PostgreSQL 15 is not installed: the PostgreSQL section is not followed"
    return 0
  fi
  "$here/pg-cluster.sh" start "$cluster" --tls >/dev/null
  # shellcheck source=/dev/null
  source "$cluster/env"
  # The cluster takes TLS only, so the export ran over TLS.
  run_section pg PostgreSQL
  "$here/pg-cluster.sh" stop "$cluster" >/dev/null
  echo "admin guide test: the PostgreSQL section followed on PostgreSQL $("$PG_BIN/postgres" -V | awk '{print $3}') with TLS"
}

# ---------------------------------------------------------------- SQL Server

# The engine's administrator, over TDS; tsql goes on after a failed
# statement and always ends with status 0, so its messages tell.
administrator() {
  local out
  out=$(tsql -H "$VALTIQ_TEST_MSSQL_HOST" -p "$VALTIQ_TEST_MSSQL_PORT" -U "$VALTIQ_TEST_MSSQL_USER" \
             -P "$VALTIQ_TEST_MSSQL_PASSWORD" -D master <"$1" 2>&1) || { echo "$out" >&2; return 1; }
  if grep -qE '^Msg [0-9]+ \(severity (1[1-9]|2[0-9])' <<<"$out"; then
    echo "$out" >&2
    return 1
  fi
}

run_mssql_block() {
  local kind=$1 file=$2
  case $kind in
    tsql)
      # sqlcmd's scripting variables: $(NAME) is the environment's NAME.
      perl -pe 's/\$\(([A-Za-z_][A-Za-z0-9_]*)\)/exists $ENV{$1} ? $ENV{$1} : die "no variable $1\n"/ge' \
          "$file" >"$work/batch.sql"
      administrator "$work/batch.sql"
      ;;
    sh)
      if grep -q 'mssql-conf' "$file"; then
        echo "left out: SQL Server's own settings (mssql-conf); the engine took its certificate when it started, and it cannot refuse a connection without TLS"
        return 0
      fi
      if grep -q '^sudo apt-get install ' "$file"; then
        local package packages
        read -ra packages <<<"$(sed -n 's/^sudo apt-get install //p' "$file")"
        for package in "${packages[@]}"; do
          dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
            { echo "the guide's package $package is not installed" >&2; return 1; }
        done
        echo "left out: apt-get install; the packages it names are installed"
        sed -i '/^sudo apt-get install /d' "$file"
      fi
      run_sh "$work/mssql-run" "$file"
      ;;
    ini)
      if grep -q '^OdbcDriver=ODBC Driver 1[78] for SQL Server' "$file"; then
        echo "left out: the alias for Microsoft's driver ($(sed -n 's/^OdbcDriver=//p' "$file")); the engine is reached through FreeTDS"
        return 0
      fi
      local alias
      alias=$(sed -E -e "s#^Server=.*#Server=$VALTIQ_TEST_MSSQL_HOST#" -e "s#^Port=.*#Port=$VALTIQ_TEST_MSSQL_PORT#" "$file")
      write_suite_root "$VALTIQ_ROOT" "$alias"
      ;;
    *)
      return 0
      ;;
  esac
}

follow_mssql() {
  local sources
  if ! sources=$(engines_dir) || [[ ! -x $sources/babelfish/start.sh ]]; then
    missing "no T-SQL engine (babelfish in VALTIQ_ENGINES_DIR, ../shared/engines or /work/shared/engines): the SQL Server section is not followed"
    return 0
  fi
  "$here/babelfish-server.sh" start "$mssql" --tls >/dev/null
  # shellcheck source=/dev/null
  source "$mssql/env"
  run_section mssql "SQL Server"
  # The engine takes connections without TLS too: FreeTDS's trace of a
  # second, harmless init shows the alias's session went over TLS (the
  # trace leaves the login's password out).
  printf '%s\n' "$NOMINA_OWNER_PASSWORD" | TDSDUMP=$work/tds.log valtiq-db init --alias NOMINA \
      --user nomina_owner --password-stdin >/dev/null
  if ! grep -q 'handshake succeeded' "$work/tds.log" || ! grep -q 'in tds_pull_func$' "$work/tds.log"; then
    fail "the alias of the guide's SQL Server section does not connect over TLS"
  fi
  echo "admin guide test: the SQL Server section followed on the T-SQL engine ($(basename "$(cat "$mssql/prefix")")) with TLS"
}

follow_pg
follow_mssql
echo "admin guide test passed: $count blocks of docs/administration.md"
