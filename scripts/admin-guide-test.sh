#!/usr/bin/env bash
# The administrator's guide, docs/administration.md, followed on a fresh
# PostgreSQL 15 cluster that takes TLS connections only: its fenced blocks
# run in the guide's order, as written,
#
#   sql   in psql as the cluster's superuser, without a terminal, so that
#         each `\password ROLE` reads the role's password twice from
#         standard input;
#   sh    in bash (-e, pipefail) in a work folder, with the programs of
#         BIN-DIR first on PATH and the roles' passwords in ROLE_PASSWORD
#         (upper case);
#   conf  the pg_hba.conf lines, put first in the cluster's file with the
#         example network replaced by the test's address, then reloaded;
#   ini   the alias, written to the suite root's Conexiones.ini with the
#         test server's address, port and authority in place of the
#         example's.
#
#   scripts/admin-guide-test.sh BIN-DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=$(cd "${1:?usage: scripts/admin-guide-test.sh BIN-DIR}" && pwd)
guide=$here/../docs/administration.md
# shellcheck source=scripts/suite-root.sh
source "$here/suite-root.sh"
PG_BIN=${VALTIQ_PG_BIN:-/usr/lib/postgresql/15/bin}

if [[ ! -x $PG_BIN/initdb ]]; then
  echo "admin guide test: PostgreSQL 15 is not installed" >&2
  [[ ${CI:-} == true ]] && exit 1
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-guide.XXXXXX")
chmod 755 "$work"
cluster=$work/cluster
cleanup() {
  "$here/pg-cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf -- "$work"
}
trap cleanup EXIT
"$here/pg-cluster.sh" start "$cluster" --tls >/dev/null
# shellcheck source=/dev/null
source "$cluster/env"
# The superuser of the cluster, trusted on loopback.
superuser() {
  local run=()
  [[ $(id -u) -ne 0 ]] || run=(runuser -u postgres --)
  "${run[@]}" setsid -w "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$VALTIQ_TEST_PG_HOST" \
      -p "$VALTIQ_TEST_PG_PORT" -U valtiq_admin -d postgres "$@"
}

export VALTIQ_ROOT=$work/suite
export PATH=$bin:$PATH
unset VALTIQ_PASSWORD
mkdir -p "$work/run"

# Every role the guide gives a password gets a random one.
declare -A password=()
while read -r role; do
  password[$role]=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  export "${role^^}_PASSWORD=${password[$role]}"
done < <(sed -n 's/^\\password \([a-z_]*\)$/\1/p' "$guide")
(( ${#password[@]} > 0 )) || { echo "the guide gives no role a password" >&2; exit 1; }

# run_block KIND FILE: one block of the guide.
run_block() {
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
      (cd "$work/run" && bash -e -o pipefail "$file")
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

# The blocks, one file each, in the guide's order.
mkdir -p "$work/blocks"
awk -v dir="$work/blocks" '
  /^```[a-z]+$/ && !open { open = 1; n++; kind = substr($0, 4); file = sprintf("%s/%03d.%s", dir, n, kind); printf "" > file; next }
  /^```$/ && open { open = 0; close(file); next }
  open { print > file }
' "$guide"
count=0
for file in "$work"/blocks/*; do
  kind=${file##*.}
  echo "--- guide block ${file##*/}"
  if ! run_block "$kind" "$file"; then
    echo "the guide's ${file##*/} block failed:" >&2
    cat "$file" >&2
    exit 1
  fi
  count=$((count + 1))
done

# What the guide promises: the export ran over TLS as ana, and wrote its file.
files=("$VALTIQ_ROOT"/Zazi/nm/wrk/Valtiq*)
[[ -s ${files[0]} ]] || { echo "the guide's export wrote no flat file" >&2; exit 1; }
[[ -s $work/run/nomina-errores.pdf ]] || { echo "the guide's export wrote no error report" >&2; exit 1; }
echo "admin guide test passed: $count blocks of docs/administration.md on PostgreSQL $("$PG_BIN/postgres" -V | awk '{print $3}') with TLS"
