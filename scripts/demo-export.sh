# shellcheck shell=bash
# Sourced by the scripts beside this file.
#
# demo_export BIN-DIR WORK-DIR: lays out a suite root under WORK-DIR with a
# SQLite demo database (valtiq-db init and demo, with the failing movements),
# runs the export of January 2023 with the batch host of BIN-DIR and checks
# what it leaves: an outcome of 0 or 1, a flat file with lines, the error
# report's PDF. The host finds its plug-in by itself. Returns 1 on the first
# failure.

demo_export() {
  local bin=$1 work=$2
  local root=$work/suite
  local report=$root/Zazi/nm/wrk/ErroresDemo.pdf rc=0
  VALTIQ_ROOT=$root "$bin/valtiq-db" init --alias DEMO --create-root || return 1
  VALTIQ_ROOT=$root "$bin/valtiq-db" demo --alias DEMO --month 2023-01 --seed 1 --with-errors || return 1
  VALTIQ_ROOT=$root QT_QPA_PLATFORM=offscreen "$bin/valtiq-host" --batch --alias DEMO --user ADMIN \
      --company 1 --from 01/01/2023 --to 31/01/2023 --report "$report" </dev/null || rc=$?
  if (( rc > 1 )); then
    echo "the batch export failed with status $rc" >&2
    return 1
  fi
  local files=("$root"/Zazi/nm/wrk/Valtiq*)
  if [[ ! -s ${files[0]} ]]; then
    echo "the export wrote no flat file under $root/Zazi/nm/wrk" >&2
    return 1
  fi
  if [[ ! -s $report ]]; then
    echo "the export wrote no error report at $report" >&2
    return 1
  fi
  echo "demo export: status $rc, $(wc -l <"${files[0]}") lines in ${files[0]##*/}, error report written"
}
