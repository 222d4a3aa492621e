# shellcheck shell=bash
# Sourced by the scripts beside this file.
#
# consumer_host PREFIX WORK-DIR: builds the host in C of
# tests/install/consumer/ against the development files under PREFIX, once
# with find_package(CNmPlSol) and once with pkg-config, and runs both; the
# plug-in and its runtime come from PREFIX. Returns 1 on the first failure.

consumer_host() {
  local prefix=$1 work=$2
  local consumer
  consumer=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/install/consumer" && pwd)
  cmake -S "$consumer" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null || return 1
  cmake --build "$work/consumer-cmake" >/dev/null || return 1
  "$work/consumer-cmake/consumer" || return 1

  local pc
  pc=$(find "$prefix" -name cnmplsol.pc -print -quit)
  [[ -n $pc ]] || { echo "no cnmplsol.pc under $prefix" >&2; return 1; }
  local flags plugin libdir
  flags=$(PKG_CONFIG_PATH=${pc%/*} pkg-config --cflags --libs cnmplsol) || return 1
  libdir=$(PKG_CONFIG_PATH=${pc%/*} pkg-config --variable=libdir cnmplsol) || return 1
  # A host that loads the plug-in with dlopen takes its file from here.
  plugin=$(PKG_CONFIG_PATH=${pc%/*} pkg-config --variable=plugin cnmplsol) || return 1
  [[ -f $plugin ]] || { echo "the plug-in named by cnmplsol.pc is not there: $plugin" >&2; return 1; }
  # shellcheck disable=SC2086 # the flags are words
  cc -o "$work/consumer-pc" "$consumer/consumer.c" $flags -Wl,-rpath,"$libdir" || return 1
  "$work/consumer-pc" || return 1
}
