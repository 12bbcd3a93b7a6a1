#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `reelcrate verify` (Release build) on the bundle of the benchmark corpus against
# the `reelcrate pack` that built it, and prints both, their ratio and verify's peak RSS.
#
#   bench/verify_bench.sh [RUNS] [CORPUS_MB]     (defaults: 1 run, 256 MB)
#
# Figures only, never a pass/fail. Target: peak RSS < 64 MiB.
set -euo pipefail
runs=${1:-1}
size=${2:-256}
source "$(dirname "$0")/corpus.sh"
work="$scratch/work-verify"

rm -f "$scratch"/results.pack "$scratch"/results.verify
for ((i = 1; i <= runs; i++)); do
  rm -rf "$work"; mkdir -p "$work"
  sync
  /usr/bin/time -f '%e %M %U %S' -o "$scratch/time.pack" "$reelcrate" pack --quiet --workdir "$work" "${args[@]}" \
    >/dev/null 2>"$scratch/err.pack" || { cat "$scratch/err.pack" >&2; exit 1; }
  cat "$scratch/time.pack" >>"$scratch/results.pack"
  # The bundle is in the page cache now, as it is right after a build.
  /usr/bin/time -f '%e %M %U %S' -o "$scratch/time.verify" "$reelcrate" verify --quiet "$work/TavroUpdate.zip" >/dev/null ||
    { echo "verify found faults:" >&2; "$reelcrate" verify --quiet "$work/TavroUpdate.zip" >&2; exit 1; }
  cat "$scratch/time.verify" >>"$scratch/results.verify"
done
bundle_mb=$(( $(stat -c %s "$work/TavroUpdate.zip") / 1048576 ))
rm -rf "$work"

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
p_wall=$(cut -d' ' -f1 "$scratch/results.pack" | median)
v_wall=$(cut -d' ' -f1 "$scratch/results.verify" | median)
v_rss=$(cut -d' ' -f2 "$scratch/results.verify" | sort -n | tail -1)
# Processor time (user + system) is less disturbed by other work on a shared machine.
p_cpu=$(awk '{print $3 + $4}' "$scratch/results.pack" | median)
v_cpu=$(awk '{print $3 + $4}' "$scratch/results.verify" | median)
echo "corpus:              ${size} MB, $(( ${#args[@]} / 2 )) files, bundle ${bundle_mb} MiB, $runs runs"
echo "pack wall:           $(cut -d' ' -f1 "$scratch/results.pack" | tr '\n' ' ')-> median ${p_wall} s"
echo "verify wall:         $(cut -d' ' -f1 "$scratch/results.verify" | tr '\n' ' ')-> median ${v_wall} s"
echo "pack cpu:            median ${p_cpu} s"
echo "verify cpu:          median ${v_cpu} s"
awk -v v="$v_wall" -v p="$p_wall" -v vc="$v_cpu" -v pc="$p_cpu" \
  'BEGIN {printf "verify / pack:       %.2f wall, %.2f cpu\n", v / p, vc / pc}'
awk -v k="$v_rss" 'BEGIN {printf "verify peak RSS:     %.1f MiB (target < 64 MiB)\n", k / 1024}'
