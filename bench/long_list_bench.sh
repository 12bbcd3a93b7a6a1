#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packs long lists of real pictures of about 20 KB (Release build) through a list file
# and prints, per list length, the wall and processor time, the time per file and the
# peak RSS, so growth with the number of files shows.
#
#   bench/long_list_bench.sh [RUNS] [COUNT]...     (defaults: 1 run; 5000 20000 50000)
#
# Figures only, never a pass/fail. Targets: peak RSS for 20,000 pictures <= 96 MiB,
# time linear in the number of files.
set -euo pipefail
runs=${1:-1}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(5000 20000 50000)
size=0
here=$(cd "$(dirname "$0")/.." && pwd)
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/reelcrate-bench}
"$here/scripts/setup"
build="$here/build-release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DREELCRATE_TESTS=OFF >/dev/null
cmake --build "$build" --target reelcrate >/dev/null
reelcrate="$build/src/app/reelcrate"

# Ten distinct pictures, copied as often as the longest list needs.
max=0
for n in "${counts[@]}"; do ((n > max)) && max=$n; done
"$here/bench/make-pictures.sh" "$scratch/pictures"
srcs=("$scratch/pictures"/src/*)
pictures="$scratch/long-pictures"
have=$(cat "$pictures/.count" 2>/dev/null || echo 0)
if ((have < max)); then
  mkdir -p "$pictures"
  for ((i = have; i < max; i++)); do
    src=${srcs[i % 10]}
    cp "$src" "$pictures/p$i.${src##*.}"
  done
  echo "$max" >"$pictures/.count"
fi

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
work="$scratch/work-long"
for n in "${counts[@]}"; do
  list="$scratch/long-$n.rclist"
  {
    echo "reelcrate-list 1"
    for ((i = 0; i < n; i++)); do
      src=${srcs[i % 10]}
      printf 'picture\tTavroPicture%d.%s\t%s\n' $((i + 1)) "${src##*.}" "$pictures/p$i.${src##*.}"
    done
  } >"$list"
  rm -f "$scratch/results.long"
  for ((r = 1; r <= runs; r++)); do
    rm -rf "$work"; mkdir -p "$work"
    sync
    /usr/bin/time -f '%e %M %U %S' -o "$scratch/time.long" "$reelcrate" pack --quiet --workdir "$work" --list "$list" \
      >/dev/null 2>"$scratch/err.long" || { cat "$scratch/err.long" >&2; exit 1; }
    cat "$scratch/time.long" >>"$scratch/results.long"
  done
  rm -rf "$work"
  wall=$(cut -d' ' -f1 "$scratch/results.long" | median)
  cpu=$(awk '{print $3 + $4}' "$scratch/results.long" | median)
  rss=$(cut -d' ' -f2 "$scratch/results.long" | sort -n | tail -1)
  awk -v n="$n" -v w="$wall" -v c="$cpu" -v k="$rss" -v r="$runs" 'BEGIN {
    printf "%6d pictures: wall %7.2f s, cpu %7.2f s (%.2f ms cpu per file), peak RSS %6.1f MiB (%d runs)\n",
      n, w, c, c * 1000 / n, k / 1024, r }'
done
