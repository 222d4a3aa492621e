#!/usr/bin/env bash
# The Debian package: its control data names the run-time dependencies, and
# its files, unpacked with `dpkg-deb -x` into a temporary root, run the demo
# export from there with nothing but what the package sets (its programs find
# their libraries and the plug-in through relative run paths).
#
#   scripts/package-test.sh FILE.deb
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deb=${1:?usage: scripts/package-test.sh FILE.deb}
# shellcheck source=scripts/demo-export.sh
source "$here/demo-export.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-package.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

dpkg-deb -I "$deb" >"$work/info"
sed -n 's/^ Depends: //p' "$work/info" >"$work/depends"
echo "Depends: $(cat "$work/depends")"
# The names alone, one a line.
sed 's/ *([^)]*)//g; s/, */\n/g' "$work/depends" >"$work/names"
# Computed from the programs' libraries, and declared for what Qt and the
# runtime load by name.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 \
               libsqlite3-0 libqt6sql6-sqlite libqt6sql6-psql fonts-liberation2 qt6-translations-l10n; do
  if ! grep -qxF "$package" "$work/names"; then
    echo "the package does not depend on $package" >&2
    exit 1
  fi
done

root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin
for program in "$bin"/valtiq-host "$bin"/valtiq-db; do
  # Every library of the package comes from the unpacked root, never from a
  # build folder or an installed copy.
  if ldd "$program" | grep -E 'libValtiqRuntime|not found' | grep -vq "$root/"; then
    echo "$program does not take its libraries from the package:" >&2
    ldd "$program" >&2
    exit 1
  fi
done
for file in usr/include/CNmPlSolExports.h usr/share/doc/cnmplsol/examples/Textos.ini \
            usr/share/doc/cnmplsol/examples/Conexiones.ini; do
  [[ -f $root/$file ]] || { echo "the package lacks $file" >&2; exit 1; }
done
demo_export "$bin" "$work"
echo "package test passed: $(du -k "$deb" | cut -f1) KiB, $(dpkg-deb -f "$deb" Installed-Size) KiB installed"
