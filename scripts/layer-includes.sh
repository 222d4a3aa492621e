#!/usr/bin/env bash
# Prints which layer includes which: one row per layer under src/, one column
# per layer it may include, the count of files of the row's layer that include
# a header of the column's layer. The layers are taken in the order that
# src/CMakeLists.txt adds them; a layer may include only those before it.
# Exits 1 when a layer includes one after it (marked with !).
#
#   scripts/layer-includes.sh [SOURCE-ROOT]
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
src=$root/src

mapfile -t layers < <(sed -n 's/^add_subdirectory(\([a-z]*\)).*/\1/p' "$src/CMakeLists.txt")
if (( ${#layers[@]} == 0 )); then
  echo "no layers found in $src/CMakeLists.txt" >&2
  exit 2
fi

declare -A index
for i in "${!layers[@]}"; do
  index[${layers[i]}]=$i
done

# "FROM TO" for every file of layer FROM that includes a header of layer TO,
# by path or by a path relative to it.
edges() {
  local from file to
  for from in "${layers[@]}"; do
    while IFS= read -r -d '' file; do
      sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(\.\.\/\)*\([a-z]*\)\/.*/\2/p' "$file" |
        sort -u |
        while IFS= read -r to; do
          if [[ -n ${index[$to]+set} && $to != "$from" ]]; then
            echo "$from $to"
          fi
        done
    done < <(find "$src/$from" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
  done
}

declare -A count
while read -r from to; do
  count[$from,$to]=$(( ${count[$from,$to]:-0} + 1 ))
done < <(edges)

upward=0
printf '%-10s' 'includes'
for to in "${layers[@]}"; do printf '%10s' "$to"; done
echo
for from in "${layers[@]}"; do
  printf '%-10s' "$from"
  for to in "${layers[@]}"; do
    n=${count[$from,$to]:-0}
    if [[ $from == "$to" ]]; then
      cell=-
    elif (( n == 0 )); then
      cell=.
    elif (( index[$to] > index[$from] )); then
      cell="!$n"
      upward=1
    else
      cell=$n
    fi
    printf '%10s' "$cell"
  done
  echo
done

if (( upward )); then
  echo "a layer includes a layer listed after it (marked !): it may use only the layers before it" >&2
  exit 1
fi
