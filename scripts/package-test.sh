#!/usr/bin/env bash
# The Debian packages of one build: lintian finds no error and no warning in
# any; their control data names the run-time dependencies, the libraries'
# shlibs file and ldconfig trigger; and their files, unpacked with
# `dpkg-deb -x` into a temporary root, run the demo export from there with
# nothing but what the packages set (the programs find their libraries and
# the plug-in through relative run paths), build a host in C against the
# development package, and follow the administrator's guide on a fresh
# PostgreSQL cluster and a fresh T-SQL engine.
#
#   scripts/package-test.sh FILE.deb...
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
(( $# > 0 )) || { echo "usage: scripts/package-test.sh FILE.deb..." >&2; exit 2; }
# shellcheck source=scripts/demo-export.sh
source "$here/demo-export.sh"
# shellcheck source=scripts/consumer-host.sh
source "$here/consumer-host.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-package.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() { echo "$*" >&2; exit 1; }

declare -A deb=()
for file in "$@"; do
  deb[$(dpkg-deb -f "$file" Package)]=$file
done
for package in libcnmplsol0 libcnmplsol-dev cnmplsol; do
  [[ -n ${deb[$package]:-} ]] || fail "no package $package among $*"
done

# Every tag, informational ones too, is shown; errors and warnings fail,
# and so do the notes on hardening and empty folders. The packages are
# looked at as files: no override is in force.
lintian --pedantic --display-info --fail-on error,warning "$@" | tee "$work/lintian" ||
  fail "lintian found errors or warnings"
if grep -E 'hardening-no-|package-contains-empty-directory' "$work/lintian"; then
  fail "lintian notes missing hardening or an empty folder"
fi

# names PACKAGE FIELD: the package names of a relation field, one a line.
names() {
  dpkg-deb -f "${deb[$1]}" "$2" | sed 's/ *([^)]*)//g; s/, */\n/g'
}
# depends PACKAGE DEPENDENCY...: fails unless PACKAGE depends on each.
depends() {
  local package=$1 dependency
  shift
  names "$package" Depends >"$work/depends"
  echo "$package depends on: $(paste -sd' ' "$work/depends")"
  for dependency in "$@"; do
    grep -qxF "$dependency" "$work/depends" || fail "$package does not depend on $dependency"
  done
}
# Computed from the libraries' and the programs' links, and declared for
# what Qt and the runtime load by name.
depends libcnmplsol0 libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 \
    libqt6printsupport6 libsqlite3-0 libpq5
depends cnmplsol libcnmplsol0 libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6sql6 \
    libqt6sql6-sqlite libqt6sql6-psql fonts-liberation2 qt6-translations-l10n
depends libcnmplsol-dev libcnmplsol0

# The libraries' control files: an outside host built against them gets
# its dependency from the shlibs file, and ldconfig runs by trigger alone.
dpkg-deb -e "${deb[libcnmplsol0]}" "$work/control"
for soname in "libCNmPlSol 0" "libValtiqRuntime 0"; do
  grep -qx "$soname libcnmplsol0 (>= $(dpkg-deb -f "${deb[libcnmplsol0]}" Version))" "$work/control/shlibs" ||
    fail "the shlibs file of libcnmplsol0 lacks $soname"
done
grep -qx 'activate-noawait ldconfig' "$work/control/triggers" || fail "libcnmplsol0 has no ldconfig trigger"
for script in preinst postinst prerm postrm; do
  [[ ! -e $work/control/$script ]] || fail "libcnmplsol0 has a $script"
done

root=$work/root
for file in "$@"; do
  dpkg-deb -x "$file" "$root"
done
bin=$root/usr/bin
for program in "$bin"/valtiq-host "$bin"/valtiq-db; do
  # Every library of the packages comes from the unpacked root, never from a
  # build folder or an installed copy.
  if ldd "$program" | grep -E 'libValtiqRuntime|not found' | grep -vq "$root/"; then
    ldd "$program" >&2
    fail "$program does not take its libraries from the packages"
  fi
done
for file in usr/include/CNmPlSolExports.h usr/share/doc/cnmplsol/examples/Textos.ini \
            usr/share/doc/cnmplsol/examples/Conexiones.ini usr/share/man/man1/valtiq-host.1.gz; do
  [[ -f $root/$file ]] || fail "the packages lack $file"
done
# The programs need none of the development files: run from a root that
# has only the libraries' and the programs' package.
runtime_root=$work/runtime-root
for package in libcnmplsol0 cnmplsol; do
  dpkg-deb -x "${deb[$package]}" "$runtime_root"
done
demo_export "$runtime_root/usr/bin" "$work"
consumer_host "$root/usr" "$work"
# The administrator's guide, followed with the packaged programs.
"$here/admin-guide-test.sh" "$runtime_root/usr/bin"
for package in "${!deb[@]}"; do
  echo "$package: $(du -k "${deb[$package]}" | cut -f1) KiB, $(dpkg-deb -f "${deb[$package]}" Installed-Size) KiB installed"
done
echo "package test passed"
