# shellcheck shell=bash
# Sourced by ./run and the scripts beside this file: database engines built
# from the sources of the project's engines folder, once, into a cache.
#
#   engines_dir                   the engines folder: VALTIQ_ENGINES_DIR, else
#                                 ../shared/engines beside the checkout, else
#                                 /work/shared/engines; fails when none exists
#   engine_prefix NAME            the cached build of engine NAME (the folder
#                                 NAME of the engines folder), building it
#                                 first when the cache has none; prints it
#   engine_build_seconds PREFIX   how long that build took, when known
#
# A build is keyed by the checksums of the engine's tarballs, so new sources
# make a new build. It goes straight into PREFIX, since the engines write
# their install folder into their libraries' run paths (a renamed build
# cannot load its own extensions); the file of its build time is written
# last, so a build that was killed is never taken for a finished one and is
# made again. A lock file keeps two runs from building the same engine at
# once. The cache root
# is VALTIQ_ENGINE_CACHE (default /var/cache/valtiq-engines).

ENGINE_CACHE=${VALTIQ_ENGINE_CACHE:-/var/cache/valtiq-engines}

engines_dir() {
  local root candidate
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  for candidate in "${VALTIQ_ENGINES_DIR:-}" "$root/../shared/engines" /work/shared/engines; do
    if [[ -n $candidate && -d $candidate ]]; then
      (cd "$candidate" && pwd)
      return 0
    fi
  done
  return 1
}

# engine_key DIR: 16 hex digits from the checksums of DIR's tarballs.
engine_key() {
  local dir=$1
  compgen -G "$dir/*.tar.xz" >/dev/null || return 1
  sha256sum "$dir"/*.tar.xz | awk '{print $1}' | sha256sum | cut -c1-16
}

# engine_build NAME SOURCES PREFIX LOG: the build command of each engine.
engine_build() {
  local name=$1 sources=$2 prefix=$3 log=$4
  case $name in
    babelfish)
      local work
      work=$(mktemp -d "${TMPDIR:-/var/tmp}/valtiq-babelfish-build.XXXXXX")
      JOBS=${VALTIQ_ENGINE_JOBS:-${VALTIQ_JOBS:-6}} "$sources/build.sh" \
          "$sources"/pg-babelfish-*.tar.xz "$sources"/babelfish_extensions-*.tar.xz \
          "$sources"/antlr4-*.tar.xz "$prefix" "$work" >"$log" 2>&1
      local rc=$?
      rm -rf -- "$work"
      return "$rc"
      ;;
    ivorysql)
      local work
      work=$(mktemp -d "${TMPDIR:-/var/tmp}/valtiq-ivorysql-build.XXXXXX")
      JOBS=${VALTIQ_ENGINE_JOBS:-${VALTIQ_JOBS:-6}} "$sources/build.sh" \
          "$sources"/ivorysql-*.tar.xz "$prefix" "$work" >"$log" 2>&1
      local rc=$?
      rm -rf -- "$work"
      return "$rc"
      ;;
    *)
      echo "engine-cache: no build known for engine '$name'" >&2
      return 1
      ;;
  esac
}

engine_prefix() {
  local name=$1 dir key prefix
  dir=$(engines_dir)/$name || return 1
  [[ -d $dir ]] || { echo "engine-cache: no folder $dir" >&2; return 1; }
  key=$(engine_key "$dir") || { echo "engine-cache: no tarballs in $dir" >&2; return 1; }
  prefix=$ENGINE_CACHE/$name-$key
  if [[ ! -f $prefix/.valtiq-build-seconds ]]; then
    mkdir -p "$ENGINE_CACHE" || return 1
    (
      flock 9
      # Another run may have finished it while this one waited.
      [[ -f $prefix/.valtiq-build-seconds ]] && exit 0
      rm -rf -- "$prefix"
      local started=$SECONDS log=$ENGINE_CACHE/$name-$key.log
      echo "engine-cache: building $name once into $prefix (log $log)" >&2
      if ! engine_build "$name" "$dir" "$prefix" "$log"; then
        echo "engine-cache: the build of $name failed; end of $log:" >&2
        tail -n 20 "$log" >&2
        rm -rf -- "$prefix"
        exit 1
      fi
      echo $(( SECONDS - started )) >"$prefix/.valtiq-build-seconds"
    ) 9>"$ENGINE_CACHE/$name-$key.lock" || return 1
  fi
  echo "$prefix"
}

engine_build_seconds() {
  local file=$1/.valtiq-build-seconds
  [[ -f $file ]] && cat "$file"
}
