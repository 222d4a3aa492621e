#!/usr/bin/env bash
# The installed tree of a build: `cmake --install BUILD-DIR --prefix P` into a
# temporary folder, the tree moved elsewhere and the build folder out of
# reach, then from the moved tree the demo export, and a host in C built
# against it with find_package(CNmPlSol) and with pkg-config.
#
#   scripts/install-test.sh BUILD-DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: scripts/install-test.sh BUILD-DIR}" && pwd)
# shellcheck source=scripts/demo-export.sh
source "$here/demo-export.sh"
# shellcheck source=scripts/consumer-host.sh
source "$here/consumer-host.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-install.XXXXXX")
hidden=$build.out-of-reach
restore() {
  [[ -d $hidden ]] && mv -- "$hidden" "$build"
  rm -rf -- "$work"
}
trap restore EXIT

cmake --install "$build" --prefix "$work/first" >/dev/null
mv -- "$work/first" "$work/moved"
prefix=$work/moved
mv -- "$build" "$hidden"

echo "installed tree:"
(cd "$prefix" && find . -type f -o -type l | sort | sed 's/^\.\//  /')

for program in "$prefix"/bin/*; do
  if ldd "$program" | grep -q 'not found'; then
    echo "$program misses libraries:" >&2
    ldd "$program" >&2
    exit 1
  fi
done
demo_export "$prefix/bin" "$work"

consumer_host "$prefix" "$work"
echo "install test passed"
