#!/usr/bin/env bash
# The packages as an administrator meets them, on this machine: the previous
# release installed with apt-get and run, upgraded to the packages of this
# build and run again (the demo export from /usr/bin, and the host in C
# built against /usr), then purged; afterwards no file of any of them is
# left and ldconfig no longer knows the libraries.
#
#   scripts/upgrade-test.sh PREVIOUS.deb -- FILE.deb...
#
# It needs root, and it leaves alone a machine where one of the packages is
# installed already: it says so and does nothing.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() { echo "usage: scripts/upgrade-test.sh PREVIOUS.deb... -- FILE.deb..." >&2; exit 2; }
previous=() debs=()
while (( $# > 0 )) && [[ $1 != -- ]]; do previous+=("$(realpath "$1")"); shift; done
(( $# > 0 )) || usage
shift
for file in "$@"; do debs+=("$(realpath "$file")"); done
(( ${#previous[@]} > 0 && ${#debs[@]} > 0 )) || usage
# shellcheck source=scripts/demo-export.sh
source "$here/demo-export.sh"
# shellcheck source=scripts/consumer-host.sh
source "$here/consumer-host.sh"

mapfile -t packages < <(for file in "${previous[@]}" "${debs[@]}"; do dpkg-deb -f "$file" Package; done | sort -u)
installed() {
  local p
  for p in "${packages[@]}"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] && echo "$p"
  done
  return 0
}
if [[ $(id -u) -ne 0 ]]; then
  echo "upgrade test: needs root to install packages; not run"
  exit 0
fi
if [[ -n $(installed) ]]; then
  echo "upgrade test: $(installed | paste -sd' ') already installed here; left alone, not run"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/valtiq-upgrade.XXXXXX")
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" >>"$work/apt.log" 2>&1 || {
    tail -n 30 "$work/apt.log" >&2
    return 1
  }
}
cleanup() {
  local left
  left=$(installed)
  # shellcheck disable=SC2086 # package names are words
  [[ -z $left ]] || apt_get purge $left || true
  rm -rf -- "$work"
}
trap cleanup EXIT

echo "installing the previous release: ${previous[*]##*/}"
apt_get install "${previous[@]}"
demo_export /usr/bin "$work/previous"

echo "upgrading to ${debs[*]##*/}"
apt_get install "${debs[@]}"
for file in "${debs[@]}"; do
  package=$(dpkg-deb -f "$file" Package) version=$(dpkg-deb -f "$file" Version)
  [[ $(dpkg-query -W -f='${Version}' "$package") == "$version" ]] || { echo "$package is not at $version" >&2; exit 1; }
done
demo_export /usr/bin "$work/upgraded"
consumer_host /usr "$work"

# Every file of every package, and where ldconfig finds the libraries.
for package in "${packages[@]}"; do
  dpkg-query -L "$package" 2>/dev/null || true
done | sort -u >"$work/files"
ldconfig -p | grep -q 'libCNmPlSol.so.0 ' || { echo "ldconfig does not know libCNmPlSol.so.0" >&2; exit 1; }
# shellcheck disable=SC2046 # package names are words
apt_get purge $(installed)
left=0
while read -r path; do
  if [[ -e $path && ! -d $path ]] || [[ -L $path ]]; then
    echo "left behind: $path" >&2
    left=1
  fi
done <"$work/files"
for folder in /usr/share/doc/cnmplsol /usr/share/doc/libcnmplsol0 /usr/share/doc/libcnmplsol-dev \
              /usr/lib/x86_64-linux-gnu/cmake/CNmPlSol; do
  [[ ! -e $folder ]] || { echo "left behind: $folder" >&2; left=1; }
done
if ldconfig -p | grep -Eq 'libCNmPlSol|libValtiqRuntime'; then
  echo "ldconfig still knows the libraries after the purge" >&2
  left=1
fi
[[ -z $(installed) && $(dpkg -l "${packages[@]}" 2>/dev/null | grep -c '^[a-z][a-z] ') -eq 0 ]] ||
  { echo "dpkg still lists a package after the purge" >&2; left=1; }
(( left == 0 )) || exit 1
echo "upgrade test passed: $(wc -l <"$work/files") paths installed, upgraded and purged, none left"
